#include "console/field_editor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/console.h"
#include "console/format_patterns.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// Cursor shapes: an underline while the field is entered, a half-height
// block once something has been typed.
constexpr int kUnderlineStart = 14;
constexpr int kHalfBlockStart = 8;
constexpr int kCursorEnd = 15;

// Whether `token` occurs in the key string, starting on a character (so the
// second byte of a double-byte character never counts as a letter).
bool allows(std::string_view allowedKeys, std::string_view token) {
    for (std::size_t i = 0; i < allowedKeys.size(); i += sjisCharLength(allowedKeys, i))
        if (allowedKeys.substr(i, token.size()) == token) return true;
    return false;
}

// The result code of a key that ends the edit for any field (0 = none).
int commonResultCode(const std::string& key, std::string_view allowedKeys) {
    if (key == keys::kReturn) return 1;
    if (key == keys::kEsc) return 2;
    static const std::string* const kArrowKeys[] = {&keys::kUp, &keys::kDown, &keys::kLeft, &keys::kRight};
    static const char8_t* const kArrowTokens[] = {u8"↑", u8"↓", u8"←", u8"→"};
    for (int i = 0; i < 4; ++i)
        if (key == *kArrowKeys[i]) return allows(allowedKeys, sjis(kArrowTokens[i])) ? 3 + i : 0;
    if (key == keys::kHomeClr) return allows(allowedKeys, "ho") ? 7 : 0;
    if (key == keys::kHelp) return allows(allowedKeys, "he") ? 8 : 0;
    if (key == keys::kRollUp) return allows(allowedKeys, "ru") ? 9 : 0;
    if (key == keys::kRollDown) return allows(allowedKeys, "rd") ? 10 : 0;
    for (int n = 1; n <= 10; ++n) {
        if (key == keys::function(n)) {
            const char token[2] = {static_cast<char>(n == 10 ? '0' : '0' + n), '\0'};
            return allows(allowedKeys, token) ? 10 + n : 0;
        }
    }
    return 0;
}

bool isSpecialKey(const std::string& key) { return !key.empty() && key[0] == '\0'; }

// Removes the last character (both bytes of a double-byte one).
void removeLastCharacter(std::string& buffer) {
    if (!buffer.empty()) buffer.erase(sjisLastCharStart(buffer));
}

void redrawAfterBackspace(Console& c, const std::string& buffer, int row, int column, int editColour) {
    setColour(c, kBlack, editColour);
    moveCursor(c, row, column);
    printText(c, buffer + " ");
    moveCursor(c, row, column);
    printText(c, buffer);
}

void blankField(Console& c, int row, int column, int width, int editColour) {
    setColour(c, kBlack, editColour);
    moveCursor(c, row, column);
    printBlanks(c, width);
}

void drawTyped(Console& c, std::string_view shown, int row, int column) {
    moveCursor(c, row, column);
    setCursor(c, true, kHalfBlockStart, kCursorEnd);
    printText(c, shown);
}

std::string textPattern(int width) { return "&" + std::string(static_cast<std::size_t>(std::max(width, 2) - 2), ' ') + "&"; }

std::string numberPattern(int width, int decimals) {
    if (decimals <= 0) return std::string(static_cast<std::size_t>(std::max(width, 0)), '#');
    return std::string(static_cast<std::size_t>(std::max(width - decimals - 1, 0)), '#') + "." +
           std::string(static_cast<std::size_t>(decimals), '#');
}

// The field as it is edited: underline cursor, black on the edit colour.
void beginEdit(Console& c, const std::string& pattern, const FormatArg& value, int row, int column, int editColour) {
    moveCursor(c, row, column);
    setCursor(c, true, kUnderlineStart, kCursorEnd);
    setColour(c, kBlack, editColour);
    printFormatted(c, pattern, {value});
}

// Backspace and the keys that end an edit in both editors. True when `key`
// was one of them; `ended` then says whether the edit is over.
bool commonKey(Console& c, const std::string& key, std::string& buffer, int row, int column, int editColour,
               std::string_view allowedKeys, int& resultCode, bool& ended) {
    if (key == keys::kBackspace) {
        if (!buffer.empty()) {
            removeLastCharacter(buffer);
            redrawAfterBackspace(c, buffer, row, column, editColour);
        }
        return true;
    }
    if (int code = commonResultCode(key, allowedKeys)) {
        resultCode = code;
        ended = true;
        return true;
    }
    return false;
}

// The field as it stays on the screen. After an edit the field's edit
// background is taken away again: with the display colour alone it would
// stay on (yellow on yellow for the 6/6 fields, which cannot be read). A
// display-only call keeps the background the caller set.
void finalDisplay(Console& c, const std::string& pattern, const FormatArg& value, int row, int column,
                  int displayColour, bool afterEdit) {
    moveCursor(c, row, column);
    setCursor(c, false);
    if (afterEdit) {
        setColour(c, displayColour, kBlack);
    } else {
        setColour(c, displayColour);
    }
    printFormatted(c, pattern, {value});
}

}  // namespace

void editTextField(Console& c, std::string& value, int column, int row, int width, int editColour, int displayColour,
                   int& resultCode, std::string_view allowedKeys) {
    if (width < 2) printLine(c, sjis(u8"ｌ％エラー"));
    const std::string pattern = textPattern(width);
    if (allowedKeys != "ret") {
        beginEdit(c, pattern, value, row, column, editColour);
        std::string buffer;
        for (;;) {
            std::string key = waitKey(c);
            bool ended = false;
            if (commonKey(c, key, buffer, row, column, editColour, allowedKeys, resultCode, ended)) {
                if (ended) break;
                continue;
            }
            // Text: one single-byte character or one double-byte character.
            // Other special keys (INS, DEL, keys not allowed here) and control
            // codes are ignored.
            if (key.empty() || isSpecialKey(key) || key.size() > 2) continue;
            unsigned char b = static_cast<unsigned char>(key[0]);
            if (b < 0x20 || b == 0x7F || (key.size() == 2 && !isSjisLeadByte(b))) continue;
            if (static_cast<int>(buffer.size()) >= width) continue;
            if (buffer.empty()) blankField(c, row, column, width, editColour);
            buffer += key;
            // A double-byte character typed into the last column makes the
            // buffer one byte longer than the field; the display cuts it.
            drawTyped(c, sjisPrefix(buffer, static_cast<std::size_t>(std::max(width, 0))), row, column);
        }
        if (!buffer.empty()) value = buffer;
    }
    finalDisplay(c, pattern, value, row, column, displayColour, allowedKeys != "ret");
}

void editNumberField(Console& c, double& value, int column, int row, int width, int decimals, int editColour,
                     int displayColour, int& resultCode, std::string_view allowedKeys) {
    if (decimals > width - 1) {
        decimals = width - 1;
        printLine(c, sjis(u8"ｌ％，ｋ％エラー"));
    }
    if (decimals < 0) decimals = 0;
    const std::string pattern = numberPattern(width, decimals);
    if (allowedKeys != "ret") {
        beginEdit(c, pattern, value, row, column, editColour);
        std::string buffer;
        for (;;) {
            std::string key = waitKey(c);
            bool ended = false;
            if (commonKey(c, key, buffer, row, column, editColour, allowedKeys, resultCode, ended)) {
                if (ended) break;
                continue;
            }
            if (key.size() != 1) continue;
            char ch = key[0];
            if ((ch >= '0' && ch <= '9') || ch == '.' || ch == '-') {
                if (static_cast<int>(buffer.size()) >= width) continue;
                buffer += ch;
                if (buffer.size() == 1) blankField(c, row, column, width, editColour);
                drawTyped(c, buffer, row, column);
                continue;
            }
            // The other printable characters end the edit when allowed:
            // a blank as 21, any other as its code (letters upper-cased first).
            if (ch == ' ') {
                if (allows(allowedKeys, " ")) {
                    resultCode = 21;
                    break;
                }
                continue;
            }
            if (ch > ' ' && ch < 0x7F && ch != ':') {
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
                if (allows(allowedKeys, std::string_view(&ch, 1))) {
                    resultCode = static_cast<unsigned char>(ch);
                    break;
                }
            }
        }
        if (!buffer.empty()) {
            const int places = width - decimals - (decimals > 0 ? 1 : 0);
            if (numericPrefixValue(buffer) > std::pow(10.0, places))
                buffer = buffer.substr(0, static_cast<std::size_t>(std::max(places - 1, 0)));
            value = numericPrefixValue(buffer);
        }
    }
    finalDisplay(c, pattern, value, row, column, displayColour, allowedKeys != "ret");
}

}  // namespace tavik
