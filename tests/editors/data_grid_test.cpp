#include "editors/data_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "screen_test_util.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

// Counts whole-screen clears, so that a page change can be told from a repaint.
struct CountingConsole : HeadlessConsole {
    int clears = 0;
    void screenCleared() override { ++clears; }
};

// The labels every screen starts from, as the main menu sets them.
using test::setMenuLabels;
using test::pad80;
using test::spaces;

struct DataGrid : ::testing::Test {
    CountingConsole keys;
    Console console{keys};
    std::unique_ptr<ProfileProject> project = std::make_unique<ProfileProject>();
    ProfileProject& p = *project;

    // Five items: 1 and 2 text (6 wide), 3 to 5 numeric "#####.###".
    void SetUp() override {
        setMenuLabels(console);
        resetForStartup(p);
        p.itemCount() = 5;
        const float codes[] = {60, 60, 93, 93, 93};
        for (int i = 1; i <= 5; ++i) p.itemFormatCode(i) = codes[i - 1];
    }

    void stations(int n) {
        p.penCountPairs(2) = static_cast<std::int16_t>(n);
        for (int j = 1; j <= n; ++j) {
            p.textValues(1, j) = "No." + std::string(1, static_cast<char>('0' + j % 10));
            p.numericValues(1, j) = static_cast<float>(j);  // item 3
            p.numericValues(2, j) = 100.0f + static_cast<float>(j);  // item 4
        }
    }

    std::string row(int r) const { return screenRowText(console, r); }
    const ScreenCell& cell(int r, int c) const { return console.screen.cells[r - 1][c - 1]; }
    void type(const std::string& text) { keys.typeText(text); }
    void press(const std::string& key) { keys.pushKey(key); }
};

TEST_F(DataGrid, FirstDrawOfTheStationTable) {
    stations(3);
    p.textValues(2, 1) = "A";
    p.numericValues(1, 1) = 10.5f;
    p.numericValues(2, 1) = -1.25f;
    press(keys::kEsc);
    openStationGrid(console, p);

    EXPECT_EQ(row(1), pad80(spaces(9) + sjis(u8"DATA種 =") + "   5" + spaces(6) + sjis(u8"DATA数 =") + "   3"));
    // Headers at column + code \ 20: items 1, 2 at 5 + 3 and 12 + 3; items 3..5 at 19 + 4, 29 + 4, 39 + 4.
    EXPECT_EQ(row(2), pad80(spaces(7) + sjis(u8"１  ") + spaces(3) + sjis(u8"２  ") + spaces(4) + sjis(u8"３  ") +
                            spaces(6) + sjis(u8"４  ") + spaces(6) + sjis(u8"５  ")));
    EXPECT_EQ(row(3), pad80("  1 No.1   A         10.500    -1.250     0.000"));
    EXPECT_EQ(row(4), pad80("  2 No.2              2.000   102.000     0.000"));
    EXPECT_EQ(row(5), pad80("  3 No.3              3.000   103.000     0.000"));
    // Row numbers run on to 20 whether or not the rows exist.
    EXPECT_EQ(row(6), pad80("  4"));
    EXPECT_EQ(row(22), pad80(" 20"));
    // The layout of the items.
    EXPECT_EQ(p.itemFormat(1), "&    &");
    EXPECT_EQ(p.itemFormat(3), "#####.###");

    // Colours: row numbers red, counts white, values yellow.
    EXPECT_EQ(cell(3, 3).fg, 2);
    EXPECT_EQ(cell(1, 21).fg, 7);
    EXPECT_EQ(cell(4, 27).fg, 6);
    EXPECT_EQ(cell(4, 27).bg, 0);

    // Key line: f5 delete, f7 twenty up, f9 insert, f10 back a page; f6 and f8 dimmed.
    EXPECT_EQ(console.functionKeyLabels[5], sjis(u8" 削除 "));
    EXPECT_EQ(console.functionKeyLabels[7], sjis(u8" ↑↑ "));
    EXPECT_EQ(console.functionKeyLabels[9], sjis(u8" 挿入 "));
    EXPECT_EQ(console.functionKeyLabels[10], sjis(u8" ←← "));
    EXPECT_EQ(row(24).substr(32, 6), sjis(u8" 削除 "));
    EXPECT_EQ(cell(24, 33).bg, 6);  // f5 active
    EXPECT_EQ(cell(24, 44).fg, 1);  // f6 dimmed
    EXPECT_EQ(cell(24, 44).bg, 0);
    EXPECT_EQ(cell(24, 58).fg, 1);  // f8 dimmed
    EXPECT_EQ(cell(24, 72).bg, 6);  // f10 active
    EXPECT_EQ(keys.clears, 1);
}

TEST_F(DataGrid, FormatCodeZeroShowsAFourCharacterField) {
    stations(1);
    p.itemFormatCode(3) = 0;
    p.numericValues(1, 1) = 7;
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.itemFormatCode(3), 40);
    EXPECT_EQ(p.itemFormat(3), "####");
    // Item 3 at 19 (four wide), item 4 at 24, item 5 at 34.
    EXPECT_EQ(row(3), pad80("  1 No.1             7   101.000     0.000"));
}

TEST_F(DataGrid, TypedValuesLandInTheCellsTheCursorReaches) {
    stations(3);
    // Item 1 of row 1, ret to item 2, ret to item 3 which takes 42.5, then
    // ret past item 5 wraps to item 1 of row 2.
    press(keys::kReturn);
    press(keys::kReturn);
    type("42.5");
    press(keys::kReturn);
    press(keys::kReturn);
    press(keys::kReturn);
    type("X9");
    press(keys::kDown);  // row 3, item 1
    press(keys::kRight);
    type("B");
    press(keys::function(2));  // item 3
    press(keys::kUp);          // row 2
    type("-3");
    press(keys::kHomeClr);  // item 1 of row 1
    type("Z");
    press(keys::kEsc);
    openStationGrid(console, p);

    EXPECT_EQ(p.numericValues(1, 1), 42.5f);
    EXPECT_EQ(p.textValues(1, 2), "X9");
    EXPECT_EQ(p.textValues(2, 3), "B");
    EXPECT_EQ(p.numericValues(1, 2), -3.0f);
    EXPECT_EQ(p.textValues(1, 1), "Z");
    EXPECT_EQ(p.viewItem(0), 1);
    EXPECT_EQ(p.viewStation(0), 1);
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

TEST_F(DataGrid, AVisitedCellShowsAndKeepsTheValueOfTheTable) {
    stations(1);
    p.numericValues(1, 1) = 2.0005f;  // as a double 2.000499..., as typed 2.0005
    press(keys::kRight);
    press(keys::kRight);  // onto item 3
    press(keys::kRight);  // and away again without typing
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(row(3).substr(18, 9), "    2.001");
    EXPECT_EQ(p.numericValues(1, 1), 2.0005f);
}

TEST_F(DataGrid, MovesStopAtTheEdgesOfTheTable) {
    stations(2);
    // On row 1 item 1: up and left do nothing; f2 to item 5 and one more stays.
    press(keys::kUp);
    press(keys::kLeft);
    for (int k = 0; k < 5; ++k) press(keys::function(2));
    press(keys::kDown);
    press(keys::kDown);        // row 2 is the last
    press(keys::kReturn);      // the last field of the last row: nothing moves
    type("77");
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.numericValues(3, 2), 77.0f);  // item 5, row 2
    EXPECT_EQ(p.viewItem(0), 5);
    EXPECT_EQ(p.viewStation(0), 2);
}

TEST_F(DataGrid, VerticalPagingAtBothEnds) {
    stations(45);
    for (int k = 0; k < 20; ++k) press(keys::kDown);  // row 21: the page 21..40
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.viewScrollTop(0), 20);
    EXPECT_EQ(row(3).substr(0, 10), " 21 No.1  ");
    EXPECT_EQ(row(22).substr(0, 10), " 40 No.0  ");
    EXPECT_EQ(keys.clears, 1);  // the page change rewrote the grid in place

    // Row 45 sits on the page 41..60: five rows of data, then numbers only.
    p.viewStation(0) = 45;
    press(keys::kDown);  // last row: nothing moves
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.viewStation(0), 45);
    EXPECT_EQ(row(7), pad80(" 45 No.5             45.000   145.000     0.000"));
    EXPECT_EQ(row(8), pad80(" 46"));
    EXPECT_EQ(row(22), pad80(" 60"));

    // f7 on row 45 goes to row 25 and back to the page 21..40; on row 12 to row 1.
    press(keys::function(7));
    type("2525");
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.viewStation(0), 25);
    EXPECT_EQ(p.textValues(1, 25), "2525");
    EXPECT_EQ(row(3).substr(0, 3), " 21");

    p.viewStation(0) = 12;
    press(keys::function(7));
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.viewStation(0), 1);
    EXPECT_EQ(row(3).substr(0, 3), "  1");
}

TEST_F(DataGrid, TheCursorIsClampedToTheRowCountOnEntry) {
    stations(5);
    p.viewStation(0) = 30;  // left over from a longer table
    type("Q");
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.viewStation(0), 5);
    EXPECT_EQ(p.textValues(1, 5), "Q");
}

// Eight items of width 9: items 1 to 7 at 5, 15, ..., 65 and item 8 on the
// second horizontal page at virtual column 85 (screen column 5 there).
struct WideGrid : DataGrid {
    void SetUp() override {
        DataGrid::SetUp();
        p.itemCount() = 8;
        for (int i = 1; i <= 8; ++i) {
            p.itemKind(i) = i == 1 ? 0 : 1;
            p.itemFormatCode(i) = 93;
        }
        assignRowsByKind(p);  // item 1 text row 1, items 2..8 numeric rows 1..7
        p.penCountPairs(2) = 2;
        for (int j = 1; j <= 2; ++j) {
            p.textValues(1, j) = "S" + std::string(1, static_cast<char>('0' + j));
            for (int r = 1; r <= 7; ++r) p.numericValues(r, j) = static_cast<float>(10 * r + j);
        }
    }
};

TEST_F(WideGrid, HorizontalPages) {
    for (int k = 0; k < 7; ++k) press(keys::kRight);  // item 8: second page
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.itemScreenColumn(7), 65);
    EXPECT_EQ(p.itemScreenColumn(8), 85);
    EXPECT_EQ(p.viewScrollX(0), 80);
    // Only item 8 is on this page: header at 5 + 4, values at 5.
    EXPECT_EQ(row(2), pad80(spaces(8) + sjis(u8"８  ")));
    EXPECT_EQ(row(3), pad80("  1    71.000"));
    EXPECT_EQ(row(4), pad80("  2    72.000"));
    EXPECT_EQ(keys.clears, 1);

    // ret on item 8 of row 1 wraps to item 1 of row 2, back on the first page.
    press(keys::kReturn);
    type("T2");
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.textValues(1, 2), "T2");
    EXPECT_EQ(p.viewScrollX(0), 0);
    EXPECT_EQ(row(3).substr(0, 14), "  1 S1        ");
}

TEST_F(WideGrid, PageBackKeyStopsOnTheLastFieldOfThePreviousPage) {
    p.viewItem(0) = 8;
    press(keys::function(10));  // from item 8 (page 2) to item 7 (page 1)
    type("5");
    press(keys::function(10));  // on page 1 already: steps back to item 1
    type("F");
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.numericValues(6, 1), 5.0f);  // item 7
    EXPECT_EQ(p.textValues(1, 1), "F");
    EXPECT_EQ(row(2).substr(0, 12), spaces(8) + sjis(u8"１  "));
}

TEST_F(DataGrid, InsertAndDeleteInTheMiddle) {
    stations(10);
    p.textValues(2, 7) = "seven";
    p.numericValues(0, 6) = 66;            // the drawing's work row: not a table row
    p.numericValues(4, 6) = 44;            // a storage row no item 1..5 uses
    p.textValues(0, 11) = "caption";       // row 0 of the texts: band captions
    p.groundDistance(1, 6) = 3;            // another table
    p.viewStation(0) = 5;
    press(keys::function(9));
    press(keys::kEsc);
    openStationGrid(console, p);

    EXPECT_EQ(p.stationCount(), 11);
    EXPECT_EQ(p.textValues(1, 5), "No.5");
    EXPECT_EQ(p.textValues(1, 6), "No.5");  // the new row is a copy of row 5
    EXPECT_EQ(p.numericValues(1, 6), 5.0f);
    EXPECT_EQ(p.textValues(1, 7), "No.6");
    EXPECT_EQ(p.textValues(2, 8), "seven");
    EXPECT_EQ(p.numericValues(2, 11), 110.0f);
    EXPECT_EQ(p.viewStation(0), 5);
    EXPECT_EQ(row(1).substr(35, 4), "  11");
    EXPECT_EQ(row(8), pad80("  6 No.5              5.000   105.000     0.000"));
    EXPECT_EQ(keys.clears, 1);
    // Untouched: the work row, unused storage rows, row 0 texts, other tables.
    EXPECT_EQ(p.numericValues(0, 6), 66.0f);
    EXPECT_EQ(p.numericValues(4, 6), 44.0f);
    EXPECT_EQ(p.textValues(0, 11), "caption");
    EXPECT_EQ(p.groundDistance(1, 6), 3.0f);

    press(keys::function(5));
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.stationCount(), 10);
    for (int j = 1; j <= 10; ++j) {
        EXPECT_EQ(p.textValues(1, j), "No." + std::string(1, static_cast<char>('0' + j % 10))) << j;
        EXPECT_EQ(p.numericValues(1, j), static_cast<float>(j)) << j;
        EXPECT_EQ(p.numericValues(2, j), 100.0f + static_cast<float>(j)) << j;
    }
    EXPECT_EQ(p.textValues(2, 7), "seven");
    EXPECT_EQ(row(1).substr(35, 4), "  10");
}

TEST_F(DataGrid, DeletingTheLastRowOfTheTable) {
    stations(4);
    p.viewStation(0) = 4;
    press(keys::function(5));
    type("Y");  // the cursor follows onto the new last row
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.stationCount(), 3);
    EXPECT_EQ(p.viewStation(0), 3);
    EXPECT_EQ(p.textValues(1, 3), "Y");
    EXPECT_EQ(row(6), pad80("  4"));
}

TEST_F(DataGrid, AFullStationTableTakesNoMoreRows) {
    stations(332);
    p.textValues(1, 332) = "last";
    p.viewStation(0) = 100;
    press(keys::function(9));
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.stationCount(), 332);
    EXPECT_EQ(p.textValues(1, 100), "No.0");
    EXPECT_EQ(p.textValues(1, 101), "No.1");
    EXPECT_EQ(p.textValues(1, 332), "last");
    EXPECT_EQ(row(23), pad80(spaces(4) + sjis(u8"測点数が上限の 332 に達しているため、行を挿入できません")));
    EXPECT_EQ(cell(23, 5).bg, 3);
}

TEST_F(DataGrid, TheRefusalMessageGoesWithTheNextKey) {
    stations(332);
    press(keys::function(9));
    press(keys::kDown);
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(row(23), pad80(""));
}

TEST_F(DataGrid, DeletingFromAFullTableEmptiesTheFreedLastRow) {
    stations(332);
    p.viewStation(0) = 1;
    press(keys::function(5));
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.stationCount(), 331);
    EXPECT_EQ(p.textValues(1, 1), "No.2");
    EXPECT_EQ(p.textValues(1, 331), "No.2");  // station 332 moved up
    EXPECT_EQ(p.numericValues(1, 331), 332.0f);
    EXPECT_EQ(p.textValues(1, 332), "");
    EXPECT_EQ(p.numericValues(1, 332), 0.0f);
    EXPECT_EQ(p.numericValues(2, 332), 0.0f);

    press(keys::function(9));  // room again: the insert goes through
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.stationCount(), 332);
    EXPECT_EQ(p.textValues(1, 2), "No.2");
    EXPECT_EQ(p.numericValues(1, 332), 332.0f);
}

TEST_F(DataGrid, TheOnlyRowIsNotDeleted) {
    stations(1);
    press(keys::function(5));
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.stationCount(), 1);
    EXPECT_EQ(p.textValues(1, 1), "No.1");
    EXPECT_EQ(row(23), pad80(spaces(4) + sjis(u8"最後の 1 行は削除できません")));
}

TEST_F(DataGrid, AKindChangeGetsAFreshEmptyRowWhenTheGridOpens) {
    stations(3);
    p.textValues(3, 2) = "stale";  // whatever an earlier use left in the next text row
    p.itemKind(4) = 0;             // item 4 numeric -> text on the data-count screen
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.itemRow(4), 3);
    EXPECT_EQ(p.textRowsUsed, 3);
    EXPECT_EQ(p.textValues(3, 2), "");
    EXPECT_EQ(p.itemFormat(4), "&       &");
    // Item 4 at column 29 shows nine blanks; item 5 follows at 39.
    EXPECT_EQ(row(4), pad80("  2 No.2              2.000               0.000"));
    EXPECT_EQ(p.numericValues(2, 2), 102.0f);  // the old row is left as it was
}

TEST_F(DataGrid, AKindChangeWithNoRowLeftIsRefusedWithAMessage) {
    p.itemCount() = 15;
    for (int i = 1; i <= 15; ++i) {
        p.itemKind(i) = i <= 14 ? 0 : 1;
        p.itemFormatCode(i) = 20;
    }
    assignRowsByKind(p);  // texts in all 14 rows
    stations(1);
    p.itemKind(15) = 0;
    press(keys::kEsc);
    openStationGrid(console, p);
    EXPECT_EQ(p.itemKind(15), 1);
    EXPECT_EQ(p.itemRow(15), 1);
    EXPECT_EQ(row(23).substr(4, 20), sjis(u8"データの記憶行が足りないため、種類の変更を取り消しました").substr(0, 20));
}

struct GroundLine : DataGrid {
    void SetUp() override {
        DataGrid::SetUp();
        p.groundLineCount() = 2;
        p.penCountPairs(6) = 3;  // ground line 2: three points
        for (int j = 1; j <= 3; ++j) {
            p.groundDistance(2, j) = 20.0f * static_cast<float>(j);
            p.groundHeight(2, j) = 5.25f + static_cast<float>(j);
        }
    }
};

TEST_F(GroundLine, FirstDrawAndTheHeightTypedAsText) {
    press(keys::kRight);  // the height of point 1
    type("12.5m");
    press(keys::kDown);
    type("-3");
    press(keys::kLeft);  // the distance of point 2
    type("15.125");
    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);

    EXPECT_EQ(p.itemScreenColumn(1), 5);
    EXPECT_EQ(p.itemScreenColumn(2), 15);
    EXPECT_EQ(p.itemScreenColumn(3), 30);
    EXPECT_EQ(p.itemFormat(2), "#####.###");
    EXPECT_EQ(p.groundHeight(2, 1), 12.5f);
    EXPECT_EQ(p.groundHeight(2, 2), -3.0f);
    EXPECT_EQ(p.groundDistance(2, 2), 15.125f);
    EXPECT_EQ(row(1), pad80(spaces(9) + sjis(u8"DATA種 =") + "   5" + spaces(6) + sjis(u8"DATA数 =") + "   3"));
    // Headers use the format codes of station items 1 and 2 (60: + 3).
    EXPECT_EQ(row(2), pad80(spaces(7) + sjis(u8"１  ") + spaces(6) + sjis(u8"２  ")));
    EXPECT_EQ(row(5), pad80("  3    60.000     8.250"));
    EXPECT_EQ(p.penCountPairs(4), 0);  // ground line 1 is another table
}

// A height typed as text is shown in the column's form once the edit ends,
// like every other cell, and so when the line is opened again.
TEST_F(GroundLine, ATypedHeightIsShownInTheColumnsForm) {
    p.groundHeight(2, 3) = 11.8f;
    p.viewStation(2) = 3;
    press(keys::kRight);  // the height of point 3
    type("12.6");
    press(keys::kReturn);
    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);
    EXPECT_EQ(p.groundHeight(2, 3), 12.6f);
    EXPECT_EQ(row(5), pad80("  3    60.000    12.600"));
    EXPECT_EQ(cell(5, 22).fg, 6);
    EXPECT_EQ(cell(5, 22).bg, 0);

    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);
    EXPECT_EQ(row(5), pad80("  3    60.000    12.600"));
}

TEST_F(GroundLine, AnUntouchedHeightKeepsItsExactValue) {
    p.groundHeight(2, 1) = 123.45678f;  // more digits than the typed form shows
    press(keys::kRight);
    press(keys::kReturn);
    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);
    EXPECT_EQ(p.groundHeight(2, 1), 123.45678f);
}

TEST_F(GroundLine, AFullGroundLineTakesNoMorePoints) {
    p.penCountPairs(6) = 700;
    p.groundDistance(2, 699) = 6.5f;
    p.groundDistance(2, 700) = 7;
    p.viewStation(2) = 700;
    press(keys::function(9));
    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);
    EXPECT_EQ(p.penCountPairs(6), 700);
    EXPECT_EQ(p.groundDistance(2, 700), 7.0f);
    EXPECT_EQ(row(23), pad80(spaces(4) + sjis(u8"地盤データが上限の 700 点に達しているため、行を挿入できません")));

    // Delete then insert on the last point of a full line.
    press(keys::function(5));
    press(keys::function(9));
    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);
    EXPECT_EQ(p.penCountPairs(6), 700);
    EXPECT_EQ(p.viewStation(2), 699);
    EXPECT_EQ(p.groundDistance(2, 699), 6.5f);
    EXPECT_EQ(p.groundDistance(2, 700), 6.5f);
}

TEST_F(GroundLine, InsertCopiesBothColumnsOfThePoint) {
    p.viewStation(2) = 2;
    press(keys::function(9));
    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);
    EXPECT_EQ(p.penCountPairs(6), 4);
    const float distances[] = {20, 40, 40, 60};
    const float heights[] = {6.25f, 7.25f, 7.25f, 8.25f};
    for (int j = 1; j <= 4; ++j) {
        EXPECT_EQ(p.groundDistance(2, j), distances[j - 1]) << j;
        EXPECT_EQ(p.groundHeight(2, j), heights[j - 1]) << j;
    }
}

TEST_F(GroundLine, TheViewOfEachTableIsKept) {
    p.penCountPairs(2) = 30;
    p.viewStation(0) = 25;
    press(keys::kDown);
    press(keys::kDown);
    press(keys::kEsc);
    openGroundLineGrid(console, p, 2);
    EXPECT_EQ(p.viewStation(2), 3);
    EXPECT_EQ(p.viewStation(0), 25);
    EXPECT_EQ(p.viewScrollTop(0), 0);  // untouched until the station table is shown
}

TEST(FullWidthNumber, Digits) {
    EXPECT_EQ(fullWidthNumber(7), sjis(u8"７"));
    EXPECT_EQ(fullWidthNumber(48), sjis(u8"４８"));
    EXPECT_EQ(fullWidthNumber(0), sjis(u8"０"));
}

}  // namespace
}  // namespace tavik
