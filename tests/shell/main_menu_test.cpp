/*
 * Runs the main menu on scripted keys and checks the drawn screen, the returned MenuAction and the
 * choice left in the ShellState. The keys are queued before the call, and the last one has to end
 * the menu: Return or kAltSelect for Work, Esc or kAltCancel for End, kHomeClr for DriveChange.
 * Other keys move the highlight between the two items.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/sjis.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"

namespace tavik {
namespace {

struct MainMenu : ::testing::Test {
    test::ScriptConsole keys;
    // Built on keys, which therefore has to be declared before it.
    Console con{keys};
    ShellState shell;

    // Rows and columns count from 1, and n is in bytes: a double-byte character takes two, so four
    // of them need n = 8.
    std::string text(int row, int column, std::size_t n) { return screenRowText(con, row).substr(column - 1, n); }
    const ScreenCell& cell(int row, int column) { return con.screen.cells[row - 1][column - 1]; }
    void expectColours(int row, int column, int fg, int bg) {
        EXPECT_EQ(cell(row, column).fg, fg) << row << "," << column;
        EXPECT_EQ(cell(row, column).bg, bg) << row << "," << column;
    }
};

TEST_F(MainMenu, ScreenLayoutAndColours) {
    keys.pushKey(keys::kEsc);
    EXPECT_EQ(mainMenu(con, shell), MenuAction::End);
    // 27 columns: the 6-wide field shows "2.36  ", two blanks follow.
    EXPECT_EQ(text(3, 19, 28), sjis(u8"  ＴＡＶＩＫ  Ver  2.36     "));
    expectColours(3, 19, kBlack, kRed);
    // The red title covers columns 19 to 45 (19 + 27 - 1), and column 46 is the first one outside
    // it.
    expectColours(3, 45, kBlack, kRed);
    expectColours(3, 46, kBlack, kBlack);
    EXPECT_EQ(text(8, 32, 8), sjis(u8"作業選択"));
    expectColours(8, 32, kWhite, kBlack);
    EXPECT_EQ(text(14, 50, 10), sjis(u8"ret : 選択"));
    EXPECT_EQ(text(15, 50, 10), sjis(u8"ESC : 終了"));
    EXPECT_EQ(text(16, 50, 22), sjis(u8"HOME CLR :ドライブ変更"));
    EXPECT_EQ(text(18, 50, 9), sjis(u8"以外:変更"));
    expectColours(18, 50, kWhite, kBlack);
    EXPECT_EQ(text(10, 20, 11), sjis(u8"DATA の修正"));
    EXPECT_EQ(text(10, 41, 10), " PLOTTING ");
    expectColours(10, 20, kBlack, kMagenta);
    expectColours(10, 41, kYellow, kBlack);
    // The blanks around the items: column 19, columns 31 to 40 and column 51, 12 in all.
    EXPECT_EQ(text(10, 19, 1) + text(10, 31, 10) + text(10, 51, 1), std::string(12, ' '));
    EXPECT_FALSE(con.screen.cursorVisible);
    ASSERT_FALSE(keys.modes.empty());
    EXPECT_EQ(keys.modes.front(), 0);
    EXPECT_EQ(con.functionKeyLabels[1], sjis(u8"  ←  "));
    EXPECT_EQ(con.functionKeyLabels[5], " PF5  ");
    EXPECT_EQ(con.functionKeyLabels[8], sjis(u8" 化粧 "));
    EXPECT_EQ(con.functionKeyLabels[10], sjis(u8" 次頁 "));
}

TEST_F(MainMenu, AnyOtherKeyTogglesOnlyTheItems) {
    keys.pushKeys({"a", keys::kReturn});
    ASSERT_EQ(mainMenu(con, shell), MenuAction::Work);
    EXPECT_EQ(shell.menuChoice, 2);
    expectColours(10, 20, kYellow, kBlack);
    expectColours(10, 41, kBlack, kMagenta);
    // Pressed again it toggles back; arrows and function keys toggle too.
    keys.pushKeys({"a", "a", keys::kUp, keys::function(3), keys::kAltSelect});
    ASSERT_EQ(mainMenu(con, shell), MenuAction::Work);
    EXPECT_EQ(shell.menuChoice, 1);
    expectColours(10, 20, kBlack, kMagenta);
}

TEST_F(MainMenu, EndingKeysAndTheDriveChange) {
    keys.pushKey(keys::kAltCancel);
    EXPECT_EQ(mainMenu(con, shell), MenuAction::End);
    keys.pushKey(keys::kHomeClr);
    EXPECT_EQ(mainMenu(con, shell), MenuAction::DriveChange);
}

TEST_F(MainMenu, KeysTypedAheadAreDiscardedAndTheChoiceStartsAtOne) {
    // Set to 2 so that the reset to 1 can be seen.
    shell.menuChoice = 2;
    keys.typedAhead = {keys::kReturn, keys::kEsc};
    keys.pushKey(keys::kReturn);
    EXPECT_EQ(mainMenu(con, shell), MenuAction::Work);
    EXPECT_EQ(shell.menuChoice, 1);
    // Had the typed-ahead Return been taken, the result would also be Work, but the pushed Return
    // would still be waiting.
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

TEST_F(MainMenu, EndScreen) {
    // Text and colours unlike the expected ones, so that the clearing and the colour change show.
    setColour(con, kWhite, kBlue);
    printText(con, "x");
    endScreen(con);
    EXPECT_EQ(screenRowText(con, 1), std::string(80, ' '));
    EXPECT_EQ(con.screen.fg, kYellow);
    EXPECT_EQ(con.screen.bg, kBlack);
    ASSERT_FALSE(keys.modes.empty());
    EXPECT_EQ(keys.modes.back(), 88);
}

}  // namespace
}  // namespace tavik
