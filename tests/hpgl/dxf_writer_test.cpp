// The drawing read from HP-GL and the DXF made from it.
#include "hpgl/dxf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sjis.h"

namespace tavik {
namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TAVIK_TEST_DATA) + "/outputs/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// small.hpl: frame P1 (430, 200), P2 (10430, 7400); a solid, a dashed
// ("LT-3, 0.5") and a chain ("LT-5, 4.8") line, a quarter arc, a circle, a
// label 漢1字 at 90 degrees with height 0.5 cm, and a label "A,^%%" that
// has no move of its own.
class SmallPlot : public ::testing::Test {
protected:
    void SetUp() override {
        hpgl = readFixture("small.hpl");
        ASSERT_FALSE(hpgl.empty());
        d = readHpglDrawing(hpgl);
    }
    std::string hpgl;
    HpglDrawing d;
};

TEST_F(SmallPlot, StrokesKeepPenStyleAndPatternLength) {
    ASSERT_TRUE(d.haveFrame);
    EXPECT_FLOAT_EQ(d.frame.high.x, 10000);
    EXPECT_FLOAT_EQ(d.frame.high.y, 7200);
    ASSERT_EQ(d.strokes.size(), 3u);
    const HpglStroke& solid = d.strokes[0];
    EXPECT_FLOAT_EQ(solid.from.x, 1000);
    EXPECT_FLOAT_EQ(solid.from.y, 0);
    EXPECT_FLOAT_EQ(solid.to.x, 2000);
    EXPECT_EQ(solid.pen, 2);
    EXPECT_EQ(solid.style, HpglLineStyle::Solid);
    // Pattern lengths are per cent of the frame diagonal, 12322.34 units.
    EXPECT_EQ(d.strokes[1].pen, 3);
    EXPECT_EQ(d.strokes[1].style, HpglLineStyle::Dashed);
    EXPECT_NEAR(d.strokes[1].patternLength, 61.612, 0.001);
    EXPECT_EQ(d.strokes[2].pen, 1);
    EXPECT_EQ(d.strokes[2].style, HpglLineStyle::Chain);
    EXPECT_NEAR(d.strokes[2].patternLength, 591.472, 0.001);
}

TEST_F(SmallPlot, ArcAndCircle) {
    ASSERT_EQ(d.arcs.size(), 2u);
    const HpglArc& arc = d.arcs[0];
    EXPECT_FALSE(arc.circle);
    EXPECT_FLOAT_EQ(arc.centre.x, 4000);
    EXPECT_FLOAT_EQ(arc.centre.y, 3000);
    EXPECT_DOUBLE_EQ(arc.radius, 1000);
    EXPECT_DOUBLE_EQ(arc.startDegrees, 270);  // from (4000, 2000), straight below the centre
    EXPECT_DOUBLE_EQ(arc.sweepDegrees, 90);
    EXPECT_EQ(arc.style, HpglLineStyle::Solid);
    const HpglArc& circle = d.arcs[1];
    EXPECT_TRUE(circle.circle);
    EXPECT_FLOAT_EQ(circle.centre.x, 6000);
    EXPECT_FLOAT_EQ(circle.centre.y, 4000);
    EXPECT_DOUBLE_EQ(circle.radius, 400);
}

TEST_F(SmallPlot, LabelsSitWhereThePlotterWritesThem) {
    ASSERT_EQ(d.labels.size(), 2u);
    const HpglLabel& kanji = d.labels[0];
    EXPECT_EQ(kanji.text, sjis(u8"漢1字"));  // "4A", "1", ";z"
    EXPECT_FLOAT_EQ(kanji.position.x, 8025);
    EXPECT_FLOAT_EQ(kanji.position.y, 1025);
    EXPECT_NEAR(kanji.angleDegrees, 90, 1e-9);
    // The height of a Kanji label is its last "SI" width: 0.5 cm.
    EXPECT_DOUBLE_EQ(kanji.height, 200);
    EXPECT_DOUBLE_EQ(kanji.length, 750);  // 1.5 + 0.75 + 1.5 heights
    EXPECT_EQ(kanji.pen, 4);
    // The second label has no move: it starts where the first one ended.
    const HpglLabel& plain = d.labels[1];
    EXPECT_EQ(plain.text, "A,^%%");
    EXPECT_FLOAT_EQ(plain.position.x, 8025);
    EXPECT_FLOAT_EQ(plain.position.y, 1775);
    EXPECT_NEAR(plain.angleDegrees, 0, 1e-9);
    EXPECT_DOUBLE_EQ(plain.height, 100);
    EXPECT_DOUBLE_EQ(plain.length, 350);  // "," takes half a height
    // Everything drawn: the second label reaches x 8375, the circle y 4400.
    EXPECT_FLOAT_EQ(d.extents.low.x, 0);
    EXPECT_FLOAT_EQ(d.extents.low.y, 0);
    EXPECT_FLOAT_EQ(d.extents.high.x, 8375);
    EXPECT_FLOAT_EQ(d.extents.high.y, 4400);
}

TEST_F(SmallPlot, DxfEntitiesInMillimetres) {
    DxfFile f = buildDxf(d.plot);
    EXPECT_EQ(f.lines, 3);
    EXPECT_EQ(f.arcs, 1);
    EXPECT_EQ(f.circles, 1);
    EXPECT_EQ(f.texts, 2);
    const std::string& x = f.bytes;
    EXPECT_EQ(x.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n"
                      "  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_932\r\n",
                      0),
              0u);
    EXPECT_EQ(x.substr(x.size() - 10), "  0\r\nEOF\r\n");
    EXPECT_NE(x.find("  9\r\n$EXTMAX\r\n 10\r\n209.375\r\n 20\r\n110.0\r\n 30\r\n0.0\r\n"), std::string::npos);
    EXPECT_NE(x.find("  9\r\n$LIMMAX\r\n 10\r\n250.0\r\n 20\r\n180.0\r\n"), std::string::npos);
    // The frame's paper, for a reader that prints on it (LibreCAD takes its
    // page from these).
    EXPECT_NE(x.find("  9\r\n$PLIMMIN\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n"
                     "  9\r\n$PLIMMAX\r\n 10\r\n250.0\r\n 20\r\n180.0\r\n"),
              std::string::npos);
    // The labels' style is named after a font with Kanji that LibreCAD has,
    // its font file the one of the Japanese CAD programs.
    EXPECT_NE(x.find("  9\r\n$TEXTSTYLE\r\n  7\r\nkst32b\r\n"), std::string::npos);
    EXPECT_NE(x.find("  2\r\nkst32b\r\n 70\r\n0\r\n 40\r\n0.0\r\n 41\r\n1.0\r\n 50\r\n0.0\r\n 71\r\n0\r\n"
                     " 42\r\n2.5\r\n  3\r\nmsgothic.ttc\r\n"),
              std::string::npos);
    // One layer per pen, coloured with its number.
    for (const char* layer : {"  2\r\nPEN1\r\n 70\r\n0\r\n 62\r\n1\r\n", "  2\r\nPEN2\r\n 70\r\n0\r\n 62\r\n2\r\n",
                              "  2\r\nPEN3\r\n 70\r\n0\r\n 62\r\n3\r\n", "  2\r\nPEN4\r\n 70\r\n0\r\n 62\r\n4\r\n"})
        EXPECT_NE(x.find(layer), std::string::npos) << layer;
    EXPECT_EQ(x.find("PEN5"), std::string::npos);
    // Handles differ; what follows the owner does not.
    const char* entities[] = {
        "330\r\n6\r\n100\r\nAcDbEntity\r\n  8\r\nPEN2\r\n100\r\nAcDbLine\r\n"
        " 10\r\n25.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n 11\r\n50.0\r\n 21\r\n0.0\r\n 31\r\n0.0\r\n",
        "  8\r\nPEN3\r\n  6\r\nDASHED\r\n 48\r\n1.5403\r\n100\r\nAcDbLine\r\n"
        " 10\r\n0.0\r\n 20\r\n25.0\r\n 30\r\n0.0\r\n 11\r\n0.0\r\n 21\r\n50.0\r\n",
        "  8\r\nPEN1\r\n  6\r\nDASHDOT\r\n 48\r\n14.7868\r\n100\r\nAcDbLine\r\n 10\r\n50.0\r\n 20\r\n25.0\r\n",
        "  0\r\nARC\r\n",
        "  8\r\nPEN1\r\n100\r\nAcDbCircle\r\n 10\r\n100.0\r\n 20\r\n75.0\r\n 30\r\n0.0\r\n 40\r\n25.0\r\n"
        "100\r\nAcDbArc\r\n 50\r\n270.0\r\n 51\r\n0.0\r\n",
        "  0\r\nCIRCLE\r\n",
        "  8\r\nPEN1\r\n100\r\nAcDbCircle\r\n 10\r\n150.0\r\n 20\r\n100.0\r\n 30\r\n0.0\r\n 40\r\n10.0\r\n  0\r\n",
    };
    for (const char* e : entities) EXPECT_NE(x.find(e), std::string::npos) << e;
    // Texts: the Kanji as Shift-JIS bytes; "^" and "%%" escaped so that a
    // DXF reader does not take them as codes.
    EXPECT_NE(x.find("  8\r\nPEN4\r\n100\r\nAcDbText\r\n 10\r\n200.625\r\n 20\r\n25.625\r\n 30\r\n0.0\r\n"
                     " 40\r\n5.0\r\n  1\r\n\x8a\xbf"
                     "1\x8e\x9a\r\n 50\r\n90.0\r\n  7\r\nkst32b\r\n100\r\nAcDbText\r\n"),
              std::string::npos);
    EXPECT_NE(x.find(" 10\r\n200.625\r\n 20\r\n44.375\r\n 30\r\n0.0\r\n 40\r\n2.5\r\n  1\r\nA,^ %%%%%%\r\n 50\r\n0.0\r\n"),
              std::string::npos);
}

TEST(DxfWriter, EveryHandleIsDefinedOnceAndTheSeedIsAboveThem) {
    std::string x = buildDxf(readFixture("small.hpl")).bytes;
    std::vector<unsigned long> handles;
    unsigned long seed = 0;
    std::istringstream in(x);
    std::string code, value;
    bool nextIsSeed = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        if (code == "  9\r") nextIsSeed = value == "$HANDSEED";
        else if (nextIsSeed && code == "  5\r") seed = std::stoul(value, nullptr, 16), nextIsSeed = false;
        else if (code == "  5\r" || code == "105\r") handles.push_back(std::stoul(value, nullptr, 16));
    }
    ASSERT_GT(handles.size(), 20u);
    std::vector<unsigned long> sorted = handles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a handle is used twice";
    EXPECT_GT(seed, sorted.back());
}

TEST(DxfWriter, LabelTextsAreValidShiftJisWithoutControlCharacters) {
    // Labels with a tab, an unassigned double-byte code (0x85 0x40) and a
    // byte that is no character (0xFD): the tab becomes a blank, the bad
    // characters "?".
    std::string hpgl = "IW 0,0,4000,4000;\r\nDI 100,0;\r\nPA;\r\nPU 100,100;\r\nSS;\r\nSI 0.125,0.25;\r\n"
                       "LBa\tb\x03\r\nLB\x85\x40\x03\r\nLB\xfd\x03\r\nPU;\r\n";
    HpglDrawing d = readHpglDrawing(hpgl);
    ASSERT_EQ(d.labels.size(), 1u);
    std::string x = buildDxf(d.plot).bytes;
    EXPECT_NE(x.find("  1\r\na b??\r\n"), std::string::npos);
}

TEST(DxfWriter, WithoutAFrameThePatternIsMeasuredOnTheDrawing) {
    // No "IW": the pattern of "LT-3;" (no length: 4 %) is taken from the
    // diagonal of what is drawn, 3000 x 4000 units.
    std::string hpgl = "SP 2;\r\nLT-3;\r\nPA;\r\nPU 0,0;\r\nPD 3000,4000;\r\nPU;\r\n";
    HpglDrawing d = readHpglDrawing(hpgl);
    EXPECT_FALSE(d.haveFrame);
    ASSERT_EQ(d.strokes.size(), 1u);
    EXPECT_DOUBLE_EQ(d.strokes[0].patternLength, 200);
    EXPECT_EQ(d.strokes[0].style, HpglLineStyle::Dashed);
}

TEST(DxfWriter, ArcsTurningClockwiseAndFullCircles) {
    // From (1000, 0) about (0, 0): -90 degrees is the arc from 270 to 360;
    // 360 degrees is a circle; a sweep of 0 draws nothing.
    std::string hpgl = "PA;\r\nPU 1000,0;\r\nPD;\r\nAA 0,0,-90;\r\nPA;\r\nPU 1000,0;\r\nAA 0,0,360;\r\n"
                       "PA;\r\nPU 1000,0;\r\nAA 0,0,0;\r\n";
    HpglDrawing d = readHpglDrawing(hpgl);
    ASSERT_EQ(d.arcs.size(), 2u);
    EXPECT_FALSE(d.arcs[0].circle);
    EXPECT_DOUBLE_EQ(d.arcs[0].startDegrees, 270);
    EXPECT_DOUBLE_EQ(d.arcs[0].sweepDegrees, 90);
    EXPECT_TRUE(d.arcs[1].circle);
    EXPECT_DOUBLE_EQ(d.arcs[1].radius, 1000);
}

TEST(DxfWriter, LineStylesAndCellWidths) {
    struct Case {
        float lineType;
        HpglLineStyle style;
    } cases[] = {{1, HpglLineStyle::Solid},  {-3, HpglLineStyle::Dashed}, {3, HpglLineStyle::Dashed},
                 {2, HpglLineStyle::Dashed}, {-5, HpglLineStyle::Chain},  {4, HpglLineStyle::Chain},
                 {6, HpglLineStyle::Chain},  {7, HpglLineStyle::Dashed}};
    for (const Case& c : cases) EXPECT_EQ(lineStyleOf(c.lineType), c.style) << c.lineType;
    std::string text = sjis(u8"a.漢,");
    EXPECT_DOUBLE_EQ(labelCellWidth(text, 0), 0.75);
    EXPECT_DOUBLE_EQ(labelCellWidth(text, 1), 0.5);
    EXPECT_DOUBLE_EQ(labelCellWidth(text, 2), 1.5);
    EXPECT_DOUBLE_EQ(labelCellWidth(text, 4), 0.5);
}

TEST(DxfWriter, ThePenIsKeptWithinTheColours) {
    std::string hpgl = "SP 300;\r\nPA;\r\nPU 0,0;\r\nPD 10,0;\r\nSP -2;\r\nPD 20,0;\r\nPU;\r\n";
    HpglDrawing d = readHpglDrawing(hpgl);
    ASSERT_EQ(d.strokes.size(), 2u);
    EXPECT_EQ(d.strokes[0].pen, 255);
    EXPECT_EQ(d.strokes[1].pen, 1);
    EXPECT_EQ(d.clampedPens, 2);
}

// A pattern length beyond the real field (a label 10 km high makes the
// drawing's diagonal, and the line type asks for 10^9 % of it): the value is
// written in the general number form, still a number for a CAD program,
// never as the field's "%" overflow.
TEST(DxfWriter, ARealBeyondItsFieldIsStillANumber) {
    std::string hpgl =
        "SS;\r\nSI 1000000000,1000000000;\r\nPA;\r\nPU 0,0;\r\nLBA\x03\r\nPU;\r\nLT-3,1000000000;\r\n"
        "PU 0,0;\r\nPD 100,0;\r\nPU;\r\n";
    HpglDrawing d = readHpglDrawing(hpgl);
    ASSERT_EQ(d.strokes.size(), 1u);
    const double expected = d.strokes[0].patternLength / 40;
    ASSERT_GT(expected, 1e15);  // beyond "###############.####"
    std::string x = buildDxf(d.plot).bytes;
    EXPECT_EQ(x.find('%'), std::string::npos);
    std::size_t at = x.find("\r\n 48\r\n");
    ASSERT_NE(at, std::string::npos);
    std::string value = x.substr(at + 7, x.find("\r\n", at + 7) - at - 7);
    EXPECT_NE(value.find("E+"), std::string::npos) << value;
    EXPECT_NEAR(std::stod(value) / expected, 1.0, 1e-6) << value;
}

}  // namespace
}  // namespace tavik
