// The PDF writer's own strokes against cairo's: the same runs of strokes
// drawn by cairo on a PDF page and written by PdfStrokeOperators into a page
// of their own must render the same (poppler's renders compared within a
// tolerance), and the page put together from cairo's labels and our strokes
// must read and look as the page cairo alone draws, whatever layout cairo
// gave its file.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "hpgl/plot_entities.h"
#include "hpgl/pdf_strokes.h"
#include "apps/page_in_memory.h"
#include "hpgl/cairo_drawing.h"
#include "support/render_compare.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

struct StrokeRun {
    double red, green, blue, width;
    std::vector<double> dashes;
    std::vector<double> points;  // x0 y0 x1 y1 per stroke
};

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string runOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "cannot run " + command;
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    int status = pclose(p);
    return status == 0 ? out : "failed: " + command + "\n" + out;
}

// A page of 3000 x 2000 points drawn by cairo: the white paper and the runs.
std::string cairoPage(const std::vector<StrokeRun>& runs) {
    std::string pdf;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &pdf, 3000, 2000);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const StrokeRun& r : runs) {
        cairo_set_source_rgb(cr, r.red, r.green, r.blue);
        cairo_set_line_width(cr, r.width);
        cairo_set_dash(cr, r.dashes.data(), static_cast<int>(r.dashes.size()), 0);
        for (std::size_t i = 0; i + 3 < r.points.size(); i += 4) {
            cairo_move_to(cr, r.points[i], r.points[i + 1]);
            cairo_line_to(cr, r.points[i + 2], r.points[i + 3]);
        }
        cairo_stroke(cr);
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pdf;
}

// The same page with the runs written by PdfStrokeOperators, set under an
// empty cairo page.
std::string ownPage(const std::vector<StrokeRun>& runs) {
    PdfStrokeStream stream;
    stream.begin(3000, 2000);
    PdfStrokeOperators ops(stream.operators());
    for (const StrokeRun& r : runs) {
        if (!ops.beginRun(r.red, r.green, r.blue, r.width, r.dashes.data(), static_cast<int>(r.dashes.size())))
            return "refused";
        for (std::size_t i = 0; i + 3 < r.points.size(); i += 4)
            ops.stroke(r.points[i], r.points[i + 1], r.points[i + 2], r.points[i + 3]);
        ops.endRun();
        stream.flush();
    }
    std::string strokes, pdf, why;
    if (!stream.finish(strokes)) return "no zlib";
    std::string empty;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &empty, 3000, 2000);
    cairo_surface_destroy(surface);
    bool untouched = true;
    if (!writePageWithStrokes(
            empty, strokes,
            [&](std::string_view b) {
                pdf.append(b);
                return true;
            },
            why, untouched, nullptr))
        return "not put together: " + why;
    return pdf;
}

// The two pages rendered by poppler at `dpi` and compared: "" when they
// match within a tolerance of a quarter of the channel range on at most a
// thousandth of the pixels (anti-aliased edges may fall differently when
// the same drawing comes in another stream); else what differs and where.
// qpdf must find nothing wrong with the second.
std::string compareRendered(const std::string& expectedPdf, const std::string& actualPdf, int dpi,
                            const std::string& name) {
    test::ScratchDir dir("pdf-render-" + name);
    dir.write("expected.pdf", expectedPdf);
    dir.write("actual.pdf", actualPdf);
    auto at = [&](const char* f) { return (dir / f).string(); };
    std::string check = runOutput("qpdf --check " + at("actual.pdf") + " 2>&1");
    if (check.find("No syntax or stream encoding errors found") == std::string::npos ||
        check.find("WARNING") != std::string::npos)
        return "qpdf --check: " + check;
    for (const char* f : {"expected", "actual"}) {
        std::string r = runOutput("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " " + at(f) + ".pdf " +
                                  (dir / f).string() + " 2>&1");
        if (r.starts_with("failed")) return r;
    }
    return test::compareRenderFiles(at("expected.png"), at("actual.png"), {64, 0.001});
}

TEST(HpglpPdfStrokes, TheRunsOfAPlotAsCairoDrawsThem) {
    // The pens of a plot: colours and widths after the pen table, solid,
    // dashed and chain runs (the chain's dot is a dash of length zero), the
    // same pen twice in a row, a point drawn as a stroke of no length.
    const double p = 12.27;
    std::vector<StrokeRun> runs = {
        {0, 0, 0, 0.510236, {}, {170.078, 1598.738, 255.117, 1598.738, 255.117, 1598.738, 255.117, 1556.219}},
        {0.8, 0, 0, 0.708661, {}, {487.844, 1097.574, 487.844, 1051.652, 10, 10, 10, 10}},
        {0.8, 0, 0, 0.708661, {}, {1, 2, 3, 4}},
        {0, 0.5, 0, 0.992126, {p * 0.5, p * 0.5}, {100, 100, 900, 150}},
        {0, 0.5, 0, 0.992126, {p * 0.5, p * 0.5}, {100, 200, 900, 250}},
        {0.6, 0, 0.6, 1.417323, {p * 0.8, p * 0.1, 0.0, p * 0.1}, {5, 5, 2900, 1900}},
        {0, 0.45, 0.55, 0.510236, {}, {0.0625, 0.0390625, 16.064453125, -0.0001, -5.5, 1e-7, 100.1875, 3.9}},
        {0, 0, 0, 1.984252, {}, {2999.99, 1999.99, 0, 0}},
        {0.4, 0.4, 0.4, 0.368504, {0.3, 0.3}, {7, 7, 8, 8}},
    };
    EXPECT_EQ(compareRendered(cairoPage(runs), ownPage(runs), 30, "runs"), "");
}

TEST(HpglpPdfStrokes, ManyRandomStrokesAsCairoDrawsThem) {
    // Long runs (the lines are broken where cairo breaks them), coordinates
    // on and between cairo's 1/256 grid (halves round to even), negative
    // ones and ones beyond the page.
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> coordinate(-100, 3100);
    std::uniform_int_distribution<int> grid(-2560, 3100 * 256);
    const double widths[] = {0.368504, 0.510236, 0.708661, 0.992126};
    const double colours[][3] = {{0, 0, 0}, {0.8, 0, 0}, {0, 0.5, 0}, {0, 0, 0.8}};
    std::vector<StrokeRun> runs;
    for (int r = 0; r < 40; ++r) {
        StrokeRun run{colours[r % 4][0], colours[r % 4][1], colours[r % 4][2], widths[(r / 3) % 4], {}, {}};
        if (r % 5 == 3) run.dashes = {6.5 + r, 6.5 + r};
        if (r % 7 == 4) run.dashes = {8.0 * r, 1.0 * r, 0.0, 1.0 * r};
        int strokes = r % 6 == 0 ? 2000 : 1 + r * 3;
        for (int s = 0; s < strokes * 4; ++s)
            run.points.push_back(s % 3 == 0 ? grid(random) / 512.0 : coordinate(random));
        runs.push_back(std::move(run));
    }
    EXPECT_EQ(compareRendered(cairoPage(runs), ownPage(runs), 20, "random"), "");
}

TEST(HpglpPdfStrokes, NumbersAsCairoWritesThem) {
    // Widths and colours: six decimals, six significant digits below 0.1.
    EXPECT_EQ(pdfNumber(0.510236220472), "0.510236");
    EXPECT_EQ(pdfNumber(0.0123456789), "0.0123457");
    EXPECT_EQ(pdfNumber(0.8), "0.8");
    EXPECT_EQ(pdfNumber(10), "10");
    EXPECT_EQ(pdfNumber(-0.0), "0");
    EXPECT_EQ(pdfNumber(0), "0");
    EXPECT_EQ(pdfNumber(1e-20), "0");
    // Coordinates: on the grid of 1/256 first (4112.5 / 256 goes to the even
    // 4112), then three decimals (0.0625 to the even 0.062).
    EXPECT_EQ(pdfPathNumber(16.064453125), "16.062");
    EXPECT_EQ(pdfPathNumber(0.0625), "0.062");
    EXPECT_EQ(pdfPathNumber(100.1875), "100.188");
    EXPECT_EQ(pdfPathNumber(-0.0001), "0");
    EXPECT_EQ(pdfPathNumber(3.9), "3.898");
    EXPECT_EQ(pdfPathNumber(-5.5), "-5.5");
    EXPECT_TRUE(pdfPathNumberExact(-4194303));
    EXPECT_FALSE(pdfPathNumberExact(4194304));
    EXPECT_FALSE(pdfPathNumberExact(std::nan("")));
    EXPECT_FALSE(pdfPathNumberExact(INFINITY));
}

TEST(HpglpPdfStrokes, PatternsCairoWouldChangeAreLeftToIt) {
    // cairo approximates a dash period below its tolerance, drops lengths of
    // about a thousandth of a point and stops at other dash arrays: such a
    // run is not written here.
    std::string out;
    PdfStrokeOperators ops(out);
    const double shortPeriod[] = {0.04, 0.04};
    const double tinyGap[] = {3.33, 0.001};
    const double three[] = {1, 1, 1};
    const double dotFirst[] = {0, 1, 0, 1};
    const double notFinite[] = {INFINITY, 1};
    EXPECT_FALSE(ops.beginRun(0, 0, 0, 0.5, shortPeriod, 2));
    EXPECT_FALSE(ops.beginRun(0, 0, 0, 0.5, tinyGap, 2));
    EXPECT_FALSE(ops.beginRun(0, 0, 0, 0.5, three, 3));
    EXPECT_FALSE(ops.beginRun(0, 0, 0, 0.5, dotFirst, 4));
    EXPECT_FALSE(ops.beginRun(0, 0, 0, 0.5, notFinite, 2));
    EXPECT_FALSE(ops.beginRun(0, 0, 0, 0, nullptr, 0));
    EXPECT_FALSE(ops.beginRun(0, 0, 0, NAN, nullptr, 0));
    EXPECT_FALSE(ops.beginRun(2, 0, 0, 0.5, nullptr, 0));
    EXPECT_EQ(out, "");
}

// A plot with every kind of stroke run (eight pens, solid, dashed and chain
// lines), circles and arcs, and labels of many sizes and directions, more
// than cairo is given on one page.
std::string busyPlot() {
    std::string h = "IN;IW 0,0,16000,12000;PA;";
    for (int k = 0; k < 600; ++k) {
        h += "SP " + std::to_string(k % 9 + 1) + ";";
        if (k % 5 == 1) h += "LT -3, 0.42;";
        else if (k % 5 == 3) h += "LT -5, 1.5;";
        else h += "LT;";
        int x = (k * 263) % 15000, y = (k * 151) % 11000;
        h += "PU " + std::to_string(x) + "," + std::to_string(y) + ";PD " + std::to_string(x + 900) + "," +
             std::to_string(y + (k % 7) * 120) + "," + std::to_string(x + 300) + "," + std::to_string(y + 700) + ";";
        if (k % 37 == 0) h += "PU;CI " + std::to_string(50 + k) + ";";
    }
    h += "LT;SS;";
    for (int k = 0; k < 2600; ++k) {
        int size = k / 7 % 4;
        h += "SP " + std::to_string(k % 4 + 1) + ";SI 0." + std::to_string(2 + size) + ",0." + std::to_string(3 + size) +
             ";DI " + (k / 11 % 3 == 0 ? std::string("0,1") : std::string("1,0")) + ";PU " +
             std::to_string((k * 97) % 15500) + "," + std::to_string((k * 61) % 11500) + ";LB" + std::to_string(k) +
             " m\x03\r\n";
    }
    return h;
}

TEST(HpglpPdfStrokes, ThePageLooksAndReadsAsCairoAloneDrawsIt) {
    HpglProgram program = compileHpgl(busyPlot(), true);
    HpglPlot plot = measureHpglPlot(program);
    ASSERT_GT(plot.labels, 2000);
    PageInMemory own = pageInMemory(plot, PageFormat::Pdf);
    PageInMemory cairo = pageInMemory(plot, PageFormat::Pdf, 300, true);
    // What cairo and fontconfig keep for the process, as hpglp gives it back.
    releaseRendererResources();
    ASSERT_TRUE(own.ok) << own.error;
    ASSERT_TRUE(cairo.ok) << cairo.error;
    EXPECT_TRUE(own.strokesSetIn);
    EXPECT_FALSE(cairo.strokesSetIn);
    // The labels were given to cairo on pages of their own, put together:
    // the page draws our strokes' stream and then each cairo page's content
    // in a "q ... Q" of its own.
    {
        QPDF read;
        read.processMemoryFile("own", own.bytes.data(), own.bytes.size());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(read).getAllPages();
        ASSERT_EQ(pages.size(), 1u);
        QPDFObjectHandle contents = pages[0].getObjectHandle().getKey("/Contents");
        ASSERT_TRUE(contents.isArray());
        EXPECT_GE(contents.getArrayNItems(), 1 + 3 * 3);
    }

    test::ScratchDir dir("pdf-strokes");
    dir.write("own.pdf", own.bytes);
    dir.write("cairo.pdf", cairo.bytes);
    auto at = [&](const char* name) { return (dir / name).string(); };
    // One page, which poppler reads without a complaint, and objects where
    // the cross-reference table says they are (poppler would mend a wrong
    // table quietly; qpdf does not).
    std::string info = runOutput("pdfinfo " + at("own.pdf") + " 2>&1");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    std::string check = runOutput("qpdf --check " + at("own.pdf") + " 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    // The same text, where it was, and the same pixels.
    EXPECT_EQ(runOutput("pdftotext -layout " + at("own.pdf") + " - 2>&1"),
              runOutput("pdftotext -layout " + at("cairo.pdf") + " - 2>&1"));
    // Every word in its box (the creation times aside).
    auto words = [&](const char* name) {
        std::string boxes = runOutput("pdftotext -bbox " + at(name) + " - 2>&1");
        return boxes.substr(std::min(boxes.size(), boxes.find("<doc>")));
    };
    std::string boxes = words("own.pdf");
    std::size_t count = 0;
    for (std::size_t at = 0; (at = boxes.find("</word>", at)) != std::string::npos; ++at) ++count;
    EXPECT_GT(count, 4000u);  // 2,600 labels of a number and "m", a few run together
    EXPECT_TRUE(boxes == words("cairo.pdf")) << "the words differ";
    EXPECT_EQ(compareRendered(cairo.bytes, own.bytes, 40, "busy"), "");
}

// cairo's page for the busy plot without its paper and strokes, as the PDF
// writer gets it, and the strokes' stream.
void cairoPartsOf(const HpglPlot& plot, std::string& cairoPdf, std::string& strokes) {
    PlotPage page = pageOf(plot);
    PdfStrokeStream stream;
    stream.begin(page.widthPoints(), page.heightPoints());
    PdfStrokeOperators ops(stream.operators());
    walkStrokeRuns(
        PageMapping{page.box}, plot,
        [&](const HpglStroke& s) {
            const PrintPen& p = printPen(s.pen);
            double dashes[4];
            int count = penDashes(s.style, s.patternLength, dashes);
            return ops.beginRun(p.red, p.green, p.blue, penWidth(p), dashes, count);
        },
        [&](double x0, double y0, double x1, double y1) {
            ops.stroke(x0, y0, x1, y1);
            return true;
        },
        [&] { ops.endRun(); });
    ASSERT_TRUE(stream.finish(strokes));
    PageResult drawn = drawPdfWithCairo(plot, "busy", nullptr, false, cairoPdf);
    ASSERT_TRUE(drawn.ok) << drawn.error;
}

TEST(HpglpPdfStrokes, CairosPageIsTakenWhateverItsLayout) {
    // cairo 1.18 writes a cross-reference stream and object streams: the
    // same page rewritten so by qpdf is put together as cairo 1.16's is.
    HpglProgram program = compileHpgl(busyPlot(), true);
    HpglPlot plot = measureHpglPlot(program);
    std::string cairoPdf, strokes;
    cairoPartsOf(plot, cairoPdf, strokes);
    test::ScratchDir dir("pdf-layout");
    dir.write("cairo.pdf", cairoPdf);
    ASSERT_EQ(runOutput("qpdf --object-streams=generate " + (dir / "cairo.pdf").string() + " " +
                        (dir / "generated.pdf").string() + " 2>&1"),
              "");
    const std::string generated = runOutput("cat " + (dir / "generated.pdf").string());
    ASSERT_NE(generated.find("/ObjStm"), std::string::npos);
    ASSERT_NE(generated.find("/XRef"), std::string::npos);
    std::string fromTable, fromStreams, why;
    bool untouched = true;
    auto into = [](std::string& s) {
        return [&s](std::string_view b) {
            s.append(b);
            return true;
        };
    };
    ASSERT_TRUE(writePageWithStrokes(cairoPdf, strokes, into(fromTable), why, untouched, nullptr)) << why;
    ASSERT_TRUE(writePageWithStrokes(generated, strokes, into(fromStreams), why, untouched, nullptr)) << why;
    PageInMemory alone = pageInMemory(plot, PageFormat::Pdf, 300, true);
    releaseRendererResources();
    EXPECT_EQ(compareRendered(alone.bytes, fromTable, 30, "table"), "");
    EXPECT_EQ(compareRendered(alone.bytes, fromStreams, 30, "streams"), "");
}

TEST(HpglpPdfStrokes, APageThatCannotBeReadIsRefusedWithItsReason) {
    std::string strokes, out, why;
    PdfStrokeStream stream;
    stream.begin(100, 100);
    ASSERT_TRUE(stream.finish(strokes));
    bool untouched = false;
    int writes = 0;
    EXPECT_FALSE(writePageWithStrokes(
        "%PDF-1.5\nnot a page at all\n", strokes,
        [&](std::string_view) {
            ++writes;
            return true;
        },
        why, untouched, nullptr));
    EXPECT_TRUE(untouched);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(why.starts_with("cannot read cairo's page: ")) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

TEST(HpglpPdfStrokes, StrokesCairoWouldWriteOtherwiseAreLeftToIt) {
    // A dash pattern a hundredth of a millimetre long: cairo draws the page.
    HpglProgram program = compileHpgl("IN;IW 0,0,40000,30000;PA;LT -3,0.0001;PU 0,0;PD 4000,2000;", true);
    HpglPlot plot = measureHpglPlot(program);
    PageInMemory pdf = pageInMemory(plot, PageFormat::Pdf);
    ASSERT_TRUE(pdf.ok) << pdf.error;
    EXPECT_FALSE(pdf.strokesSetIn);
    EXPECT_EQ(pdf.strokesByCairoBecause,
              "a line pattern too fine to be written as it is drawn: cairo draws the strokes (this takes more memory "
              "and time)");
    EXPECT_EQ(pdf.bytes.rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace tavik
