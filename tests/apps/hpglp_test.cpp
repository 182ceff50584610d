// The hpglp command, run as a program: its PDF rendered by pdftoppm and
// read by pdftotext; the printer path with the real lpstat (no CUPS server
// answers: no default printer) and with stand-ins for lpstat and lp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/e2e_support.h"
#include "support/png_image.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const std::string kBin = std::string(TAVIK_BINARY_DIR) + "/bin/";
const fs::path kData = fs::path(TAVIK_TEST_DATA) / "outputs";

void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

// A region of a PDF page rendered by pdftoppm at 10 pixels per millimetre;
// positions in millimetres from the page's lower left corner.
struct Render {
    double pageHeightMm = 0;
    double x0 = 0, y0 = 0;  // lower left corner of the region
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    std::array<int, 3> at(int px, int py) const {
        std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Whether some pixel within 0.15 mm of (x, y) passes `test`.
    template <class Test>
    bool near(double x, double y, Test test, int reach = 1) const {
        int cx = static_cast<int>((x - x0) * 10);
        int cy = static_cast<int>((y0 + height / 10.0 - y) * 10);
        for (int py = cy - reach; py <= cy + reach; ++py)
            for (int px = cx - reach; px <= cx + reach; ++px)
                if (px >= 0 && py >= 0 && px < width && py < height && test(at(px, py))) return true;
        return false;
    }
    template <class Test>
    bool at(double x, double y, Test test) const {
        return near(x, y, test, 0);
    }
};

// Black ink, as anti-aliasing leaves it on a thin line: a dark neutral grey.
bool dark(std::array<int, 3> c) {
    int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    return hi < 200 && hi - lo < 40;
}
bool red(std::array<int, 3> c) { return c[0] > 150 && c[0] - c[1] > 60 && c[0] - c[2] > 60; }
bool notWhite(std::array<int, 3> c) { return c[0] < 235 || c[1] < 235 || c[2] < 235; }

bool pageSizePt(const fs::path& pdf, double& w, double& h) {
    std::string info;
    if (run("pdfinfo " + shellQuoted(pdf), info) != 0) return false;
    std::size_t at = info.find("Page size:");
    return at != std::string::npos && std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h) == 2;
}

bool render(const fs::path& pdf, double x0, double y0, double w, double h, Render& r) {
    double pw, ph;
    if (!pageSizePt(pdf, pw, ph)) return false;
    r.pageHeightMm = ph / 72 * 25.4;
    r.x0 = x0;
    r.y0 = y0;
    fs::path out = pdf.parent_path() / "region";
    std::string log;
    auto px = [](double mm) { return std::to_string(std::lround(mm * 10)); };
    std::string cmd = "pdftoppm -r 254 -singlefile -x " + px(x0) + " -y " + px(r.pageHeightMm - y0 - h) + " -W " +
                      px(w) + " -H " + px(h) + " " +
                      shellQuoted(pdf) + " " + shellQuoted(out) + " 2>&1";
    if (run(cmd, log) != 0) return false;
    std::string ppm = readFile(out.string() + ".ppm");
    int maxval = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &used) != 3 || maxval != 255)
        return false;
    r.rgb.assign(ppm.begin() + used + 1, ppm.end());
    return r.rgb.size() == static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3;
}

class Hpglp : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(dir / "stub"); }
    // hpglp in `dir`. No CUPS server can answer (CUPS_SERVER names no
    // socket); with `stubs` the stand-ins in dir/stub come first on PATH.
    int hpglp(const std::string& args, bool stubs = false) {
        std::string path = stubs ? (dir / "stub").string() + ":" + std::getenv("PATH") : std::getenv("PATH");
        return run("cd " + shellQuoted(dir) + " && env LC_ALL=C.UTF-8 HOME=" + shellQuoted(dir) + " TMPDIR=" +
                       shellQuoted(dir / "stub") + " CUPS_SERVER=" + shellQuoted(dir / "no-cups.sock") +
                       " PATH=" + shellQuoted(path) + " " + shellQuoted(kBin + "hpglp") + " " + args + " 2>&1",
                   output);
    }
    void stubPrinter(int lpStatus) {
        writeScript(dir / "stub" / "lpstat", "echo 'system default destination: office'\n");
        writeScript(dir / "stub" / "lp",
                    "d=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/lp-args\"\n"
                    "for f; do :; done\ncp \"$f\" \"$d/printed.pdf\"\nexit " + std::to_string(lpStatus) + "\n");
    }
    Scratch scratch{"hpglp"};
    const fs::path dir = scratch.root;
    std::string output;
};

TEST_F(Hpglp, TheSamplePlotAsAPdfWithoutAPrinter) {
    std::string log;
    ASSERT_EQ(plotSampleInto(dir, log), 0) << log;

    // The real lpstat finds no default printer: the PDF goes beside the input.
    ASSERT_EQ(hpglp("-printer=1 SAMPLE.hpl"), 0) << output;
    EXPECT_EQ(output.rfind("hpglp: no default printer: wrote SAMPLE.pdf", 0), 0u) << output;
    EXPECT_TRUE(fs::exists(dir / "SAMPLE.hpl"));
    const fs::path pdf = dir / "SAMPLE.pdf";
    EXPECT_EQ(readFile(pdf).rfind("%PDF-", 0), 0u);
    // A sound file as qpdf reads it, strokes set in by hpglp.
    std::string check;
    EXPECT_EQ(run("qpdf --check " + shellQuoted(pdf) + " 2>&1", check), 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    // The labels are text: the title and a manhole label.
    // (The ideographic space comes out as a word gap.)
    std::string text;
    ASSERT_EQ(run("pdftotext -raw " + shellQuoted(pdf) + " - 2>&1", text), 0) << text;
    EXPECT_NE(text.find("○○処理分区 汚水管渠縦断図"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("DL=7.000m"), std::string::npos);

    // Strokes where the HP-GL puts them (P1 at the page's lower left, 40
    // plotter units a millimetre): the first station's line "PU 4520,6880;
    // PD 4520,9020;" in pen 1 (black), the right end of the manhole's half
    // circle about (4520, 8680) with radius 340 in pen 2 (red), and paper
    // between them.
    Render r;
    ASSERT_TRUE(render(pdf, 100, 160, 30, 80, r));
    EXPECT_TRUE(r.near(113, 190, dark));
    EXPECT_TRUE(r.near(113, 222, dark));
    EXPECT_TRUE(r.near(121.5, 217, red));
    EXPECT_FALSE(r.near(117, 190, notWhite));
    EXPECT_FALSE(r.near(125, 217, red));
}

TEST_F(Hpglp, APlotInsideItsFrameIsAPageOfTheFrame) {
    fs::copy_file(kData / "small.hpl", dir / "small.hpl");
    ASSERT_EQ(hpglp("small -o out.pdf"), 0) << output;
    EXPECT_EQ(output, "hpglp: wrote out.pdf\n");
    EXPECT_FALSE(fs::exists(dir / "small.pdf"));
    // The frame is 10000 x 7200 plotter units: 250 x 180 mm.
    double w = 0, h = 0;
    ASSERT_TRUE(pageSizePt(dir / "out.pdf", w, h));
    EXPECT_NEAR(w, 250 / 25.4 * 72, 0.01);
    EXPECT_NEAR(h, 180 / 25.4 * 72, 0.01);
    std::string text;
    ASSERT_EQ(run("pdftotext " + shellQuoted(dir / "out.pdf") + " - 2>&1", text), 0);
    EXPECT_NE(text.find("A,^%%"), std::string::npos) << text;
    // The Kanji label runs upwards (90 degrees): pdftotext gives its
    // characters one by one.
    EXPECT_NE(text.find("漢"), std::string::npos) << text;
    EXPECT_NE(text.find("字"), std::string::npos) << text;

    Render r;
    ASSERT_TRUE(render(dir / "out.pdf", 0, 0, 170, 120, r));
    // Pen 2 (red) from (25, 0) to (50, 0) mm, on the page's lower edge.
    EXPECT_TRUE(r.near(37, 0.05, red));
    EXPECT_FALSE(r.near(60, 0.05, red));
    // The circle about (150, 100) mm with radius 10 in pen 1.
    EXPECT_TRUE(r.near(160, 100, dark));
    EXPECT_TRUE(r.near(150, 90, dark));
    EXPECT_FALSE(r.near(150, 100, notWhite));
    // The dashed line from (0, 25) to (0, 50) mm in pen 3 (0.35 mm) has a
    // period of 1.54 mm, half of it a dash: along its edge pixel column some
    // 70 % is ink (the round ends reach into the gaps), the rest paper.
    int drawn = 0, samples = 0;
    for (double y = 26; y < 49; y += 0.1, ++samples) drawn += r.at(0.05, y, notWhite);
    EXPECT_GT(drawn, samples * 5 / 10);
    EXPECT_LT(drawn, samples * 9 / 10);
}

TEST_F(Hpglp, ThePrinterWithStandInsForLpstatAndLp) {
    fs::copy_file(kData / "small.hpl", dir / "small.hpl");
    stubPrinter(0);
    ASSERT_EQ(hpglp("-printer=1 small.hpl", true), 0) << output;
    EXPECT_EQ(output, "hpglp: sent small.hpl to the printer office\n");
    EXPECT_FALSE(fs::exists(dir / "small.pdf"));
    std::string args = readFile(dir / "stub" / "lp-args");
    // The page's own paper: the frame of 250 x 180 mm is no standard sheet.
    const std::string expected =
        "-d\noffice\n-t\nsmall.hpl\n-o\nmedia=Custom.250x180mm\n" + (dir / "stub").string() + "/hpglp-";
    EXPECT_EQ(args.rfind(expected, 0), 0u) << args;
    EXPECT_EQ(readFile(dir / "stub" / "printed.pdf").rfind("%PDF-", 0), 0u);
    // The spooled file is removed once lp has taken it.
    for (const auto& e : fs::directory_iterator(dir / "stub"))
        EXPECT_EQ(e.path().filename().string().rfind("hpglp-", 0), std::string::npos) << e.path();

    // lp fails: the page is kept as a PDF beside the input.
    stubPrinter(3);
    EXPECT_EQ(hpglp("-printer=1 small.hpl", true), 1);
    EXPECT_EQ(output, "hpglp: lp が失敗しました。 (exit status 3); wrote small.pdf instead\n");
    EXPECT_TRUE(fs::exists(dir / "small.pdf"));
}

// A PNG read back: whether some pixel within `reach` of (x, y) passes `test`.
template <class Test>
bool pngNear(const tavik::test::PngImage& png, int x, int y, Test test, int reach = 2) {
    for (int py = y - reach; py <= y + reach; ++py)
        for (int px = x - reach; px <= x + reach; ++px)
            if (px >= 0 && py >= 0 && px < png.width && py < png.height) {
                auto c = png.at(px, py);
                if (test(std::array<int, 3>{c[0], c[1], c[2]})) return true;
            }
    return false;
}
bool blue(std::array<int, 3> c) { return c[2] > 120 && c[2] - c[0] > 60 && c[2] - c[1] > 60; }

TEST_F(Hpglp, AnSvgOpensInRsvgWithItsStrokesAndItsLabelsAsText) {
    fs::copy_file(kData / "small.hpl", dir / "small.hpl");
    ASSERT_EQ(hpglp("-o page.SVG small.hpl"), 0) << output;
    EXPECT_EQ(output, "hpglp: wrote page.SVG\n");
    const std::string svg = readFile(dir / "page.SVG");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // The page is the frame: 250 x 180 mm.
    EXPECT_NE(svg.find("width=\"708.661417pt\" height=\"510.23622pt\""), std::string::npos) << svg.substr(0, 300);
    // The labels are text, Kanji included, in the Japanese font.
    EXPECT_NE(svg.find(">漢1字</text>"), std::string::npos);
    EXPECT_NE(svg.find(">A,^%%</text>"), std::string::npos);
    EXPECT_NE(svg.find("font-family=\"IPAGothic\""), std::string::npos);

    // Debian's rsvg-convert renders it at 10 pixels per millimetre.
    std::string log;
    ASSERT_EQ(run("rsvg-convert -d 254 -p 254 -b white -o " + shellQuoted(dir / "svg.png") + " " +
                      shellQuoted(dir / "page.SVG") + " 2>&1",
                  log),
              0)
        << log;
    tavik::test::PngImage png;
    ASSERT_TRUE(tavik::test::readPng((dir / "svg.png").string(), png));
    // (rsvg-convert rounds the page's size up to whole pixels.)
    EXPECT_NEAR(png.width, 2500, 1);
    EXPECT_NEAR(png.height, 1800, 1);
    auto at = [&](double xMm, double yMm, auto test) {
        return pngNear(png, static_cast<int>(xMm * 10), png.height - 1 - static_cast<int>(yMm * 10), test);
    };
    // Pen 2 (red) from (25, 0) to (50, 0) mm; the circle about (150, 100) mm
    // with radius 10 in pen 1; paper in its middle.
    EXPECT_TRUE(at(37, 0, red));
    EXPECT_FALSE(at(60, 0, red));
    EXPECT_TRUE(at(160, 100, dark));
    EXPECT_TRUE(at(150, 90, dark));
    EXPECT_FALSE(at(150, 100, notWhite));
    // The upright Kanji label in pen 4 (blue) from (200.6, 25.6) mm upwards.
    bool ink = false;
    for (double y = 27; y < 40 && !ink; y += 0.5) ink = at(198.5, y, blue);
    EXPECT_TRUE(ink);
    EXPECT_FALSE(at(198.5, 60, blue));
}

TEST_F(Hpglp, APngHasTheFramesSizeInPixels) {
    fs::copy_file(kData / "small.hpl", dir / "small.hpl");
    ASSERT_EQ(hpglp("-o page.png small.hpl"), 0) << output;
    EXPECT_EQ(output, "hpglp: wrote page.png\n");
    tavik::test::PngImage png;
    ASSERT_TRUE(tavik::test::readPng((dir / "page.png").string(), png));
    // 250 x 180 mm at 300 dpi.
    EXPECT_EQ(png.width, 2953);
    EXPECT_EQ(png.height, 2126);
    ASSERT_EQ(hpglp("-o low.png --dpi 100 small.hpl"), 0) << output;
    ASSERT_TRUE(tavik::test::readPng((dir / "low.png").string(), png));
    EXPECT_EQ(png.width, 984);
    EXPECT_EQ(png.height, 709);
    auto at = [&](double xMm, double yMm, auto test) {
        return pngNear(png, static_cast<int>(xMm / 25.4 * 100), png.height - 1 - static_cast<int>(yMm / 25.4 * 100), test, 1);
    };
    EXPECT_TRUE(at(37, 0, red));
    EXPECT_FALSE(at(60, 0, red));
    EXPECT_TRUE(at(160, 100, dark));
    EXPECT_FALSE(at(150, 100, notWhite));
}

TEST_F(Hpglp, PrintedWithAFileAsWell) {
    fs::copy_file(kData / "small.hpl", dir / "small.hpl");
    stubPrinter(0);
    ASSERT_EQ(hpglp("-printer=1 -o kept.pdf small.hpl", true), 0) << output;
    EXPECT_EQ(output, "hpglp: sent small.hpl to the printer office and wrote kept.pdf\n");
    EXPECT_EQ(readFile(dir / "kept.pdf").rfind("%PDF-", 0), 0u);
    EXPECT_EQ(readFile(dir / "stub" / "printed.pdf").rfind("%PDF-", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "small.pdf"));
}

TEST_F(Hpglp, AFallbackToCairosStrokesSaysWhyInOneLine) {
    // A dash pattern a hundredth of a millimetre long, which cairo draws
    // otherwise than it is written: cairo draws the strokes, and a line says
    // so; the page is written all the same, and qpdf finds it sound.
    std::ofstream(dir / "fine.hpl") << "IN;IW 0,0,4000,3000;PA;LT -3,0.0001;PU 0,0;PD 4000,2000;\r\n";
    ASSERT_EQ(hpglp("fine.hpl"), 0) << output;
    EXPECT_EQ(output,
              "hpglp: a line pattern too fine to be written as it is drawn: cairo draws the strokes (this takes more "
              "memory and time)\nhpglp: wrote fine.pdf\n");
    std::string check;
    EXPECT_EQ(run("qpdf --check " + shellQuoted(dir / "fine.pdf") + " 2>&1", check), 0) << check;
}

TEST_F(Hpglp, FailuresSayWhy) {
    // (Help and bad arguments: converter_args_test.cpp.)
    EXPECT_EQ(hpglp("missing.hpl"), 1);
    EXPECT_EQ(output, "hpglp: missing.hpl: no such plot file\n");

    fs::copy_file(kData / "small.hpl", dir / "small.hpl");
    fs::create_directory(dir / "small.pdf");
    EXPECT_EQ(hpglp("small.hpl"), 1);
    EXPECT_EQ(output, "hpglp: small.pdf を置き換えられません: Is a directory\n");
}

}  // namespace
