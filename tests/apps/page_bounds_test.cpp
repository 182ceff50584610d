// The PNG and SVG writers in bounded memory: a PNG drawn in bands and tiles
// is the image drawn whole, an SVG written as the plot is read looks as the
// one cairo drew, an image wider than cairo's surfaces is drawn, and hpglp
// keeps under 64 MB on a plot of two million instructions in every format.
#include <cairo-ft.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "apps/e2e_support.h"
#include "apps/page_in_memory.h"
#include "hpgl/cairo_drawing.h"
#include "support/render_compare.h"

namespace tavik {
namespace {

using e2e::run;
using e2e::shellQuoted;

// Pens, line types, circles, arcs and labels, some across any band or tile.
const char* const kPlot =
    "IN;IW 0,0,12000,8000;PA;SP 1;PU 0,0;PD 12000,8000;PU 0,8000;PD 12000,0;"
    "SP 2;LT -3,1.2;PU 500,4000;PD 11500,4100;SP 3;LT -5,2;PU 6000,200;PD 6100,7800;LT;"
    "SP 5;PU 3000,3000;CI 1500;SP 4;PU 9000,5000;AA 9000,4000,200;"
    "SP 7;PU 2000,6000;PD 2000,6000;SS;SI 0.4,0.6;PU 1000,1000;LBPAGE 1\x03\r\n"
    "DI 0,1;PU 8000,1000;LBTURNED\x03\r\nPU;";

std::string write(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(PageBounds, APngInBandsAndTilesIsTheImageDrawnWhole) {
    HpglProgram program = compileHpgl(kPlot, true);
    HpglPlot plot = measureHpglPlot(program);
    e2e::Scratch dir("png-bands");
    std::string whole, banded;
    PageSink intoWhole = [&](std::string_view b) { whole.append(b); return true; };
    PageSink intoBanded = [&](std::string_view b) { banded.append(b); return true; };
    // 300 x 200 mm at 100 dpi: 1181 pixels wide; bands of 7 rows, tiles of
    // 97 columns, so that every edge of them crosses the drawing.
    ASSERT_TRUE(writePngPage(plot, 100, intoWhole, nullptr, PngBands{1L << 40, 32767}).ok);
    ASSERT_TRUE(writePngPage(plot, 100, intoBanded, nullptr, PngBands{1181L * 4 * 7, 97}).ok);
    // Where the edges of bands and tiles fall, anti-aliasing may differ by a
    // step; anything more on more than a thousandth of the pixels is a fault.
    EXPECT_EQ(test::compareRenderFiles(write(dir.root, "whole.png", whole), write(dir.root, "banded.png", banded),
                                       {24, 0.001}),
              "");
    test::PngImage png;
    ASSERT_TRUE(test::readPng((dir / "banded.png").string(), png));
    EXPECT_EQ(png.width, 1181);
    EXPECT_EQ(png.height, 787);

    // And the image as it was made before: one cairo image of the page, each
    // run of a pen one path, written by cairo.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1181, 787);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 100 / 72.0, 100 / 72.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const PageMapping m{pageOf(plot).box};
    drawStrokes(cr, m, plot);
    drawArcs(cr, m, plot);
    {
        LabelFont font;
        ASSERT_TRUE(findFont(font));
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(font.pattern);
        drawLabels(cr, m, plot, face);
        cairo_font_face_destroy(face);
    }
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, (dir / "before.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    releaseRendererResources();
    EXPECT_EQ(test::compareRenderFiles((dir / "before.png").string(), (dir / "banded.png").string(), {24, 0.001}), "");
}

TEST(PageBounds, AnImageWiderThanCairosSurfacesIsDrawn) {
    // 6.4 m of paper at 300 dpi: 75,591 pixels wide, beyond the 32,767 of a
    // cairo image; the first bytes say its size, then the writer stops when
    // the file refuses more.
    HpglProgram program = compileHpgl("IN;IW 0,0,256000,2000;PA;SP 1;PU 0,0;PD 256000,2000;", true);
    HpglPlot plot = measureHpglPlot(program);
    std::string head;
    PageResult r = writePngPage(plot, 300, [&](std::string_view b) {
        head.append(b);
        return head.size() < 64;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cannot write the page");
    ASSERT_GE(head.size(), 24u);
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_EQ(be32(16), 75591u);
    EXPECT_EQ(be32(20), 591u);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

TEST(PageBounds, AnSvgWrittenAsThePlotIsReadLooksAsCairoDrewIt) {
    // The plot without labels (the labels are the same text either way).
    std::string hpgl = kPlot;
    hpgl = hpgl.substr(0, hpgl.find("SS;"));
    HpglProgram program = compileHpgl(hpgl, true);
    HpglPlot plot = measureHpglPlot(program);
    PageInMemory own = pageInMemory(plot, PageFormat::Svg);
    ASSERT_TRUE(own.ok) << own.error;
    // The same page as cairo's SVG surface draws it.
    const PlotPage page = pageOf(plot);
    std::string cairoSvg;
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(appendBytes, &cairoSvg, page.widthPoints(), page.heightPoints());
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawStrokes(cr, PageMapping{page.box}, plot);
    drawArcs(cr, PageMapping{page.box}, plot);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    e2e::Scratch dir("svg-stream");
    std::string log;
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"cairo", cairoSvg}, {"own", own.bytes}}) {
        std::string svg = write(dir.root, name + ".svg", bytes);
        ASSERT_EQ(run("rsvg-convert -d 100 -p 100 -b white -o " + shellQuoted(dir / (name + ".png")) + " " +
                          shellQuoted(svg) + " 2>&1",
                      log),
                  0)
            << log;
    }
    // rsvg renders cairo's curves and our arcs, both of the same circle, a
    // little apart on their anti-aliased edge.
    EXPECT_EQ(test::compareRenderFiles((dir / "cairo.png").string(), (dir / "own.png").string(), {48, 0.001}), "");
    EXPECT_EQ(run("xmllint --noout " + shellQuoted(dir / "own.svg") + " 2>&1", log), 0) << log;
}

// The peak resident memory of hpglp writing `out` from `plot`, in kB (-1
// when it did not run or failed).
long peakKilobytes(const std::string& dir, const std::string& plot, const std::string& out, const char* dpi) {
    const std::string hpglp = std::string(TAVIK_BINARY_DIR) + "/bin/hpglp";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (dpi)
            execl(hpglp.c_str(), "hpglp", "-o", out.c_str(), "--dpi", dpi, plot.c_str(), static_cast<char*>(nullptr));
        else
            execl(hpglp.c_str(), "hpglp", "-o", out.c_str(), plot.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

TEST(PageBounds, TwoMillionInstructionsInUnder64MegabytesInEveryFormat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "built with AddressSanitizer, whose shadow memory is part of every peak: the release build "
                    "measures the memory";
#endif
    // 500,000 pen-up and pen-down pairs of one pen: one run of strokes.
    e2e::Scratch dir("two-million");
    {
        std::ofstream f(dir / "big.hpl", std::ios::binary);
        f << "IN;\r\nIW 0,0,33640,23760;\r\nSP 1;\r\nPA;\r\n";
        for (long k = 0; k < 500000; ++k) {
            long x = (k * 37) % 33000, y = (k * 53) % 23000;
            f << "PU " << x << "," << y << ";\r\nPD " << x + 200 << "," << y + 100 << ";\r\n";
        }
        f << "SP 0;\r\nNR;\r\n";
    }
    const std::string d = dir.root.string();
    for (const auto& [out, dpi] : {std::pair<const char*, const char*>{"big.pdf", nullptr}, {"big.svg", nullptr},
                                    {"big.png", "100"}}) {
        long kb = peakKilobytes(d, "big.hpl", out, dpi);
        EXPECT_GT(kb, 0) << out;
        EXPECT_LT(kb, 64 * 1024) << out << ": " << kb << " kB at the peak";
    }
}

}  // namespace
}  // namespace tavik
