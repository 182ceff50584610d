// The tavkdxf command, run as a program; its DXF read back by ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "apps/e2e_support.h"
#include "platform/sjis.h"
#include "support/png_image.h"
#include "support/render_compare.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const std::string kBin = std::string(TAVIK_BINARY_DIR) + "/bin/";
const fs::path kData = fs::path(TAVIK_TEST_DATA) / "outputs";
// Debian's python3, which has python3-ezdxf.
const std::string kPython = "/usr/bin/python3";

long countLinesStartingWith(const std::string& text, const std::string& prefix) {
    long n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

class Tavkdxf : public ::testing::Test {
protected:
    // tavkdxf in `dir` with its arguments; stderr into the output.
    int tavkdxf(const std::string& args, const std::string& locale = "C.UTF-8") {
        return run("cd " + shellQuoted(dir) + " && LC_ALL=" + locale + " " + shellQuoted(kBin + "tavkdxf") + " " + args + " 2>&1",
                   output);
    }
    std::string entities(const fs::path& dxf) {
        std::string out;
        EXPECT_EQ(run(kPython + " " + shellQuoted(kData / "dxf_entities.py") + " " + shellQuoted(dxf) + " 2>&1", out), 0) << out;
        return out;
    }
    Scratch scratch{"tavkdxf"};
    const fs::path dir = scratch.root;
    std::string output;
};

// The example project plotted to a file by tavik, then converted.
TEST_F(Tavkdxf, TheSamplePlotReadsBackInEzdxf) {
    std::string log;
    ASSERT_EQ(plotSampleInto(dir, log), 0) << log;
    const std::string hpl = readFile(dir / "SAMPLE.hpl");
    ASSERT_GT(hpl.size(), 1000u);

    ASSERT_EQ(tavkdxf("SAMPLE.hpl"), 0) << output;
    EXPECT_EQ(output, "");
    ASSERT_TRUE(fs::exists(dir / "SAMPLE.dxf"));
    EXPECT_TRUE(fs::exists(dir / "SAMPLE.hpl"));  // the input stays; tavik removes it
    const std::string e = entities(dir / "SAMPLE.dxf");
    EXPECT_TRUE(hasLine(e, "version AC1015 cp932")) << e.substr(0, 200);
    EXPECT_TRUE(hasLine(e, "audit errors 0 fixes 0")) << e.substr(0, 400);

    // One entity per pen-down stroke with a point, per "AA", per "CI" and
    // per label (each label that has text writes "CS0;CA101;DV0;" once).
    long strokes = 0;
    for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-"})
        for (std::string pad = ""; pad.size() <= 8; pad += " ")
            strokes += countLinesStartingWith(hpl, "PD " + pad + digit);
    EXPECT_GT(strokes, 100);
    EXPECT_EQ(countLinesStartingWith(e, "LINE "), strokes);
    EXPECT_EQ(countLinesStartingWith(e, "ARC "), countLinesStartingWith(hpl, "AA "));
    EXPECT_EQ(countLinesStartingWith(e, "CIRCLE "), countLinesStartingWith(hpl, "CI "));
    EXPECT_EQ(countLinesStartingWith(e, "TEXT "), countLinesStartingWith(hpl, "CS0;CA101;DV0;"));

    // The frame corner P1 is (0, 0); 40 plotter units are a millimetre.
    // "SP 1; PA; PU 4520,6880; PD 4520,9020;": the first station's line.
    EXPECT_TRUE(hasLine(e, "LINE PEN1 BYLAYER 1.000 113.000 172.000 113.000 225.500")) << e;
    // "SP 2; ... PU 4520,8340; PD; AA 4520,8680,90;" and on from (4860, 8680):
    // the two quarters of the manhole's half circle.
    EXPECT_TRUE(hasLine(e, "ARC PEN2 113.000 217.000 8.500 270.000 0.000"));
    EXPECT_TRUE(hasLine(e, "ARC PEN2 113.000 217.000 8.500 0.000 90.000"));
    // "SP 4; PA; PU 16520,7954; CI 114;".
    EXPECT_TRUE(hasLine(e, "CIRCLE PEN4 413.000 198.850 2.850"));
    // The title, "PU 13620,11780;" with Kanji of "SI 0.5,0.56": 5 mm high.
    EXPECT_TRUE(hasLine(e, "TEXT PEN1 340.500 294.500 5.000 0.000 kst32b ○○処理分区　汚水管渠縦断図"));
    // The frame's paper (A1) and what is drawn; the labels' style.
    EXPECT_TRUE(hasLine(e, "paper 0.000 0.000 841.000 594.000")) << e.substr(0, 400);
    EXPECT_TRUE(hasLine(e, "drawn 45.000 30.000 754.902 300.100")) << e.substr(0, 400);
    EXPECT_TRUE(hasLine(e, "style kst32b msgothic.ttc")) << e.substr(0, 400);
    // Layers PEN1.. with the pen number as colour.
    EXPECT_TRUE(hasLine(e, "layer PEN1 1"));
    EXPECT_TRUE(hasLine(e, "layer PEN4 4"));
}

TEST_F(Tavkdxf, TheSmallPlotWithItsLineTypes) {
    fs::copy_file(kData / "small.hpl", dir / "SMALL.HPL");
    // Named without its extension, found whatever its case.
    ASSERT_EQ(tavkdxf("small"), 0) << output;
    ASSERT_TRUE(fs::exists(dir / "SMALL.dxf"));
    const std::string e = entities(dir / "SMALL.dxf");
    EXPECT_TRUE(hasLine(e, "audit errors 0 fixes 0")) << e;
    // Dashed: a period of 0.5 % of the frame diagonal (308.06 mm); chain 4.8 %.
    EXPECT_TRUE(hasLine(e, "LINE PEN3 DASHED 1.540 0.000 25.000 0.000 50.000")) << e;
    EXPECT_TRUE(hasLine(e, "LINE PEN1 DASHDOT 14.787 50.000 25.000 100.000 25.000")) << e;
    EXPECT_TRUE(hasLine(e, "TEXT PEN4 200.625 25.625 5.000 90.000 kst32b 漢1字")) << e;
}

// LibreCAD, as a user prints a DXF with it (under Xvfb): on the frame's
// paper, the whole drawing, and the labels' Kanji and kana drawn as such. A
// reader without the font draws every such character as the same mark, so
// two labels that differ in one Kanji or one kana would look the same.
class TavkdxfInLibreCad : public Tavkdxf {
protected:
    void SetUp() override {
        std::string out;
        if (run("command -v librecad && command -v xvfb-run && command -v pdftoppm && command -v pdfinfo", out) != 0)
            GTEST_SKIP() << "librecad, xvfb-run or poppler-utils is not installed: LibreCAD's reading is not tested";
    }
    // FILE.dxf printed by LibreCAD to FILE.pdf; the exit status.
    int dxf2pdf(const std::string& stem) {
        return run("cd " + shellQuoted(dir) + " && xvfb-run -a librecad dxf2pdf -o " + stem + ".pdf " + stem +
                       ".dxf 2>&1",
                   output);
    }
    tavik::test::PngImage render(const std::string& stem, int dpi) {
        std::string out;
        EXPECT_EQ(run("cd " + shellQuoted(dir) + " && pdftoppm -r " + std::to_string(dpi) + " -png -singlefile " +
                          stem + ".pdf " + stem + " 2>&1",
                      out),
                  0)
            << out;
        tavik::test::PngImage image;
        EXPECT_TRUE(tavik::test::readPng((dir / (stem + ".png")).string(), image)) << stem;
        return image;
    }
};

TEST_F(TavkdxfInLibreCad, PrintsTheSampleOnItsFramesPaperUncut) {
    std::string log;
    ASSERT_EQ(plotSampleInto(dir, log), 0) << log;
    ASSERT_EQ(tavkdxf("SAMPLE.hpl"), 0) << output;
    ASSERT_EQ(dxf2pdf("SAMPLE"), 0) << output;
    std::string info;
    ASSERT_EQ(run("pdfinfo " + shellQuoted(dir / "SAMPLE.pdf"), info), 0) << info;
    // A1 landscape, 841 x 594 mm: 2383.9 x 1683.8 points.
    double w = 0, h = 0;
    const std::size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info;
    EXPECT_NEAR(w, 841 / 25.4 * 72, 1.5) << info;
    EXPECT_NEAR(h, 594 / 25.4 * 72, 1.5) << info;
    // The drawing spans 45 .. 755 mm of the 841: ink reaches both ends.
    const tavik::test::PngImage page = render("SAMPLE", 10);
    int left = page.width, right = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y)[0] < 200 || page.at(x, y)[1] < 200 || page.at(x, y)[2] < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_LT(left, page.width * 0.08) << left << " of " << page.width;
    EXPECT_GT(right, page.width * 0.87) << right << " of " << page.width;
}

TEST_F(TavkdxfInLibreCad, DrawsTheLabelsKanjiAndKana) {
    // One label of four characters, big, on an A1 frame.
    const auto plot = [&](const std::string& stem, const std::string& label) {
        std::string hpgl = "IN;\r\nIW 0,0,33640,23760;\r\nSP 1;\r\nPA;\r\nPU 1000,1000;\r\nPD 30000,20000;\r\nPU;\r\n"
                           "DI 100.0,0.0;\r\nPA;\r\nPU 2000,10000;\r\nCS0;CA101;DV0;\r\nSS;\r\nES 1.0,2.0;\r\n"
                           "SI 1.0,2.0;\r\n";
        for (std::size_t k = 0; k < label.size(); k += 2) hpgl += "LB" + label.substr(k, 2) + "\x03\r\n";
        writeFile(dir / (stem + ".hpl"), hpgl + "PU;\r\nSP 0;\r\n");
        ASSERT_EQ(tavkdxf(stem + ".hpl"), 0) << output;
        ASSERT_EQ(dxf2pdf(stem), 0) << output;
    };
    plot("base", tavik::sjis("測点かな"));
    plot("kanji", tavik::sjis("計画かな"));
    plot("kana", tavik::sjis("測点カナ"));
    const tavik::test::PngImage base = render("base", 30);
    // Any pixel counts: only the labels differ.
    const tavik::test::RenderTolerance exact{0, 0.0, 0};
    EXPECT_NE(tavik::test::compareRenders(base, render("kanji", 30), exact), "") << "the Kanji are not drawn";
    EXPECT_NE(tavik::test::compareRenders(base, render("kana", 30), exact), "") << "the kana are not drawn";
}

TEST_F(Tavkdxf, FailuresSayWhyAndLeaveNoFile) {
    // (Help and bad arguments: converter_args_test.cpp.)
    EXPECT_EQ(tavkdxf("missing.hpl"), 1);
    EXPECT_EQ(output, "tavkdxf: missing.hpl: no such plot file\n");
    EXPECT_FALSE(fs::exists(dir / "missing.dxf"));

    // The DXF cannot be put in place (a directory has its name): the
    // failure is one line, and nothing is left beside it.
    fs::copy_file(kData / "small.hpl", dir / "plot.hpl");
    fs::create_directory(dir / "plot.dxf");
    EXPECT_EQ(tavkdxf("plot.hpl"), 1);
    EXPECT_EQ(countLinesStartingWith(output, "tavkdxf: "), 1) << output;
    EXPECT_NE(output.find("plot.dxf"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_directory(dir / "plot.dxf"));
    long files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);  // plot.hpl alone
}

// A file the companion cannot write is reported as tavik reports it, in
// Japanese, naming the file the user asked for (not the temporary it
// writes first), with the system's reason in the locale's language; the
// line reaches the terminal in the locale's encoding.
TEST_F(Tavkdxf, FileErrorsAreInJapaneseInTheLocalesEncoding) {
    fs::copy_file(kData / "small.hpl", dir / "plot.hpl");
    const std::string missing = "そのようなファイルやディレクトリはありません";
    struct Case {
        const char* locale;
        std::string line;
    } cases[] = {
        {"ja_JP.UTF-8", "tavkdxf: nodir/x.dxf を作成できません: " + missing + "\n"},
        {"ja_JP.SJIS", tavik::sjis("tavkdxf: nodir/x.dxf を作成できません: " + missing + "\n")},
        {"C.UTF-8", "tavkdxf: nodir/x.dxf を作成できません: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(tavkdxf("-o nodir/x.dxf plot.hpl", c.locale), 1);
        EXPECT_EQ(output, c.line);
    }
}

}  // namespace
