#include "platform/sjis.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(Sjis, LiteralsBecomeShiftJisBytes) {
    EXPECT_EQ(sjis(u8"縦断図"), "\x8f\x63\x92\x66\x90\x7d");
    EXPECT_EQ(sjis(u8"ｱ"), "\xb1");  // half-width katakana: one byte
    EXPECT_EQ(sjis(u8"No.1"), "No.1");
    EXPECT_EQ(toUtf8("\x8f\x63\x92\x66\x90\x7d"), "縦断図");
}

TEST(Sjis, UnmappableInputGivesAResultNotACrash) {
    TextConversion t = utf8ToSjis("A\xF0\x9F\x98\x80" "B");  // an emoji has no Shift-JIS form
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.text, "A?B");
    EXPECT_EQ(t.firstBad, 1u);

    TextConversion u = sjisToUtf8("A\x81");  // a lead byte at the end
    EXPECT_FALSE(u.ok);
    EXPECT_EQ(u.text, "A\xEF\xBF\xBD");

    TextConversion bad = utf8ToSjis("\xC3(x");  // broken UTF-8
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.text.back(), 'x');
}

TEST(Sjis, WidthsAndCuts) {
    std::string text = sjis(u8"管ｱA");
    EXPECT_EQ(displayWidth(text), 4u);  // 2 + 1 + 1
    EXPECT_EQ(sjisCharLength(text, 0), 2u);
    EXPECT_EQ(sjisCharLength(text, 2), 1u);
    EXPECT_EQ(sjisPrefix(text, 1), "");  // never half a character
    EXPECT_EQ(sjisPrefix(text, 3), sjis(u8"管ｱ"));
    EXPECT_EQ(sjisLastCharStart(sjis(u8"Aソ")), 1u);
    // The trail byte of "ソ" is "\" and of "＼" is "_": upper-casing and
    // scanning leave them alone.
    EXPECT_EQ(sjisToUpper(sjis(u8"abcソｱz")), sjis(u8"ABCソｱZ"));
}

}  // namespace
}  // namespace tavik
