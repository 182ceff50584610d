/*
 * Pins down how bytes from a terminal become keys: a zero byte and a code for special keys and
 * mouse buttons, Shift-JIS for characters, "<bell>" for text that cannot be taken. Most tests pass
 * a whole input to decodeAllKeys, which also settles what is unfinished at its end. The others
 * feed a KeyDecoder piece by piece; it carries the incomplete bytes from one call to the next.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis.h"

namespace tavik {
namespace {

// Builds the zero byte by count, since the literal "\0" would convert to an empty string. sp(72),
// the up arrow, is the bytes 00 48; codes above 127, such as 147, still keep their byte value.
std::string sp(int code) { return std::string(1, '\0') + static_cast<char>(code); }

struct Case {
    const char* name;
    std::string bytes;
    // The keys expected, in order; an empty list means that the whole input is swallowed.
    std::vector<std::string> keys;
};

TEST(KeyDecoder, TableOfSequences) {
    const std::string esc = "\x1b";
    // Different inputs may share a key: "[23~" and a left press both give 147, "[24~" and a right
    // press 154. In the x10 form the button is sent plus 32, so a blank is left (0), a double
    // quote right (2) and "#" a release (3), which gives no key; the "!!" after it is the position
    // and must not come out as typed text.
    const std::vector<Case> cases = {
        {"printable", "aZ9 ", {"a", "Z", "9", " "}},
        {"return cr and lf", "\r\n", {"\r", "\r"}},
        {"backspace 8 and 127", "\x08\x7f", {"\b", "\b"}},
        {"lone esc", esc, {esc}},
        {"xterm arrows", esc + "[A" + esc + "[B" + esc + "[D" + esc + "[C", {sp(72), sp(80), sp(75), sp(77)}},
        {"application arrows", esc + "OA" + esc + "OB" + esc + "OD" + esc + "OC", {sp(72), sp(80), sp(75), sp(77)}},
        {"arrow with modifier", esc + "[1;5A", {sp(72)}},
        {"home and end xterm", esc + "[H" + esc + "[F" + esc + "OH" + esc + "OF", {sp(71), sp(79), sp(71), sp(79)}},
        {"home and end vt220", esc + "[1~" + esc + "[4~", {sp(71), sp(79)}},
        {"home and end rxvt", esc + "[7~" + esc + "[8~", {sp(71), sp(79)}},
        {"page keys", esc + "[6~" + esc + "[5~", {sp(81), sp(73)}},
        {"insert delete", esc + "[2~" + esc + "[3~", {sp(82), sp(83)}},
        {"f1-f4 xterm", esc + "OP" + esc + "OQ" + esc + "OR" + esc + "OS", {sp(59), sp(60), sp(61), sp(62)}},
        {"f1-f5 vt220", esc + "[11~" + esc + "[12~" + esc + "[13~" + esc + "[14~" + esc + "[15~",
         {sp(59), sp(60), sp(61), sp(62), sp(63)}},
        {"f6-f10", esc + "[17~" + esc + "[18~" + esc + "[19~" + esc + "[20~" + esc + "[21~",
         {sp(64), sp(65), sp(66), sp(67), sp(68)}},
        {"linux console f1-f5", esc + "[[A" + esc + "[[B" + esc + "[[C" + esc + "[[D" + esc + "[[E",
         {sp(59), sp(60), sp(61), sp(62), sp(63)}},
        {"modified f1", esc + "[1;2P", {sp(59)}},
        {"f11 f12 select cancel", esc + "[23~" + esc + "[24~", {sp(147), sp(154)}},
        {"sgr mouse left press and release", esc + "[<0;10;5M" + esc + "[<0;10;5m", {sp(147)}},
        {"sgr mouse right press", esc + "[<2;1;1M", {sp(154)}},
        {"sgr mouse middle, wheel, motion", esc + "[<1;1;1M" + esc + "[<64;1;1M" + esc + "[<32;3;3M", {}},
        {"x10 mouse left and right", esc + "[M !!" + esc + "[M\"!!" + esc + "[M#!!", {sp(147), sp(154)}},
        {"keypad enter and digits", esc + "OM" + esc + "Op" + esc + "Oy" + esc + "On", {"\r", "0", "9", "."}},
        {"esc then letter", esc + "x", {esc, "x"}},
        {"esc esc", esc + esc, {esc, esc}},
        {"unknown sequences dropped", esc + "[99~" + esc + "[I" + esc + "[?1;2c" + "q", {"q"}},
        {"other control chars dropped", std::string("\x01\x09\x00", 3) + "k", {"k"}},
        {"utf-8 kanji", "\xe6\xbc\xa2", {sjis(u8"漢")}},
        {"utf-8 hiragana pair", "\xe3\x81\x82\xe3\x81\x84", {sjis(u8"あ"), sjis(u8"い")}},
        {"utf-8 half-width katakana", "\xef\xbd\xb1", {"\xb1"}},
        {"no shift-jis form rings", "\xe2\x82\xac" "a", {"<bell>", "a"}},  // euro sign
        {"broken utf-8 rings", "\xc3" "a" "\xff", {"<bell>", "a", "<bell>"}},
        {"unfinished utf-8 at end rings", "\xe6\xbc", {"<bell>"}},
        {"broken sequence: the next byte counts", esc + "[1" + "\r", {"\r"}},
        {"unfinished sequence at timeout", esc + "[", {esc, "["}},
    };
    // The end of the input acts as the timeout: a lone ESC becomes the key itself, and "ESC ["
    // becomes two keys. A sequence broken by a byte that cannot belong to it is dropped, but that
    // byte still counts, hence the "\r" after "ESC [1".
    for (const Case& c : cases) EXPECT_EQ(decodeAllKeys(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, ShiftJisTerminal) {
    // The true selects Shift-JIS input, which comes out byte for byte: 8a bf is one double-byte
    // character, b1 a single-byte katakana. The literal is split because "a" would otherwise be
    // read as a further hex digit of \xb1.
    EXPECT_EQ(decodeAllKeys("\x8a\xbf" "\xb1" "a", true), (std::vector<std::string>{"\x8a\xbf", "\xb1", "a"}));
    // 0d cannot end a double-byte character, so only the lead byte rings and Return is kept.
    EXPECT_EQ(decodeAllKeys("\x8a\x0d", true), (std::vector<std::string>{"<bell>", "\r"}));
}

// Every split of a sequence over two reads gives the same single key, and
// nothing is reported before the sequence is complete.
TEST(KeyDecoder, SplitReads) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[21~", sp(68)}, {"\x1b[<2;40;12M", sp(154)}, {"\x1bOP", sp(59)},
        {"\x1b[[C", sp(61)},  {"\xe6\xbc\xa2", sjis(u8"漢")}, {"\x1b[1;5D", sp(75)},
    };
    for (const auto& [bytes, key] : cases) {
        // Both parts hold at least one byte: the five bytes of "ESC [21~" are cut in four ways. A
        // cut after the first byte leaves a bare ESC, which must wait here instead of being
        // reported as the Esc key.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            // A new decoder for each cut, so nothing pending carries over.
            KeyDecoder d;
            std::vector<KeyEvent> out;
            feedKeyBytes(d, bytes.substr(0, cut), out);
            EXPECT_TRUE(out.empty()) << "cut " << cut;
            EXPECT_TRUE(keyDecoderPending(d));
            feedKeyBytes(d, bytes.substr(cut), out);
            ASSERT_EQ(out.size(), 1u) << "cut " << cut;
            EXPECT_EQ(out[0].key, key);
            EXPECT_FALSE(keyDecoderPending(d));
        }
    }
}

TEST(KeyDecoder, OverlongSequenceIsDroppedWhole) {
    std::string seq = "\x1b[" + std::string(200, '1') + "~z";
    // None of the 200 digits may leak out as typed text; the "~" ends the sequence and "z" is an
    // ordinary key again.
    EXPECT_EQ(decodeAllKeys(seq), std::vector<std::string>{"z"});
    KeyDecoder d;
    std::vector<KeyEvent> out;
    feedKeyBytes(d, "\x1b[" + std::string(5000, ';'), out);
    // No final byte ever comes here, so the buffer has to stay bounded while the sequence goes on
    // being swallowed.
    EXPECT_LT(d.pending.size(), 100u);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tavik
