#include "console/console.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/help_page.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

void scrollUp(ScreenModel& s) {
    for (int r = 0; r + 1 < kScreenRows; ++r) s.cells[r] = s.cells[r + 1];
    s.cells[kScreenRows - 1].fill(ScreenCell{' ', static_cast<std::uint8_t>(s.fg), 0, false});
}

void newLine(ScreenModel& s, bool cells = true) {
    s.column = 1;
    if (s.row >= kScreenRows) {
        if (cells) scrollUp(s);
        s.row = kScreenRows;
    } else {
        ++s.row;
    }
}

// Puts one character (1 or 2 bytes) at the cursor and advances.
void putChar(ScreenModel& s, std::string_view ch) {
    if (ch.size() == 2 && s.column == kScreenColumns) newLine(s);  // never split a double-byte character
    for (std::size_t k = 0; k < ch.size(); ++k) {
        if (s.column > kScreenColumns) newLine(s);
        ScreenCell& cell = s.cells[s.row - 1][s.column - 1];
        // Overwriting half of a double-byte character blanks its other half.
        if (k == 0 && cell.trail && s.column > 1) s.cells[s.row - 1][s.column - 2] = ScreenCell{' ', cell.fg, cell.bg, false};
        if (k + 1 == ch.size() && s.column < kScreenColumns) {
            ScreenCell& after = s.cells[s.row - 1][s.column];
            if (after.trail) after = ScreenCell{' ', after.fg, after.bg, false};
        }
        cell = ScreenCell{ch[k], static_cast<std::uint8_t>(s.fg), static_cast<std::uint8_t>(s.bg), k == 1};
        ++s.column;
    }
}

// Puts a text at the cursor; single-byte characters, most of every text,
// without the general path. With `lineEnds`, CR and LF end the line.
// Bytes that end a run of single-byte characters: lead bytes, and CR and LF
// (which end a run only where they end lines).
constexpr std::array<bool, 256> kRunStops = [] {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = isSjisLeadByte(static_cast<unsigned char>(b));
    return t;
}();

// Advances the cursor over `count` single-byte characters: each one first
// wraps a full line, then advances, so up to the end of the line they only
// advance.
void advanceSingleBytes(ScreenModel& s, std::size_t count) {
    while (count > 0) {
        if (s.column > kScreenColumns) newLine(s, false);
        std::size_t room = static_cast<std::size_t>(kScreenColumns + 1 - s.column);
        std::size_t step = std::min(count, room);
        s.column += static_cast<int>(step);
        count -= step;
    }
}

void putText(ScreenModel& s, std::string_view text, bool lineEnds, bool cells) {
    if (!cells) {
        // Only where the cursor ends up.
        for (std::size_t i = 0; i < text.size();) {
            unsigned char b = static_cast<unsigned char>(text[i]);
            if (lineEnds && (b == '\r' || b == '\n')) {
                newLine(s, false);
                ++i;
                continue;
            }
            if (!isSjisLeadByte(b)) {
                std::size_t end = i + 1;
                // Eight bytes at a time while they are plain ASCII (and, where
                // they would end lines, not control bytes).
                while (end + 8 <= text.size()) {
                    std::uint64_t w;
                    std::memcpy(&w, text.data() + end, sizeof w);
                    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
                    if ((w & kHighs) != 0) break;
                    if (lineEnds && ((w - kOnes * 0x0E) & ~w & kHighs) != 0) break;
                    end += 8;
                }
                while (end < text.size()) {
                    unsigned char e = static_cast<unsigned char>(text[end]);
                    if (kRunStops[e] || (lineEnds && (e == '\r' || e == '\n'))) break;
                    ++end;
                }
                advanceSingleBytes(s, end - i);
                i = end;
                continue;
            }
            std::size_t n = i + 1 < text.size() ? 2 : 1;
            if (n == 2 && s.column == kScreenColumns) newLine(s, false);
            for (std::size_t k = 0; k < n; ++k) {
                if (s.column > kScreenColumns) newLine(s, false);
                ++s.column;
            }
            i += n;
        }
        return;
    }
    const auto fg = static_cast<std::uint8_t>(s.fg), bg = static_cast<std::uint8_t>(s.bg);
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (lineEnds && (b == '\r' || b == '\n')) {
            newLine(s);
            ++i;
            continue;
        }
        if (isSjisLeadByte(b) && i + 1 < text.size()) {
            putChar(s, text.substr(i, 2));
            i += 2;
            continue;
        }
        if (s.column > kScreenColumns) newLine(s);
        auto& row = s.cells[s.row - 1];
        int c = s.column - 1;
        ScreenCell& cell = row[c];
        if (cell.trail && c > 0) row[c - 1] = ScreenCell{' ', cell.fg, cell.bg, false};
        if (c + 1 < kScreenColumns && row[c + 1].trail) row[c + 1] = ScreenCell{' ', row[c + 1].fg, row[c + 1].bg, false};
        cell = ScreenCell{static_cast<char>(b), fg, bg, false};
        ++s.column;
        ++i;
    }
}

}  // namespace

void clearScreen(Console& c) {
    for (auto& row : c.screen.cells) row.fill(ScreenCell{' ', static_cast<std::uint8_t>(c.screen.fg), 0, false});
    c.screen.row = 1;
    c.screen.column = 1;
    c.backend->screenCleared();
}

void setColour(Console& c, int fg) { c.screen.fg = std::clamp(fg, 0, 7); }

void setColour(Console& c, int fg, int bg) {
    c.screen.fg = std::clamp(fg, 0, 7);
    c.screen.bg = std::clamp(bg, 0, 7);
}

void moveCursor(Console& c, int row, int column) {
    moveCursorRow(c, row);
    moveCursorColumn(c, column);
}
void moveCursorRow(Console& c, int row) {
    int r = std::clamp(row, 1, kScreenRows);
    if (r != c.screen.row) c.backend->cursorMoved();
    c.screen.row = r;
}
void moveCursorColumn(Console& c, int column) {
    int col = std::clamp(column, 1, kScreenColumns);
    if (col != c.screen.column) c.backend->cursorMoved();
    c.screen.column = col;
}

void setCursor(Console& c, bool visible) { c.screen.cursorVisible = visible; }
void setCursor(Console& c, bool visible, int startLine) {
    c.screen.cursorVisible = visible;
    c.screen.cursorStart = std::clamp(startLine, 0, 15);
}
void setCursor(Console& c, bool visible, int startLine, int endLine) {
    setCursor(c, visible, startLine);
    c.screen.cursorEnd = std::clamp(endLine, 0, 15);
}

void printText(Console& c, std::string_view text) {
    putText(c.screen, text, true, c.keepCells);
    c.backend->textPrinted(text, false);
}

void printLine(Console& c, std::string_view text) {
    putText(c.screen, text, false, c.keepCells);
    newLine(c.screen, c.keepCells);
    c.backend->textPrinted(text, true);
}

void printNotice(Console& c, std::string_view text) {
    if (c.screen.column != 1) newLine(c.screen, c.keepCells);
    putText(c.screen, text, false, c.keepCells);
    newLine(c.screen, c.keepCells);
    c.backend->noticePrinted(text);
}

void printBlanks(Console& c, int n) {
    static constexpr std::string_view kBlanks =
        "                                                                                ";
    while (n > 0) {
        int k = std::min(n, static_cast<int>(kBlanks.size()));
        std::string_view blanks = kBlanks.substr(0, static_cast<std::size_t>(k));
        if (c.keepCells) putText(c.screen, blanks, true, true);
        else advanceSingleBytes(c.screen, blanks.size());
        c.backend->blanksPrinted(blanks);
        n -= k;
    }
}

int cursorRow(const Console& c) { return c.screen.row; }

std::string readKeyNow(Console& c) {
    c.backend->present(c.screen);
    return c.backend->readKey(false);
}

std::string waitKey(Console& c) {
    for (;;) {
        c.backend->present(c.screen);
        std::string key = c.backend->readKey(true);
        if (key != keys::kHelpPage) return key;
        showHelpPage(c);
    }
}

void discardPendingKeys(Console& c) {
    while (!c.backend->readKey(false).empty()) {
    }
}

void systemKeyLineOff(Console&) {
    // The terminal has no system function-key line of its own; nothing to hide.
}

void setConsoleMode(Console& c, int mode) { c.backend->setMode(mode); }

void ringBell(Console& c) { c.backend->bell(); }

void flushScreen(Console& c) { c.backend->present(c.screen); }

std::string screenRowText(const Console& c, int row) {
    std::string out;
    for (const ScreenCell& cell : c.screen.cells[std::clamp(row, 1, kScreenRows) - 1]) out += cell.byte;
    return out;
}

}  // namespace tavik
