#include "drawing/profile_line.h"

#include <gtest/gtest.h>

#include "drawing_test_support.h"

namespace tavik {
namespace {

using namespace test;

// Stage origin X = 0, datum line at y = 0 (datum level 10 m), 1 m = 1 cm
// both ways, startOffset 1: a station at distance d (from the first) and
// height h is drawn at (1 + d, h - 10), i.e. plotter (400 (1 + d), 400 (h - 10)).
ProfileProject profileProject() {
    ProfileProject p = baseProject();
    p.startOffset() = 1;
    return p;
}

TEST(ProfilePass, JoinsPlainStationsSkipsStructuresBreaksAtMissingAndRestartsChains) {
    ProfileProject p = profileProject();
    p.penCountPairs(1) = 23;  // pen 3, dashed line type 2
    setStation(p, 1, "1", 100, 11);
    setStation(p, 2, "INR", 102, 11);  // structure between two plain stations
    setValue(p, 6, 2, 2);              // structure height 2 m
    setStation(p, 3, "2", 104, 12);
    setStation(p, 4, "3", 106, -99);  // missing height: the line breaks
    setStation(p, 5, "4", 108, 13);
    setStation(p, 6, "A5", 100, 12);  // chain restart: relative distance 0, marker A
    setStation(p, 7, "6", 101, 12.5f);
    TestRun r(p);
    drawProfileAndStructures(*r, 0, 0);

    const std::string dashed = "LT-3,  0.440;";
    std::string expected = sp(3) +
                           // station 2: the right half circle on (3,1)-(3,3), its pen 0 made 2
                           sp(2) + arc(dashed, 1200, 400, 1200, 800) + arc(dashed, 1600, 800, 1200, 800) +
                           // station 3 joins station 1
                           sp(3) + styledLine(dashed, 400, 400, 2000, 800) +
                           // station 5 starts a new part; station 6 restarts the chain 1 cm
                           // right of station 5 (x = 9 + 1), station 7 continues from there
                           sp(3) + styledLine(dashed, 4000, 800, 4400, 1000);
    EXPECT_EQ(records(r.out.records), records(expected));
    EXPECT_EQ(r.project.numericValues(r.project.itemRow(8), 2), 2);
}

TEST(ProfilePass, StructureSymbolsOfEachKind) {
    struct Case {
        const char* code;
        float mode;
        std::string symbol;  // records after the pen select
    } cases[] = {
        {"INL", 0, arc("LT;", 1200, 1200, 1200, 800) + arc("LT;", 800, 800, 1200, 800)},
        {"KAN", 3, arc("LT;", 1200, 400, 800, 800) + arc("LT;", 1200, 1200, 1600, 800)},
        {"BOX", 3, pa(800, 400) + pd(800, 1200) + pd(1600, 1200) + pd(1600, 400) + pd(800, 400)},
        {"xINOx", 3, rec("CT0;") + pa(800, 800) + rec("CI  400 ;")},
        {"INR", 3, ""},  // half circles only up to commandMode 2
    };
    for (const Case& c : cases) {
        ProfileProject p = profileProject();
        p.commandMode() = c.mode;
        p.penCountPairs(1) = 3;
        setStation(p, 1, "1", 100, 11);
        setStation(p, 2, c.code, 102, 11);  // x = 3, base y 1
        setValue(p, 6, 2, 2);               // height 2 m: top y 3
        setValue(p, 7, 2, 2);               // width 2 m: 2 cm
        setValue(p, 8, 2, 12);              // pen 12: capped at 8 and kept
        TestRun r(p);
        drawProfileAndStructures(*r, 0, 0);
        std::string pen = c.symbol.empty() ? "" : sp(8);
        EXPECT_EQ(records(r.out.records), records(sp(3) + pen + c.symbol)) << c.code;
        EXPECT_EQ(r.project.numericValues(r.project.itemRow(8), 2), c.symbol.empty() ? 12 : 8) << c.code;
    }
}

TEST(ProfilePass, ZeroPenCodeDrawsSegmentsWithPenZeroAndSinglePenModeKeepsStructurePens) {
    ProfileProject p = profileProject();
    p.boldPen() = 0;  // single pen: every select is "SP 1;"
    setStation(p, 1, "1", 100, 11);
    setStation(p, 2, "BOX", 101, 11);
    setStation(p, 3, "s2", 102, 11);  // station marker: skipped like a structure
    setStation(p, 4, "2", 103, 11);
    TestRun r(p);
    drawProfileAndStructures(*r, 0, 0);
    EXPECT_EQ(records(r.out.records),
              records(sp(1) + sp(1) + pa(800, 400) + pd(800, 400) + pd(800, 400) + pd(800, 400) + pd(800, 400) +
                      sp(1) + line(400, 400, 1600, 400)));
    EXPECT_EQ(r.project.numericValues(r.project.itemRow(8), 2), 0);

    p.boldPen() = 1;
    TestRun multi(p);
    drawProfileAndStructures(*multi, 0, 0);
    EXPECT_EQ(records(multi.out.records).front(), "SP 1;");  // code 0: pen 1 first
    EXPECT_NE(multi.out.records.find(sp(0) + line(400, 400, 1600, 400)), std::string::npos);
}

TEST(ProfilePass, CommandModeAboveThreeOnlySelectsThePen) {
    ProfileProject p = profileProject();
    p.commandMode() = 4;
    p.penCountPairs(1) = 5;
    setStation(p, 1, "1", 100, 11);
    setStation(p, 2, "2", 101, 11);
    TestRun r(p);
    drawProfileAndStructures(*r, 0, 0);
    EXPECT_EQ(r.out.records, sp(5));
}

TEST(GroundPass, EachLineAPolylineInItsPenAndLineTypeZeroCodeSkipped) {
    ProfileProject p = profileProject();
    setStation(p, 1, "1", 100, 11);
    p.groundLineCount() = 2;
    p.penCountPairs(3) = 0;  // ground line 1: not drawn
    p.penCountPairs(4) = 2;
    p.groundDistance(1, 1) = 100;
    p.groundDistance(1, 2) = 110;
    p.penCountPairs(5) = -12;  // ground line 2: pen 2, chain line type -1
    p.penCountPairs(6) = 3;
    const float points[3][2] = {{100, 10}, {102, 11}, {105, 10.5f}};
    for (int j = 1; j <= 3; ++j) {
        p.groundDistance(2, j) = points[j - 1][0];
        p.groundHeight(2, j) = points[j - 1][1];
    }
    TestRun r(p);
    r.run->layout.chainOffset = 7;  // ground lines take no chain offset
    drawGroundLines(*r, 0, 0);
    const std::string chain = "LT-5,    4.900;";
    EXPECT_EQ(records(r.out.records),
              records(sp(2) + styledLine(chain, 400, 0, 1200, 400) + styledLine(chain, 1200, 400, 2400, 200)));
}

}  // namespace
}  // namespace tavik
