// Screen texts found by fuzzing the terminal output, kept as ordinary tests.
#include "platform/display_text.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace tavik
