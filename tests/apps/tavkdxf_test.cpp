// The tavkdxf command, run as a program; its DXF read back by ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "apps/e2e_support.h"
#include "platform/sjis.h"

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
    EXPECT_TRUE(hasLine(e, "TEXT PEN1 340.500 294.500 5.000 0.000 TAVIK ○○処理分区　汚水管渠縦断図"));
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
    EXPECT_TRUE(hasLine(e, "TEXT PEN4 200.625 25.625 5.000 90.000 TAVIK 漢1字")) << e;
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
