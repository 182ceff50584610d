#include "editors/data_count_screen.h"

#include <gtest/gtest.h>

#include "editors/data_editors.h"
#include "editors/screen_test_util.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

using test::cellsMarks;
using test::cellsText;
using test::rowText;

const std::string kUp = keys::kUp, kDown = keys::kDown, kLeft = keys::kLeft, kRight = keys::kRight;
const std::string kRet = keys::kReturn, kEsc = keys::kEsc;

// A project of 20 items (items 1 and 2 text), 2 ground lines and 1 plan line.
struct CountRun {
    test::SnapshotConsole backend;
    Console console{backend};
    ProfileProject project;
    EditorCursors cursors;

    CountRun() {
        test::setMenuLabels(console);
        ProfileProject& p = project;
        resetForStartup(p);
        p.itemCount() = 20;
        p.groundLineCount() = 2;
        p.planCount() = 1;
        p.bandCount() = 3;
        for (int k = 1; k <= 20; ++k) {
            p.itemKind(k) = k <= 2 ? 0 : 1;
            p.itemFormatCode(k) = 93;
        }
        p.itemKind(5) = 2;
        p.itemFormatCode(1) = 60;
        p.itemFormatCode(2) = 40;
        p.itemFormatCode(4) = 82;
        p.itemFormatCode(17) = 125;
        p.itemPlacement(1) = 1;
        p.itemPlacement(2) = 2;
        p.itemPlacement(33) = 3;
        p.itemPlacement(34) = 10;
        const std::int16_t pairs[] = {15, 12, 21, 30, -35, 0};
        for (int q = 1; q <= 6; ++q) p.penCountPairs(q) = pairs[q - 1];
        for (int m = 1; m <= 4; ++m) p.planItems(m, 1) = static_cast<std::int16_t>(8 + m);
        assignRowsByKind(p);
        computeItemLayout(p, 20);
    }

    // Runs the screen on `keys`; the caller's keys end by leaving it.
    void run(const std::vector<std::string>& keys) {
        backend.pushKeys(keys);
        openDataCountScreen(console, project, cursors);
        EXPECT_EQ(backend.pendingKeys(), 0u);
        EXPECT_EQ(backend.exhaustedWaits, 0);
    }
    // Enters the item-definition grid at (line, slot), runs `keys` there,
    // then goes back to the pen/count row and leaves.
    void runInGrid(int line, int slot, std::vector<std::string> keys) {
        cursors.countLine = line;
        cursors.countSlot = slot;
        keys.insert(keys.begin(), kDown);
        keys.insert(keys.end(), {kEsc, kEsc});
        run(keys);
    }
};

TEST(DataCountScreen, FirstDrawShowsPairsItemsAndPlans) {
    CountRun r;
    r.run({kEsc});
    test::expectScreen(r.backend.shots.at(0), TAVIK_TEST_DATA "/editors/data_count_first_draw.screen");
    // The cells that matter, by hand: "####:#### " per table on row 3 (pen in
    // columns 1-4, count in 6-9), the station table's pen being edited
    // (black on magenta); item k in the five columns from 5m + 1, m = (k - 1)
    // mod 16, rows 5-8 for items 1-16 and 9-12 for 17-32.
    const ScreenModel& first = r.backend.shots.at(0);
    EXPECT_EQ(test::cellsText(first, 1, 40, 12), "データ数入力");
    EXPECT_EQ(test::cellsText(first, 3, 1, 30), "  15:  12   21:  30  -35:   1 ");
    EXPECT_EQ(test::cellsMarks(first, 3, 1, 10), "MMMM6  66 ");
    EXPECT_EQ(test::cellsMarks(first, 3, 11, 10), "  666  66 ");  // the colon too
    EXPECT_EQ(test::cellsText(first, 5, 1, 5), "　１ ");   // item 1: black on red
    EXPECT_EQ(test::cellsMarks(first, 5, 1, 5), "RRRRR");
    EXPECT_EQ(test::cellsText(first, 6, 1, 5), "   0 ");  // kind "#### "
    EXPECT_EQ(test::cellsText(first, 7, 1, 4), " 1 2");   // band 1, position 2
    EXPECT_EQ(test::cellsText(first, 8, 1, 5), " 6.0 ");  // format 60 shown / 10
    EXPECT_EQ(test::cellsText(first, 8, 76, 5), " 9.3 ");  // item 16: 5 x 15 + 1
    EXPECT_EQ(test::cellsText(first, 9, 1, 5), "１７ ");   // item 17 starts the second block
    EXPECT_EQ(test::cellsText(first, 11, 1, 4), " 310");  // band 3, position 10
    // Opening raised the zero count of ground line 2.
    EXPECT_EQ(r.project.penCountPairs(6), 1);
    EXPECT_EQ(r.project.penCountPairs(5), -35);
}

TEST(DataCountScreen, OpeningLimitsTheCounts) {
    struct Case {
        float plans, grounds, items, bands;
        float wantPlans, wantGrounds, wantItems, wantBands;
    };
    const Case cases[] = {
        {9, 20, 60, 30, 6, 14, 48, 20},
        {6, -2, -3, 20, 6, 0, 1, 20},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CountRun r;
        ProfileProject& p = r.project;
        p.planCount() = c.plans;
        p.groundLineCount() = c.grounds;
        p.itemCount() = c.items;
        p.bandCount() = c.bands;
        r.run({kEsc});
        EXPECT_EQ(p.planCount(), c.wantPlans);
        EXPECT_EQ(p.groundLineCount(), c.wantGrounds);
        EXPECT_EQ(p.itemCount(), c.wantItems);
        EXPECT_EQ(p.bandCount(), c.wantBands);
        for (int t = 0; t <= static_cast<int>(c.wantGrounds); ++t) EXPECT_GE(p.penCountPairs(2 * t + 2), 1);
    }
}

TEST(DataCountScreen, PenCountRowMovesAndWraps) {
    struct Case {
        int from;
        std::vector<std::string> keys;
        int to;
    };
    const Case cases[] = {
        {6, {kRet}, 1}, {1, {kLeft}, 6}, {2, {kRight, kRight}, 4}, {4, {kLeft}, 3}, {9, {}, 6},
    };
    for (const Case& c : cases) {
        CountRun r;
        r.cursors.countField = c.from;
        std::vector<std::string> keys = c.keys;
        keys.insert(keys.end(), {"7", kEsc});
        r.run(keys);
        EXPECT_EQ(r.cursors.countField, c.to) << "from " << c.from;
        EXPECT_EQ(r.project.penCountPairs(c.to), 7) << "from " << c.from;
    }
}

TEST(DataCountScreen, PenCountRowMarksTheCurrentTable) {
    CountRun r;
    r.cursors.countField = 4;
    r.run({kEsc});
    const ScreenModel& m = r.backend.shots.at(0);
    EXPECT_EQ(cellsMarks(m, 2, 1, 9), "  22  22 ");
    EXPECT_EQ(cellsMarks(m, 2, 11, 9), "RRRRRRRRR");
    EXPECT_EQ(cellsMarks(m, 3, 16, 4), "MMMM");  // the count of ground line 1 at column 5q - 4
    // Leaving the field draws the header back in red.
    EXPECT_EQ(cellsMarks(r.console.screen, 2, 11, 9), "  222222 ");
}

TEST(DataCountScreen, RowCountsStayWithinCapacity) {
    CountRun r;
    r.cursors.countField = 2;
    r.run({"9", "9", "9", kRight, "9", "9", "9", "9", kEsc});
    EXPECT_EQ(r.project.penCountPairs(2), 332);
    EXPECT_EQ(r.project.penCountPairs(3), 9999);  // a pen code: not a count
    r.cursors.countField = 4;
    r.run({"9", "9", "9", kEsc});
    EXPECT_EQ(r.project.penCountPairs(4), 700);
    EXPECT_EQ(cellsText(r.console.screen, 3, 16, 4), " 700");
}

TEST(DataCountScreen, F10OpensTheGridOfTheCurrentTable) {
    const int positions[] = {1, 2, 3, 4, 5, 6};
    for (int q : positions) {
        CountRun r;
        r.cursors.countField = q;
        // f10, "5" in the grid's first cell, ESC back, ESC out.
        r.run({keys::function(10), "5", kEsc, kEsc});
        ProfileProject& p = r.project;
        int table = (q - 1) / 2;
        EXPECT_EQ(p.textValues(p.itemRow(1), 1), table == 0 ? "5" : "") << q;
        EXPECT_EQ(p.groundDistance(1, 1), table == 1 ? 5.0f : 0.0f) << q;
        EXPECT_EQ(p.groundDistance(2, 1), table == 2 ? 5.0f : 0.0f) << q;
        EXPECT_EQ(r.cursors.countField, q);
        // The screen is drawn anew after the grid.
        EXPECT_EQ(rowText(r.backend.shots.back(), 4).substr(0, 9), "１段目");
    }
}

struct GridMove {
    int line, slot;
    std::vector<std::string> keys;
    int toLine, toSlot;
    int plans = 1;
};

TEST(DataCountScreen, ItemGridCursorMoves) {
    const std::string f1 = keys::function(1), f2 = keys::function(2), f3 = keys::function(3), f4 = keys::function(4);
    const GridMove cases[] = {
        {3, 7, {kDown}, 1, 39},            // item 4 -> item 20 of the next block
        {3, 9, {kDown}, 4, 1},             // item 5: no item 21, on to the plan line
        {3, 9, {kDown}, 3, 9, 0},          // ... or nowhere without a plan line
        {3, 9, {kDown, kUp}, 3, 9},        // up from the plan line restores the slot
        {3, 9, {kDown, kRight, kUp}, 3, 9},
        {1, 33, {kUp}, 3, 1},              // item 17 -> item 1's format line
        {1, 39, {kRet}, 2, 1},             // past the last slot: next line
        {2, 40, {kRight}, 3, 1},
        {4, 4, {f2}, 1, 1},                // past the last slot of the last line
        {1, 1, {kLeft}, 1, 40},            // below 1: the last slot
        {2, 5, {f1}, 2, 4},                // step 1 on the placement line
        {3, 5, {kRet}, 3, 7},              // step 2 on the format line
        {2, 1, {kDown}, 3, 1},
        {1, 1, {f4, f4}, 3, 1},
        {2, 3, {f3}, 1, 3},
        {4, 3, {kDown}, 4, 3},             // the last line stays
        {1, 3, {keys::kHomeClr}, 1, 3},    // keys the grid does not take
    };
    for (const GridMove& m : cases) {
        CountRun r;
        r.project.planCount() = static_cast<float>(m.plans);
        r.runInGrid(m.line, m.slot, m.keys);
        EXPECT_EQ(r.cursors.countLine, m.toLine) << m.line << "," << m.slot;
        EXPECT_EQ(r.cursors.countSlot, m.toSlot) << m.line << "," << m.slot;
    }
}

TEST(DataCountScreen, UpFromTheFirstBlockGoesBackToThePenCountRow) {
    CountRun r;
    r.cursors.countField = 3;
    r.cursors.countLine = 1;
    r.cursors.countSlot = 5;
    // Into the grid, straight up again, "8" into the pen/count field, out.
    r.run({kDown, kUp, "8", kEsc});
    EXPECT_EQ(r.project.penCountPairs(3), 8);
    EXPECT_EQ(r.cursors.countLine, 1);
    EXPECT_EQ(r.cursors.countSlot, 5);
}

TEST(DataCountScreen, ItemFieldsStoreWhatIsTyped) {
    CountRun r;
    ProfileProject& p = r.project;
    // Format of item 5 (9.34 -> 93), format of item 6 (12.5 -> 125), then
    // placement slot 4 of item 2, then the plan line's FH2 item.
    r.runInGrid(3, 9, {"9", ".", "3", "4", kRet, "1", "2", ".", "5"});
    EXPECT_EQ(p.itemFormatCode(5), 93.0f);
    EXPECT_EQ(p.itemFormatCode(6), 125.0f);
    CountRun r2;
    r2.runInGrid(2, 4, {"3", kRet, "7"});
    EXPECT_EQ(r2.project.itemPlacement(4), 3);
    EXPECT_EQ(r2.project.itemPlacement(5), 7);
    CountRun r3;
    r3.runInGrid(4, 2, {"1", "5"});
    EXPECT_EQ(r3.project.planItems(2, 1), 15);
    EXPECT_EQ(cellsText(r3.console.screen, 17, 35, 3), " 15");
}

TEST(DataCountScreen, KindChangesBetweenTextAndNumericAreAsked) {
    struct Case {
        std::vector<std::string> keys;
        int want;
        bool asked;
    };
    const Case cases[] = {
        {{"2", kRet}, 2, false},        // numeric to numeric: no question
        {{"0", kRet, "n"}, 1, true},    // refused: the old kind stays
        {{"0", kRet, "N"}, 1, true},
        {{"0", kRet, kEsc}, 1, true},
        {{"0", kRet, keys::kAltCancel}, 1, true},
        {{"0", kRet, "y"}, 0, true},
        {{"0", kRet, kRet}, 0, true},   // any other key stores it
    };
    for (const Case& c : cases) {
        CountRun r;
        r.runInGrid(1, 5, c.keys);  // item 3, kind 1
        ProfileProject& p = r.project;
        EXPECT_EQ(p.itemKind(3), c.want);
        EXPECT_EQ(p.itemKindBefore(3), 1);  // the row changes later, at the grid or the save
        const ScreenModel& question = r.backend.shots.at(3);
        std::string asked = rowText(question, 23);
        EXPECT_EQ(asked, c.asked ? "    この列のデータは消去されます (Y/N)" : "");
        if (c.asked) {
            EXPECT_EQ(cellsMarks(question, 23, 5, 34), std::string(34, 'M'));
            EXPECT_TRUE(question.cursorVisible);
        }
        // The question is cleared and the field shows the kind kept.
        EXPECT_EQ(rowText(r.console.screen, 23), "");
        EXPECT_EQ(cellsText(r.console.screen, 6, 11, 4), c.want == 0 ? "   0" : c.want == 2 ? "   2" : "   1");
    }
}

TEST(DataCountScreen, KindChangeWithoutAStorageRowLeftIsRefused) {
    CountRun r;
    ProfileProject& p = r.project;
    p.itemCount() = 15;
    for (int k = 1; k <= 15; ++k) p.itemKind(k) = k <= 14 ? 0 : 1;
    assignRowsByKind(p);
    // Item 15 to text: there are only 14 text rows.
    r.runInGrid(1, 29, {"0", kRet, "y", "x"});
    EXPECT_EQ(p.itemKind(15), 1);
    EXPECT_EQ(rowText(r.backend.shots.at(4), 23), "    データの記憶行が足りないため、種類の変更を取り消しました");
    EXPECT_EQ(rowText(r.console.screen, 23), "");
    EXPECT_EQ(cellsText(r.console.screen, 6, 71, 4), "   1");
    // A text item going numeric frees nothing yet but has a numeric row to go to.
    CountRun r2;
    r2.project.itemCount() = 15;
    for (int k = 1; k <= 15; ++k) r2.project.itemKind(k) = k <= 14 ? 0 : 1;
    assignRowsByKind(r2.project);
    r2.runInGrid(1, 27, {"3", kRet, "y"});
    EXPECT_EQ(r2.project.itemKind(14), 3);
}

TEST(DataCountScreen, MoreThanSevenGroundLinesShowTheGroupOfTheCurrentTable) {
    CountRun r;
    ProfileProject& p = r.project;
    p.groundLineCount() = 10;
    for (int q = 1; q <= 22; ++q) p.penCountPairs(q) = static_cast<std::int16_t>(q);
    r.cursors.countField = 17;  // pen of ground line 8
    r.run({"4", "4", kLeft, kEsc});
    const ScreenModel& m = r.backend.shots.at(0);
    EXPECT_EQ(rowText(m, 2), "  地盤８    地盤９    地盤10");
    EXPECT_EQ(rowText(m, 3), "  17:  18   19:  20   21:  22");
    EXPECT_EQ(cellsMarks(m, 3, 1, 4), "MMMM");
    EXPECT_EQ(p.penCountPairs(17), 44);
    // Position 16 (count of ground line 7) is in the first group again.
    const ScreenModel& back = r.backend.shots.back();
    EXPECT_EQ(rowText(back, 2), "  表  示    地盤１    地盤２    地盤３    地盤４    地盤５    地盤６    地盤７");
    EXPECT_EQ(cellsMarks(back, 3, 76, 4), "MMMM");
    EXPECT_EQ(r.cursors.countField, 16);
}

}  // namespace
}  // namespace tavik
