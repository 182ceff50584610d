#include <gtest/gtest.h>

#include <cstring>

#include "editors/data_editors.h"
#include "editors/screen_test_util.h"
#include "platform/files.h"
#include "project/profile_project.h"
#include "support/locale_scope.h"

namespace tavik {
namespace {

using test::cellsText;
using test::rowText;

// One run of the settings screen on a small project.
struct SettingsRun {
    test::SnapshotConsole backend;
    Console console{backend};
    ProfileProject project;
    EditorCursors cursors;
    int dialogCursor = 0;
    std::string plotFileName = "BEFORE";
    test::TempDir data;

    SettingsRun() {
        test::setMenuLabels(console);
        ProfileProject& p = project;
        resetForStartup(p);
        p.currentFileName = "SAMPLE";
        p.dataDirectory = data.prefix();
        p.bandCount() = 3;
        p.itemCount() = 5;
        p.groundLineCount() = 2;
        p.planCount() = 1;
        p.boldPen() = 2;
        p.textPen() = 3;
        p.verticalScale() = 100;
        p.horizontalScale() = 500;
        p.datumLevel() = 10.5f;
        p.bandWidth() = 1.5f;
        p.bandInterval() = 0.5f;
        p.barToLeft() = -1.25f;
        p.commandMode() = 2;
        assignRowsByKind(p);
        computeItemLayout(p, 5);
        updateBandGeometry(p);
    }

    // Runs the screen on `keys`, then leaves it: ESC, yes to END?, ESC in the
    // save dialog (nothing written).
    void run(std::vector<std::string> keys, bool thenLeave = true) {
        if (thenLeave) keys.insert(keys.end(), {keys::kEsc, "y", keys::kEsc});
        backend.pushKeys(keys);
        EditorSession session{console, project, cursors, dialogCursor, plotFileName};
        settingsScreen(session);
        EXPECT_EQ(backend.pendingKeys(), 0u);
        EXPECT_EQ(backend.exhaustedWaits, 0);
    }
};

TEST(SettingsScreen, FirstDrawShowsLabelsValuesAndKeyBar) {
    SettingsRun r;
    r.run({});
    ASSERT_FALSE(r.backend.shots.empty());
    test::expectScreen(r.backend.shots[0], TAVIK_TEST_DATA "/editors/settings_first_draw.screen");
    // The cells that matter, by hand: cell (c, r) at row 2r + 1, column
    // 24c - 6; "###" on lines 1 and 2, "######.###" below; the edited cell
    // (1, 1) black on magenta, the others yellow; labels at columns 5, 29, 53.
    const ScreenModel& first = r.backend.shots[0];
    struct Cell {
        int row, column;
        const char* text;
        const char* marks;
    };
    const Cell cells[] = {
        {3, 18, "  3", "MMM"},                 // bandCount, being edited
        {3, 42, "  5", "  6"},                 // itemCount
        {3, 66, "  2", "  6"},                 // groundLineCount
        {5, 42, "  2", "  6"},                 // boldPen
        {7, 18, "   100.000", "   6666666"},   // verticalScale
        {7, 42, "   500.000", "   6666666"},   // horizontalScale
        {7, 66, "    10.500", "    666666"},   // datumLevel
        {11, 18, "    -1.250", "    666666"},  // barToLeft
        {17, 66, "     2.000", "     66666"},  // commandMode
        {21, 66, "     0.000", "     66666"},  // pipeNumberItem, the last cell
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(test::cellsText(first, c.row, c.column, static_cast<int>(std::strlen(c.text))), c.text)
            << "row " << c.row << " column " << c.column;
        EXPECT_EQ(test::cellsMarks(first, c.row, c.column, static_cast<int>(std::strlen(c.marks))), c.marks)
            << "row " << c.row << " column " << c.column;
    }
    EXPECT_EQ(test::cellsText(first, 3, 5, 6), "帯の数");
    EXPECT_EQ(test::cellsText(first, 3, 29, 10), "DATA種類数");
    EXPECT_EQ(test::cellsText(first, 21, 53, 12), "管番号　　№");
    EXPECT_EQ(test::cellsText(first, 1, 4, 23), "縦断図作成data  :SAMPLE");
    // The declined save names no file and writes nothing.
    EXPECT_EQ(r.project.currentFileName, "");
    EXPECT_EQ(r.plotFileName, "BEFORE");
    EXPECT_TRUE(std::filesystem::is_empty(r.data.root));
}

struct MoveCase {
    int column, line;
    std::string key;
    int toColumn, toLine;
};

TEST(SettingsScreen, KeysMoveBetweenTheThirtyCells) {
    const std::string f1 = keys::function(1), f2 = keys::function(2), f3 = keys::function(3), f4 = keys::function(4);
    const MoveCase cases[] = {
        {3, 10, keys::kReturn, 1, 1}, {3, 10, keys::kRight, 1, 1}, {3, 10, f2, 1, 1},
        {2, 4, keys::kReturn, 3, 4},  {3, 4, keys::kRight, 1, 5},  {1, 1, keys::kLeft, 1, 1},
        {1, 1, f1, 1, 1},             {1, 5, keys::kLeft, 3, 4},   {2, 5, f1, 1, 5},
        {2, 1, keys::kUp, 2, 10},     {2, 1, f3, 2, 10},           {3, 7, keys::kUp, 3, 6},
        {1, 10, keys::kDown, 1, 1},   {1, 10, f4, 1, 1},           {3, 2, keys::kDown, 3, 3},
        // Keys the screen does not take leave the cell as it is.
        {2, 6, keys::kHomeClr, 2, 6}, {2, 6, keys::function(5), 2, 6},
    };
    for (const MoveCase& m : cases) {
        SettingsRun r;
        r.cursors.settingsColumn = m.column;
        r.cursors.settingsLine = m.line;
        // The key, then a value typed into the cell it led to.
        r.run({m.key, "4"});
        EXPECT_EQ(r.cursors.settingsColumn, m.toColumn) << m.column << "," << m.line;
        EXPECT_EQ(r.cursors.settingsLine, m.toLine) << m.column << "," << m.line;
        EXPECT_EQ(r.project.settings(m.toColumn, m.toLine), 4.0f) << m.column << "," << m.line;
    }
}

TEST(SettingsScreen, TypedValuesAreStoredAndBandsFollowTheDefaults) {
    SettingsRun r;
    ProfileProject& p = r.project;
    p.bandGeometry(1, 2) = 2.0f;  // band 2 set on its own
    r.cursors.settingsColumn = 1;
    r.cursors.settingsLine = 4;
    r.run({"1", ".", "8", keys::kReturn, "0", ".", "2", "5"});
    EXPECT_FLOAT_EQ(p.bandWidth(), 1.8f);
    EXPECT_FLOAT_EQ(p.bandInterval(), 0.25f);
    EXPECT_FLOAT_EQ(p.bandGeometry(1, 1), 1.8f);
    EXPECT_FLOAT_EQ(p.bandGeometry(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(p.bandGeometry(1, 3), 1.8f);
    EXPECT_FLOAT_EQ(p.bandGeometry(2, 1), 0.25f);
    EXPECT_FLOAT_EQ(p.bandGeometry(2, 3), 0.25f);
    EXPECT_FLOAT_EQ(p.bandGeometry(1, 4), 0.0f);  // beyond bandCount
}

TEST(SettingsScreen, AFieldLeftUntouchedShowsAndKeepsTheStoredValue) {
    SettingsRun r;
    r.project.verticalScale() = 2.0005f;  // shown with three decimals as 2.001
    r.cursors.settingsColumn = 1;
    r.cursors.settingsLine = 3;
    r.run({keys::kReturn});
    EXPECT_EQ(r.project.verticalScale(), 2.0005f);
    ASSERT_GE(r.backend.shots.size(), 2u);
    EXPECT_EQ(cellsText(r.backend.shots[0], 7, 18, 10), "     2.001");  // while edited
    EXPECT_EQ(cellsText(r.backend.shots[1], 7, 18, 10), "     2.001");  // after it
}

TEST(SettingsScreen, BandCountAboveTwentyIsLimitedAndShownSo) {
    SettingsRun r;
    r.run({"2", "5", keys::kReturn});
    EXPECT_EQ(r.project.bandCount(), 20.0f);
    EXPECT_FLOAT_EQ(r.project.bandGeometry(1, 20), 1.5f);  // every band up to the count has its width
    // Read while cell (2, 1) is edited: cell (1, 1) shows the stored count.
    ASSERT_GE(r.backend.shots.size(), 4u);
    EXPECT_EQ(cellsText(r.backend.shots[3], 3, 18, 3), " 20");
}

TEST(SettingsScreen, AnswerOtherThanYesAtEndReturnsToTheSameCell) {
    SettingsRun r;
    r.cursors.settingsColumn = 2;
    r.cursors.settingsLine = 3;
    r.run({"7", keys::kEsc, "n", "9"});
    EXPECT_EQ(r.project.horizontalScale(), 9.0f);
    EXPECT_EQ(r.cursors.settingsColumn, 2);
    EXPECT_EQ(r.cursors.settingsLine, 3);
    // shots: 0 before "7", 1 before ESC, 2 at END?, 3 the screen again
    ASSERT_GE(r.backend.shots.size(), 4u);
    EXPECT_NE(rowText(r.backend.shots[2], 7).find("EEEEEEEE"), std::string::npos);
    EXPECT_EQ(rowText(r.backend.shots[3], 1).substr(rowText(r.backend.shots[3], 1).size() - 18), "縦断図の設定");
    EXPECT_EQ(cellsText(r.backend.shots[3], 7, 42, 10), "     7.000");
}

TEST(SettingsScreen, FinishingAppliesFormatsAndKindChanges) {
    SettingsRun r;
    ProfileProject& p = r.project;
    p.itemFormatCode(4) = 93;
    p.itemKind(3) = 0;  // numeric -> text, decided on the data-count screen
    p.textValues(3, 1) = "old";
    r.run({});
    EXPECT_EQ(p.itemFormat(4), "#####.###");
    EXPECT_EQ(p.itemKindBefore(3), 0);
    EXPECT_EQ(p.itemRow(3), 3);  // a fresh text row after rows 1 and 2
    EXPECT_EQ(p.textRowsUsed, 3);
    EXPECT_EQ(p.textValues(3, 1), "");
}

TEST(SettingsScreen, KindChangeWithoutARowLeftIsReportedAtEnd) {
    SettingsRun r;
    ProfileProject& p = r.project;
    p.itemCount() = 15;
    for (int i = 1; i <= 15; ++i) p.itemKind(i) = i <= 14 ? 0 : 1;
    assignRowsByKind(p);  // text rows 1..14 all taken
    p.itemKind(15) = 0;
    r.run({});
    EXPECT_EQ(p.itemKind(15), 1);
    ASSERT_GE(r.backend.shots.size(), 2u);
    EXPECT_EQ(rowText(r.backend.shots[1], 20), "    データの記憶行が足りないため、種類の変更を取り消しました");
}

TEST(SettingsScreen, YesSavesUnderTheChosenNameAndReturns) {
    SettingsRun r;
    ProfileProject& p = r.project;
    p.itemCount() = 5;
    p.penCountPairs(2) = 0;  // no stations
    p.groundLineCount() = 0;
    p.planCount() = 0;
    p.bandCount() = 0;
    // END? yes, then a new name in the empty directory and yes to the question.
    r.run({keys::kEsc, keys::kReturn, "n", "e", "w", keys::kReturn, "y"}, false);
    EXPECT_EQ(p.currentFileName, "NEW");
    EXPECT_EQ(r.plotFileName, "NEW");
    EXPECT_EQ(r.dialogCursor, 1);
    std::string saved = r.data.read("NEW.td");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.substr(0, 21 + 35), std::string("Tavik DATA  Ver 2.1\r\n") + "      0.000      5.000      0.000\r\n");
}

TEST(SettingsScreen, FailedSaveIsReportedAndNothingIsWritten) {
    // On a Japanese workstation the whole message is Japanese: what failed,
    // the file the user saves (not the temporary written first), and the
    // system's reason.
    test::LocaleScope inLocale("ja_JP.UTF-8");
    SettingsRun r;
    resetFileFaults();
    fileFaults().failWriteAt = 1;
    r.run({keys::kEsc, "y", "N", "E", "W", keys::kReturn, keys::kReturn, "x"}, false);
    resetFileFaults();
    EXPECT_FALSE(r.data.exists("NEW.td"));
    EXPECT_EQ(r.plotFileName, "BEFORE");
    ASSERT_FALSE(r.backend.shots.empty());
    const ScreenModel& shown = r.backend.shots.back();
    EXPECT_EQ(rowText(shown, 14), "Hit any key !!");
    EXPECT_EQ(rowText(shown, 12) + rowText(shown, 13),
              "保存できませんでした: " + r.data.prefix() + "NEW.td に書き込めません: 入力/出力エラーです");
}

TEST(SettingsScreen, FunctionKeysOpenTheOtherScreensAndComeBack) {
    SettingsRun r;
    ProfileProject& p = r.project;
    p.bandCount() = 25;
    // f10: data-count screen, left with ESC; f9: band items (count first
    // limited to 20), left with ESC.
    r.run({keys::function(10), keys::kEsc, keys::function(9), keys::kEsc});
    EXPECT_EQ(p.bandCount(), 20.0f);
    bool sawCountScreen = false;
    for (const ScreenModel& m : r.backend.shots)
        if (rowText(m, 1).find("データ数入力") != std::string::npos) sawCountScreen = true;
    EXPECT_TRUE(sawCountScreen);
    // The key bar labels the settings screen sets come back with it.
    EXPECT_EQ(r.console.functionKeyLabels[9], sjis(u8" 設定 "));
}

}  // namespace
}  // namespace tavik
