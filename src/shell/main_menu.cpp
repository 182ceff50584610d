#include "shell/main_menu.h"

#include "console/console.h"
#include "console/help_page.h"
#include "console/format_patterns.h"
#include "platform/sjis.h"
#include "shell/shell_state.h"

namespace tavik {
namespace {

void printAt(Console& c, int row, int column, int fg, int bg, const std::string& text) {
    setColour(c, fg, bg);
    moveCursor(c, row, column);
    printText(c, text);
}

}  // namespace

void setMenuKeyLabels(Console& c) {
    static const char8_t* const kLabels[10] = {u8"  ←  ",  u8"  →  ",  u8"  ↑  ",  u8"  ↓  ",  u8" PF5  ",
                                               u8" PF6  ", u8" PF7  ", u8" 化粧 ", u8" 項目 ", u8" 次頁 "};
    for (int i = 0; i < 10; ++i) c.functionKeyLabels[i + 1] = sjis(kLabels[i]);
}

void drawMenuItems(Console& c, int menuChoice) {
    const int selectedFg = kBlack, selectedBg = kMagenta, otherFg = kYellow, otherBg = kBlack;
    printAt(c, 10, 20, menuChoice == 1 ? selectedFg : otherFg, menuChoice == 1 ? selectedBg : otherBg,
            sjis(u8"DATA の修正"));
    printAt(c, 10, 41, menuChoice == 2 ? selectedFg : otherFg, menuChoice == 2 ? selectedBg : otherBg,
            " PLOTTING ");
}

MenuAction mainMenu(Console& c, ShellState& shell) {
    setConsoleMode(c, 0);
    setColour(c, kBlack, kBlack);
    clearScreen(c);
    setMenuKeyLabels(c);
    setColour(c, kBlack, kRed);
    moveCursor(c, 3, 19);
    setCursor(c, false);
    printFormatted(c, sjis(u8"  ＴＡＶＩＫ  Ver  &    &  "), {shell.versionText});
    printAt(c, 8, 32, kWhite, kBlack, sjis(u8"作業選択"));
    printAt(c, 14, 50, kWhite, kBlack, sjis(u8"ret : 選択"));
    printAt(c, 15, 50, kWhite, kBlack, sjis(u8"ESC : 終了"));
    printAt(c, 16, 50, kWhite, kBlack, sjis(u8"HOME CLR :ドライブ変更"));
    printAt(c, 17, 50, kWhite, kBlack, sjis(u8"N   : 新規作成"));
    printAt(c, 18, 50, kWhite, kBlack, sjis(u8"以外:変更"));
    setHelpTopicWithHint(c, "main_menu");
    discardPendingKeys(c);
    shell.menuChoice = 1;
    drawMenuItems(c, shell.menuChoice);
    for (;;) {
        std::string key = waitKey(c);
        if (key == keys::kReturn || key == keys::kAltSelect) return MenuAction::Work;
        if (key == keys::kEsc || key == keys::kAltCancel) return MenuAction::End;
        if (key == keys::kHomeClr) return MenuAction::DriveChange;
        if (key == "n" || key == "N") return MenuAction::NewProject;
        shell.menuChoice = shell.menuChoice == 1 ? 2 : 1;
        drawMenuItems(c, shell.menuChoice);
    }
}

void endScreen(Console& c) {
    setColour(c, kYellow, kBlack);
    clearScreen(c);
    setConsoleMode(c, 88);
}

}  // namespace tavik
