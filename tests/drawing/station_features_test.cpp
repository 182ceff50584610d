#include "drawing/station_features.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "drawing/station_columns.h"
#include "drawing_test_support.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

using namespace test;

// Item 3: manhole number, item 9: manhole depth, item 2: prefix text.
ProfileProject manholeProject() {
    ProfileProject p = baseProject();
    p.startOffset() = 1;
    p.manholeNumberItem() = 3;
    p.manholeDepthItem() = 9;
    p.bandInterval() = 0.5f;
    p.leaderHeight() = 4;
    setStation(p, 1, "No.1", 100, 11);
    setValue(p, 3, 1, 12);
    setValue(p, 9, 1, 2.35f);
    return p;
}

TEST(ManholeLabelText, NumberPrefixFillerAndDepth) {
    struct Case {
        const char* what;
        float numberItem, depthItem, number, depth, fh1, fh2, height;
        const char8_t* text;
    } cases[] = {
        {"plain", 3, 9, 12, 2.35f, 0, 0, 11, u8"　 12号マンホ－ル H=2.35 m"},
        {"prefix item 2, number item 3", 203, 9, 12.5f, 2.35f, 0, 0, 11, u8"　A- 12.5号マンホ－ル H=2.35 m"},
        {"negative number", 3, 9, -1, 2.35f, 0, 0, 11, u8"　 　　　　　　 H=2.35 m"},
        {"depth 0: deeper of the plan heights", 3, 9, 12, 0, 1.2f, 1.5f, 3, u8"　 12号マンホ－ル H=1.80 m"},
        {"no depth item: from the plan", 3, 0, 12, 7, 1.2f, 1.5f, 3, u8"　 12号マンホ－ル H=1.80 m"},
        {"missing FH1 counts 0", 3, 9, 12, 0, -99, 1.5f, 3, u8"　 12号マンホ－ル H=1.50 m"},
    };
    for (const Case& c : cases) {
        ProfileProject p = manholeProject();
        p.manholeNumberItem() = c.numberItem;
        p.manholeDepthItem() = c.depthItem;
        p.textValues(p.itemRow(2), 1) = "A-";
        setValue(p, 3, 1, c.number);
        setValue(p, 9, 1, c.depth);
        setValue(p, 5, 1, c.height);
        p.planItems(1, 1) = 6;
        p.planItems(2, 1) = 7;
        setValue(p, 6, 1, c.fh1);
        setValue(p, 7, 1, c.fh2);
        TestRun r(p);
        EXPECT_EQ(toUtf8(manholeLabelText(*r, 1)), toUtf8(sjis(c.text))) << c.what;
    }
}

TEST(ManholeLabel, LeaderUnderlineAndSlantedText) {
    TestRun r(manholeProject());
    r.t.charSize = 0.5f;  // the label resets it to 400 / 1600
    drawManholeLabel(*r, 1, 1, 0);
    // 26 bytes: the underline is 26 / 6 long at 30 degrees from (1, 4).
    std::string expected = sp(1) + line(400, 600, 400, 1600) + sp(1) + line(400, 1600, 1901, 2467) + sp(7) +
                           label(direction("   86.6", "   50.0"), 409, 1634, 0.25f,
                                 sjis(u8"　 12号マンホ－ル H=2.35 m"));
    EXPECT_EQ(records(r.out.records), records(expected));
}

// Arrowhead records at a tip, barbs 80 plotter units long (0.2 cm at 400
// units per cm) pointing back to the left (-1) or on to the right (+1).
std::string arrowhead(long x, long y, int sign) {
    if (sign < 0) return pa(x, y) + pd(x - 79, y - 14) + pu(x - 79, y + 14) + pd(x, y) + pd(x - 100, y);
    return pa(x, y) + pd(x + 79, y + 14) + pu(x + 79, y - 14) + pd(x, y) + pd(x + 100, y);
}

ProfileProject distanceProject() {
    ProfileProject p = baseProject();
    p.startOffset() = 1;
    p.bandInterval() = 0.5f;
    p.sectionDistanceText() = 3;
    p.sectionDistanceItem() = 3;
    setStation(p, 1, "No.1", 100, 11);
    setStation(p, 2, "No.2", 120, 11);
    setValue(p, 3, 2, 20);
    p.textValues(p.itemRow(2), 2) = "P-1";
    return p;
}

TEST(SingleDistance, TickDimensionInMillimetresAndPipeNumber) {
    ProfileProject p = distanceProject();
    p.pipeNumberItem() = 0.4f;
    TestRun r(p);
    StationPass pass{1, 1};
    drawSingleDistance(*r, pass, 2, 21, 0);
    std::string expected = sp(1) + line(8400, -200, 8400, -1200) +
                           // centred text: the dimension line, arrowheads inside pointing outwards
                           line(400, -1200, 8400, -1200) + arrowhead(8400, -1200, -1) + arrowhead(400, -1200, +1) +
                           sp(7) + label(kRightward, 4175, -1175, 0.25f, "20,000") +
                           sp(7) + label(kRightward, 4288, -1015, 0.25f, "P-1");
    EXPECT_EQ(records(r.out.records), records(expected));
}

TEST(SingleDistance, NoPreviousPointGivesTheTickOnlyAndMissingValueNothing) {
    ProfileProject p = distanceProject();
    {
        TestRun r(p);
        drawSingleDistance(*r, StationPass{}, 2, 21, 0);
        EXPECT_EQ(records(r.out.records), records(sp(1) + line(8400, -200, 8400, -1200)));
    }
    setValue(p, 3, 2, -99);
    TestRun r(p);
    drawSingleDistance(*r, StationPass{1, 1}, 2, 21, 0);
    EXPECT_EQ(r.out.records, "");
}

// The distance is used as stored: the dimension line runs the real section
// length back from the station and its text is that length in millimetres.
TEST(SingleDistance, FractionalDistanceIsDrawnAndLabelledAsStored) {
    struct Case {
        float distance;
        long x1;  // plotter x of the line's start: (21 - distance) cm x 400
        const char* text;
    } cases[] = {
        {13.83f, 2868, "13,830"},
        {12.5f, 3400, "12,500"},
        {0.5f, 8200, "500"},
    };
    for (const Case& c : cases) {
        ProfileProject p = distanceProject();
        setValue(p, 3, 2, c.distance);
        TestRun r(p);
        drawSingleDistance(*r, StationPass{1, 1}, 2, 21, 0);
        std::vector<std::string> got = records(r.out.records);
        std::vector<std::string> dimensionLine = records(line(c.x1, -1200, 8400, -1200));
        EXPECT_NE(std::search(got.begin(), got.end(), dimensionLine.begin(), dimensionLine.end()), got.end())
            << c.distance;
        EXPECT_NE(r.out.records.find(labelText(0.25f, c.text)), std::string::npos) << c.distance;
        EXPECT_EQ(r.out.records.find("14,000"), std::string::npos) << c.distance;
    }
}

// Plan 1: FH1 item 6 (its kind 12: pen 2, dashed 1), FH2 item 7, diameter
// item 8, wall item 9. Plan 2: FH1 is a text item (kind 0), never drawn.
// Plan 3: FH1 = FH2 = item 3 (kind 3), diameter item 8, no wall item.
ProfileProject planProject() {
    ProfileProject p = baseProject();
    p.startOffset() = 1;
    p.planCount() = 3;
    p.planItems(1, 1) = 6;
    p.planItems(2, 1) = 7;
    p.planItems(3, 1) = 8;
    p.planItems(4, 1) = 9;
    p.itemKind(6) = 12;
    p.planItems(1, 2) = 2;
    p.planItems(2, 2) = 2;
    p.planItems(1, 3) = 3;
    p.planItems(2, 3) = 3;
    p.planItems(3, 3) = 8;
    p.itemKind(3) = 3;
    setStation(p, 1, "No.1", 100, 11);
    setStation(p, 2, "INO", 110, 11);  // a structure record between them
    setStation(p, 3, "No.3", 120, 11);
    setValue(p, 7, 1, 10.5f);
    setValue(p, 3, 1, 10.2f);
    for (int item : {6, 7, 3}) setValue(p, item, 2, -99);
    setValue(p, 6, 3, 10.3f);
    setValue(p, 8, 3, 0.3f);
    setValue(p, 9, 3, 0.05f);
    setValue(p, 3, 3, 10.1f);
    return p;
}

TEST(PlanLines, InvertWallsAndCrownFromThePreviousNonStructureStation) {
    TestRun r(planProject());
    r.run->layout.stationLinesOff = 1;
    drawStationColumns(*r, 0, 0);
    const std::string dashed = "LT-3,  0.420;";
    std::string expected = sp(1) + sp(1) +  // station 1: column pens, no lines
                           sp(1) + sp(1) +  // station 3
                           // plan 1 from (1, 0.5) to (21, 0.3); diameter 0.3, wall 0.05
                           sp(2) + styledLine(dashed, 8400, 120, 400, 200) + styledLine(dashed, 400, 180, 8400, 100) +
                           styledLine(dashed, 8400, 260, 400, 340) + styledLine(dashed, 400, 320, 8400, 240) +
                           // plan 3: invert and crown only
                           sp(3) + line(8400, 40, 400, 80) + line(400, 200, 8400, 160);
    EXPECT_EQ(records(r.out.records), records(expected));
}

// A missing (-99) wall thickness draws the plan as one without a wall item,
// a missing diameter as one without a diameter item: never lines 99 m away.
TEST(PlanLines, AMissingDiameterOrWallThicknessIsLeftOutNotDrawnAsAValue) {
    const std::string dashed = "LT-3,  0.420;";
    const std::string invert = styledLine(dashed, 8400, 120, 400, 200), crown = styledLine(dashed, 400, 320, 8400, 240);
    const struct {
        int missingItem;
        std::string plan1;
    } cases[] = {{9, invert + crown}, {8, invert}};
    for (const auto& c : cases) {
        ProfileProject p = planProject();
        p.planCount() = 1;
        setValue(p, c.missingItem, 3, -99);
        TestRun r(p);
        r.run->layout.stationLinesOff = 1;
        drawStationColumns(*r, 0, 0);
        EXPECT_EQ(records(r.out.records), records(sp(1) + sp(1) + sp(1) + sp(1) + sp(2) + c.plan1)) << c.missingItem;
    }
}

TEST(PlanLines, BlankStationContinuesThePlansAndAnSStationGetsOnlyItsDistance) {
    ProfileProject p = planProject();
    p.planCount() = 1;
    p.planItems(1, 1) = 3;  // plan 1 as plan 3 above, no diameter
    p.planItems(2, 1) = 3;
    p.planItems(3, 1) = 0;
    p.planItems(4, 1) = 0;
    p.manholeNumberItem() = 0;
    p.sectionDistanceText() = 3;
    p.sectionDistanceItem() = 9;
    p.bandInterval() = 0.5f;
    setStation(p, 2, "  ", 110, 11);
    setStation(p, 3, "Pass", 120, 11);
    setValue(p, 3, 2, 10.4f);
    setValue(p, 9, 1, -99);
    setValue(p, 9, 2, 5);
    setValue(p, 9, 3, 10);
    TestRun r(p);
    r.run->layout.stationLinesOff = 1;
    drawStationColumns(*r, 0, 0);
    std::string expected = sp(1) + sp(1) +                          // station 1
                           sp(3) + line(4400, 160, 400, 80) +        // station 2: the plan line only
                           sp(1) + line(8400, -200, 8400, -1200) +  // station 3: tick and dimension
                           line(4400, -1200, 8400, -1200) + arrowhead(8400, -1200, -1) +
                           arrowhead(4400, -1200, +1) + sp(7) + label(kRightward, 6175, -1175, 0.25f, "10,000") +
                           sp(3) + line(8400, 40, 4400, 160);
    EXPECT_EQ(records(r.out.records), records(expected));
}

}  // namespace
}  // namespace tavik
