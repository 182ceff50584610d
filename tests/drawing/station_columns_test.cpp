#include "drawing/station_columns.h"

#include <gtest/gtest.h>

#include "drawing_test_support.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

using namespace test;

TEST(StationKinds, FirstMatchWinsAndMarkersMatchWholeCharacters) {
    struct Case {
        std::string code;
        StationKind kind;
    } cases[] = {
        {"INR", StationKind::Structure},      {"xBOXs2", StationKind::Structure},
        {"KAN", StationKind::Structure},      {"s2", StationKind::StationLine},
        {"No.3S2", StationKind::StationLine}, {"S1s2", StationKind::StationLine},
        {"S1", StationKind::ManholeLabel},    {"Pass", StationKind::SingleDistance},
        {"s", StationKind::SingleDistance},   {"   ", StationKind::PlanOnly},
        {"", StationKind::PlanOnly},          {"No.5", StationKind::Named},
        {"P3", StationKind::Named},
        // The second bytes of these katakana are "s" (0x73) and "S" (0x53):
        // a Japanese name is still a named station.
        {sjis(u8"ピ"), StationKind::Named},   {sjis(u8"ゴ1"), StationKind::Named},
        {sjis(u8"ピs"), StationKind::SingleDistance},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyStation(c.code), c.kind) << toUtf8(c.code);
}

// Two bands under the datum line y = 0: band 2 from -2 to -0.5, band 1 from
// -3.5 to -2.5; items 1 (text) in band 1, 3 (format 62) and 6 in band 2.
ProfileProject columnProject() {
    ProfileProject p = baseProject();
    p.startOffset() = 1;
    p.bandCount() = 2;
    p.bandGeometry(1, 1) = 1;
    p.bandGeometry(2, 1) = 0.5f;
    p.bandGeometry(1, 2) = 1.5f;
    p.bandGeometry(2, 2) = 0.5f;
    p.bandStyle(1, 1) = 4;  // number pen and size of band 1
    p.bandStyle(2, 1) = 100;
    p.bandStyle(1, 2) = 5;
    p.bandStyle(2, 2) = 200;
    p.itemPlacement(1) = 1;  // item 1: band 1, anchor 1
    p.itemPlacement(2) = 1;
    p.itemPlacement(5) = 2;  // item 3: band 2, anchor 5
    p.itemPlacement(6) = 5;
    p.itemFormatCode(3) = 62;
    p.itemPlacement(11) = 2;  // item 6: band 2, anchor 1
    p.itemPlacement(12) = 1;
    setStation(p, 1, "No.1  ", 100, 11);
    setValue(p, 3, 1, 12.5f);
    setValue(p, 6, 1, -99);  // missing: not written
    return p;
}

TEST(StationColumns, BandTextsCrossLinesAndStationLineOfANamedStation) {
    TestRun r(columnProject());
    drawStationColumns(*r, 0, 0);
    std::string expected = sp(4) + label(kUpward, 375, -1375, 0.25f, "No.1") +
                           // 12.5 with grouping, integer width 3, two decimals; centred at size 200
                           sp(5) + label(kUpward, 500, -1250, 0.5f, " 12.50") + sp(1) +
                           line(400, -800, 400, -1000) +  // cross line in the gap above band 1
                           sp(1) + line(400, 0, 400, 400);  // station line up to the profile
    EXPECT_EQ(records(r.out.records), records(expected));
}

TEST(StationColumns, TextItemIsWrittenWhateverTheNumericRowOfTheSameNumberHolds) {
    ProfileProject p = columnProject();
    ASSERT_EQ(p.itemRow(1), p.itemRow(3));  // text row 1 and numeric row 1
    setValue(p, 3, 1, -99);
    TestRun r(p);
    drawStationColumns(*r, 0, 0);
    EXPECT_NE(r.out.records.find(sp(4) + label(kUpward, 375, -1375, 0.25f, "No.1")), std::string::npos);
    EXPECT_EQ(r.out.records.find("LB2"), std::string::npos);  // item 3 (12.50) is missing: not written
}

TEST(StationColumns, ZeroNumberPenWritesNothingInItsBand) {
    ProfileProject p = columnProject();
    p.bandStyle(1, 2) = 0;
    TestRun r(p);
    drawStationColumns(*r, 0, 0);
    EXPECT_EQ(records(r.out.records),
              records(sp(4) + label(kUpward, 375, -1375, 0.25f, "No.1") + sp(1) + line(400, -800, 400, -1000) +
                      sp(1) + line(400, 0, 400, 400)));
}

TEST(StationColumns, CommandModeFourAndStationLinesOff) {
    ProfileProject p = columnProject();
    p.itemPlacement(1) = 0;  // no band texts
    p.itemPlacement(5) = 0;
    p.itemPlacement(11) = 0;
    setStation(p, 2, "s2", 102, 12);  // x = 3
    {
        p.commandMode() = 4;
        TestRun r(p);
        drawStationColumns(*r, 0, 0);
        // The named station: no cross line, no station line; the s2 station keeps its line.
        EXPECT_EQ(records(r.out.records), records(sp(1) + sp(1) + line(1200, 0, 1200, 800)));
    }
    {
        p.commandMode() = 0;
        TestRun r(p);
        r.run->layout.stationLinesOff = 1;
        drawStationColumns(*r, 0, 0);
        EXPECT_EQ(records(r.out.records), records(sp(1) + line(400, -800, 400, -1000) + sp(1) + sp(1)));
    }
}

}  // namespace
}  // namespace tavik
