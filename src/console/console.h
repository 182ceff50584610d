// The text console: the screen operations every screen is built from, acting
// on the 80 x 25 Shift-JIS cell model, and the key model.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/console_backend.h"

namespace tavik {

enum Colour { kBlack = 0, kBlue = 1, kRed = 2, kMagenta = 3, kGreen = 4, kCyan = 5, kYellow = 6, kWhite = 7 };

// Key codes of the key model.
namespace keys {
inline const std::string kReturn = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline std::string special(unsigned char code) { return std::string(1, '\0') + static_cast<char>(code); }
inline const std::string kUp = special(72);
inline const std::string kDown = special(80);
inline const std::string kLeft = special(75);
inline const std::string kRight = special(77);
inline const std::string kHomeClr = special(71);
inline const std::string kHelp = special(79);
inline const std::string kRollUp = special(81);
inline const std::string kRollDown = special(73);
inline const std::string kInsert = special(82);
inline const std::string kDelete = special(83);
inline const std::string kAltSelect = special(147);
inline const std::string kAltCancel = special(154);
// The help key (Ctrl-G on a terminal): opens the help page of the screen in
// use wherever a screen waits for a key (see console/help_page.h).
inline const std::string kHelpPage = special(240);
// f1..f10 -> 0,59 .. 0,68
inline std::string function(int n) { return special(static_cast<unsigned char>(58 + n)); }
}  // namespace keys

struct Console {
    explicit Console(ConsoleBackend& b)
        : backend(&b),
          keepCells(b.keepsScreen() && !b.discardsText()),
          keysWithoutWaiting(b.keysWithoutWaiting()),
          discardsText(b.discardsText()) {}
    ScreenModel screen;
    ConsoleBackend* backend;
    bool keepCells;           // false: batch output, only the cursor is followed
    bool keysWithoutWaiting;  // false: a read without waiting never finds a key
    bool discardsText;        // true: nothing printed is shown, text made only to print may be skipped
    // Labels of f1..f10 for the editors' key line (index 0 unused).
    std::array<std::string, 11> functionKeyLabels{};
    // The help page the help key opens: the folder of the help files (empty:
    // none installed), the screen in use and the field under the cursor.
    std::string helpDirectory;
    std::string helpScreen;
    std::string helpField;
};

void clearScreen(Console& c);
void setColour(Console& c, int fg);
void setColour(Console& c, int fg, int bg);
void moveCursor(Console& c, int row, int column);
void moveCursorRow(Console& c, int row);
void moveCursorColumn(Console& c, int column);
void setCursor(Console& c, bool visible);
void setCursor(Console& c, bool visible, int startLine);
void setCursor(Console& c, bool visible, int startLine, int endLine);
void printText(Console& c, std::string_view sjisText);
void printLine(Console& c, std::string_view sjisText = {});
void printBlanks(Console& c, int n);
// A line of its own (after whatever was printed on the current line) that a
// quiet batch run shows too: what a run wrote, warnings, errors.
void printNotice(Console& c, std::string_view sjisText);
int cursorRow(const Console& c);
std::string readKeyNow(Console& c);
// Waits for a key. The help key is not returned: it shows the help page of
// the screen in use and the wait goes on when the page is left.
std::string waitKey(Console& c);
void discardPendingKeys(Console& c);
void systemKeyLineOff(Console& c);
void setConsoleMode(Console& c, int mode);
void ringBell(Console& c);
// Shows the model now (the terminal backend also does this before every key read).
void flushScreen(Console& c);

// The text of one screen row as Shift-JIS bytes (80 bytes), for tests and dumps.
std::string screenRowText(const Console& c, int row);

}  // namespace tavik
