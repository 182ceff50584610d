// hpglp's own stroke operators against cairo's: the same runs of strokes
// drawn by cairo on a PDF page and written by PdfStrokeOperators must give
// the same bytes in the page's content stream, or the page would not look
// the same.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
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

std::string inflate(const std::string& in) {
    z_stream z{};
    inflateInit(&z);
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = ::inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

// What cairo writes for the runs after the paper: the content stream of its
// page, from the end of the white paper's "re f" to the page's final "Q".
std::string cairoStrokes(const std::vector<StrokeRun>& runs) {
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
    std::size_t start = pdf.find("stream\n");
    std::size_t end = pdf.find("endstream", start);
    if (start == std::string::npos || end == std::string::npos) return "no content stream";
    std::string content = inflate(pdf.substr(start + 7, end - start - 7));
    std::size_t paper = content.find(" re f\n");
    std::size_t last = content.rfind("Q\n");
    if (paper == std::string::npos || last == std::string::npos) return "no paper: " + content;
    return content.substr(paper + 6, last - paper - 6);
}

std::string ownStrokes(const std::vector<StrokeRun>& runs) {
    std::string out;
    PdfStrokeOperators ops(out);
    for (const StrokeRun& r : runs) {
        if (!ops.beginRun(r.red, r.green, r.blue, r.width, r.dashes.data(), static_cast<int>(r.dashes.size())))
            return "refused";
        for (std::size_t i = 0; i + 3 < r.points.size(); i += 4)
            ops.stroke(r.points[i], r.points[i + 1], r.points[i + 2], r.points[i + 3]);
        ops.endRun();
    }
    return out;
}

TEST(HpglpPdfStrokes, TheRunsOfAPlotAsCairoWritesThem) {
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
    EXPECT_EQ(ownStrokes(runs), cairoStrokes(runs));
}

TEST(HpglpPdfStrokes, ManyRandomStrokesAsCairoWritesThem) {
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
    EXPECT_EQ(ownStrokes(runs), cairoStrokes(runs));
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

std::string runOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "cannot run " + command;
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    int status = pclose(p);
    return status == 0 ? out : "failed: " + command + "\n" + out;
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
    // each brings its own turn of the page upside down.
    std::size_t stream = own.bytes.find("stream\n");
    std::string content = inflate(own.bytes.substr(stream + 7, own.bytes.find("endstream", stream) - stream - 7));
    std::size_t turns = 0;
    for (std::size_t at = 0; (at = content.find(" cm\nq\n", at)) != std::string::npos; ++at) ++turns;
    EXPECT_GE(turns, 3u);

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
    std::string pixels = runOutput("pdftoppm -r 40 " + at("own.pdf") + " 2>&1");
    EXPECT_GT(pixels.size(), 100000u);
    EXPECT_TRUE(pixels == runOutput("pdftoppm -r 40 " + at("cairo.pdf") + " 2>&1")) << "the renders differ";
}

TEST(HpglpPdfStrokes, StrokesCairoWouldWriteOtherwiseAreLeftToIt) {
    // A dash pattern a hundredth of a millimetre long: cairo draws the page.
    HpglProgram program = compileHpgl("IN;IW 0,0,40000,30000;PA;LT -3,0.0001;PU 0,0;PD 4000,2000;", true);
    HpglPlot plot = measureHpglPlot(program);
    PageInMemory pdf = pageInMemory(plot, PageFormat::Pdf);
    ASSERT_TRUE(pdf.ok) << pdf.error;
    EXPECT_FALSE(pdf.strokesSetIn);
    EXPECT_EQ(pdf.bytes.rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace tavik
