// Screen texts found by fuzzing the terminal output, kept as ordinary tests.
#include "platform/display_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sjis.h"

namespace tavik {
namespace {

// A lead byte followed by a byte that cannot end a double-byte character is
// no character: the lead byte is shown as "?" and the byte after it is taken
// on its own, so a control byte behind a lead byte (an ESC in a file name)
// still never reaches the terminal. A lead byte at the very end is "?" too.
TEST(DisplayTextRegression, AControlByteBehindALeadByteIsBlanked) {
    struct Case {
        std::string in, sjis;
    };
    const Case cases[] = {
        {"\x81\x1b[31m", "? [31m"},
        {"\x81\r", "? "},
        {"\x9f\x7f" "a", "? a"},
        {"ab\x81", "ab?"},
        {"\x81\x40\x95\x5c", "\x81\x40\x95\x5c"},  // a full-width blank and a character whose trail byte is "\"
        {"\xe0\xfc", "\xe0\xfc"},
    };
    for (const Case& c : cases) EXPECT_EQ(displaySjis(c.in), c.sjis) << c.sjis;
    EXPECT_EQ(displayUtf8("\x81\x1b[31m"), "??[31m");
}

// Long runs of plain text are passed through several bytes at a time: any
// byte anywhere in such a run is still shown as that one character would be.
TEST(DisplayTextRegression, EveryByteInsideALongRunIsShownAsOnItsOwn) {
    for (int b = 0; b < 256; ++b) {
        for (std::size_t at = 0; at < 18; ++at) {
            std::string text(24, 'a');
            text[at] = static_cast<char>(b);
            std::string expected;
            for (std::size_t i = 0; i < text.size();) {
                std::size_t n = isSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
                expected += displayGlyph(std::string_view(text).substr(i, n)).utf8;
                i += n;
            }
            ASSERT_EQ(displayUtf8(text), expected) << "byte " << b << " at " << at;
        }
    }
}

}  // namespace
}  // namespace tavik
