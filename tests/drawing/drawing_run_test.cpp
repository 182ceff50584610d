// The reading helpers every drawing stage shares: whole numbers and counts
// from the settings, item values per station, the restart marker, text
// search on character boundaries, and the two mapping rules.
#include "drawing/drawing_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing_test_support.h"

namespace tavik {
namespace {

using namespace test;

TEST(DrawingRun, WholeNumbersRoundHalvesToEvenAndStayWithinBounds) {
    struct Case {
        float v;
        int expected;
    } cases[] = {{0.5f, 0},  {1.5f, 2},   {2.5f, 2},     {-0.5f, 0},          {-1.5f, -2},
                 {2.49f, 2}, {-2.51f, -3}, {3e9f, 1000000000}, {-3e9f, -1000000000},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 1000000000}};
    for (const Case& c : cases) EXPECT_EQ(wholeNumber(c.v), c.expected) << c.v;
    // Counts are held within 0..capacity.
    EXPECT_EQ(roundedCount(-3, 20), 0);
    EXPECT_EQ(roundedCount(20.4f, 20), 20);
    EXPECT_EQ(roundedCount(21, 20), 20);
    EXPECT_EQ(roundedCount(2.5f, 20), 2);
    EXPECT_EQ(roundedCount(std::numeric_limits<float>::quiet_NaN(), 20), 0);
}

TEST(DrawingRun, ItemValuesExistOnlyForItemsInUseOfTheirKind) {
    ProfileProject p = baseProject(5);  // items 1, 2 text; 3, 4, 5 numeric
    setStation(p, 1, "No.1", 12.5f, 7.25f);
    EXPECT_EQ(itemText(p, 1, 1), "No.1");
    EXPECT_EQ(itemNumber(p, 4, 1, kMissingValue), 12.5f);
    EXPECT_EQ(itemNumber(p, 5, 1, kMissingValue), 7.25f);
    ASSERT_NE(itemCell(p, 5, 1), nullptr);
    *itemCell(p, 5, 1) = 8;
    EXPECT_EQ(p.numericValues(p.itemRow(5), 1), 8);
    // A text item has no number and a numeric item no text.
    EXPECT_EQ(itemNumber(p, 1, 1, -1), -1);
    EXPECT_EQ(itemCell(p, 1, 1), nullptr);
    EXPECT_EQ(itemText(p, 4, 1), "");
    // Items outside 1..itemCount, and stations outside the table, have nothing.
    for (int item : {0, -1, 6, 49, 1000}) {
        EXPECT_EQ(itemNumber(p, item, 1, kMissingValue), kMissingValue) << item;
        EXPECT_EQ(itemText(p, item, 1), "") << item;
        EXPECT_EQ(itemCell(p, item, 1), nullptr) << item;
    }
    for (int station : {-1, kMaxStations + 1}) {
        EXPECT_EQ(itemNumber(p, 4, station, kMissingValue), kMissingValue) << station;
        EXPECT_EQ(itemText(p, 1, station), "") << station;
        EXPECT_EQ(itemCell(p, 4, station), nullptr) << station;
    }
    EXPECT_EQ(structureCode(p, 1), "No.1");
}

TEST(DrawingRun, AChainRestartIsAStationAtDistanceZeroMarkedA) {
    ProfileProject p = baseProject(5);
    setStation(p, 1, "A1", 0, 10);
    setStation(p, 2, "a2", 20, 10);
    setStation(p, 3, "b3", 20, 10);
    setStation(p, 4, "", 20, 10);
    TestRun r(p);
    r.run->layout.relDistance[2] = 0;  // back at the start of the line
    r.run->layout.relDistance[3] = 0;
    r.run->layout.relDistance[4] = 0;
    EXPECT_TRUE(isChainRestart(*r, 1));
    EXPECT_TRUE(isChainRestart(*r, 2));
    EXPECT_FALSE(isChainRestart(*r, 3));  // not A or a
    EXPECT_FALSE(isChainRestart(*r, 4));  // no marker
    r.run->layout.relDistance[2] = 20;
    EXPECT_FALSE(isChainRestart(*r, 2));  // not at distance 0
}

TEST(DrawingRun, TextIsSearchedOnCharacterBoundaries) {
    const std::string pi = "\x83\x73";  // ピ: its second byte is "s"
    EXPECT_FALSE(contains(pi, "s"));
    EXPECT_TRUE(contains("a" + pi + "s", "s"));
    EXPECT_TRUE(contains("MH" + pi, pi));
    EXPECT_TRUE(contains("abc", "bc"));
    EXPECT_FALSE(contains("abc", "cd"));
    EXPECT_TRUE(contains("x", ""));  // an empty part is in any text but the empty one
    EXPECT_FALSE(contains("", ""));
    EXPECT_FALSE(contains("\x83", "s"));  // a lone lead byte at the end
}

// x = X + startOffset + relDistance / horizontalScale x 100 + chainOffset;
// y = profileBaseY + (h - datumLevel) / verticalScale x 100.
TEST(DrawingRun, StationXAndHeightYFollowTheScales) {
    ProfileProject p = baseProject(5);
    p.horizontalScale() = 500;
    p.verticalScale() = 50;
    p.datumLevel() = 10;
    p.startOffset() = 1.5f;
    TestRun r(p);
    r.run->layout.relDistance[3] = 75;
    r.run->layout.profileBaseY = 4;
    EXPECT_FLOAT_EQ(stationX(*r, 2, 3), 2 + 1.5f + 15);
    r.run->layout.chainOffset = -6;
    EXPECT_FLOAT_EQ(stationX(*r, 2, 3), 2 + 1.5f + 15 - 6);
    EXPECT_FLOAT_EQ(heightY(*r, 12.5f), 4 + 5);
    EXPECT_FLOAT_EQ(heightY(*r, 9), 4 - 2);
}

}  // namespace
}  // namespace tavik
