// Shift-JIS screen text as it is sent to a terminal or written as plain
// lines: never a control byte, so that no text (a data file's contents, a file
// name) can ever become an escape sequence.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

// One character of the screen (one byte, or the two bytes of a double-byte
// character) as UTF-8. Control bytes become a blank; a byte or pair that is
// not a character becomes "?" (one per screen column). `wide` is true when
// the result is known to take two columns on every terminal; other
// double-byte characters (Greek, box drawing, some symbols) may be shown one
// column wide by some terminals.
struct DisplayGlyph {
    std::string utf8;
    bool wide = false;
};
DisplayGlyph displayGlyph(std::string_view sjisChar);

// A whole text as UTF-8 with the same replacements.
std::string displayUtf8(std::string_view sjisText);
// The same, appended to `out`.
void appendDisplayUtf8(std::string& out, std::string_view sjisText);
// A whole text kept in Shift-JIS, control bytes replaced by blanks and a lead
// byte that starts no character by "?".
std::string displaySjis(std::string_view sjisText);

}  // namespace tavik
