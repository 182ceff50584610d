#include "platform/display_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/sjis.h"

namespace tavik {
namespace {

// The first code point of a UTF-8 text.
char32_t firstCodePoint(std::string_view u) {
    if (u.empty()) return 0;
    unsigned char b = static_cast<unsigned char>(u[0]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len && k < static_cast<int>(u.size()); ++k) cp = (cp << 6) | (static_cast<unsigned char>(u[k]) & 0x3F);
    return cp;
}

// East Asian Wide and Fullwidth ranges that every terminal shows two columns wide.
bool alwaysWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF01 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// True when all of 8 bytes are printable ASCII (0x20..0x7E): no byte below
// 0x20 and none above 0x7E, tested a word at a time.
bool allPrintable(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    std::uint64_t below = (x - kOnes * 0x20) & ~x & kHighs;
    std::uint64_t above = ((x + kOnes * (127 - 0x7E)) | x) & kHighs;
    return (below | above) == 0;
}

// A double-byte character as UTF-8, worked out through the converter.
DisplayGlyph convertDoubleByte(unsigned char b, unsigned char t, std::string_view ch) {
    if (!isSjisLeadByte(b) || !((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) return {"??", false};
    TextConversion c = sjisToUtf8(ch);
    char32_t cp = firstCodePoint(c.text);
    if (!c.ok || cp < 0xA0 || (cp >= 0xE000 && cp <= 0xF8FF)) return {"??", false};  // unmapped or private use
    return {c.text, alwaysWide(cp)};
}

// The glyph of every double-byte character met so far: screens and echoes
// show the same few characters over and over.
struct KnownGlyph {
    char utf8[6] = {};
    std::uint8_t length = 0;
    bool wide = false;
    bool known = false;
};

const KnownGlyph& doubleByteGlyph(unsigned char b, unsigned char t) {
    static std::array<KnownGlyph, 0x10000> known;
    KnownGlyph& g = known[static_cast<std::size_t>(b) << 8 | t];
    if (!g.known) {
        const char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
        DisplayGlyph d = convertDoubleByte(b, t, std::string_view(pair, 2));
        g.length = static_cast<std::uint8_t>(std::min(d.utf8.size(), sizeof g.utf8));
        std::memcpy(g.utf8, d.utf8.data(), g.length);
        g.wide = d.wide;
        g.known = true;
    }
    return g;
}

}  // namespace

DisplayGlyph displayGlyph(std::string_view ch) {
    if (ch.empty()) return {" ", false};
    unsigned char b = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) {
        if (b < 0x20 || b == 0x7F) return {" ", false};
        if (b < 0x7F) return {std::string(1, static_cast<char>(b)), false};
        if (isHalfWidthKatakana(b)) return {sjisToUtf8(ch).text, false};
        return {"?", false};  // 0x80, 0xA0, 0xFD..0xFF, or a lead byte without its trail
    }
    const KnownGlyph& g = doubleByteGlyph(b, static_cast<unsigned char>(ch[1]));
    return {std::string(g.utf8, g.length), g.wide};
}

void appendDisplayUtf8(std::string& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // Printable ASCII, most of every line, goes through as it is.
        std::size_t run = i;
        while (run + 8 <= s.size() && allPrintable(s.data() + run)) run += 8;
        while (run < s.size() && static_cast<unsigned char>(s[run]) >= 0x20 && static_cast<unsigned char>(s[run]) < 0x7F)
            ++run;
        if (run > i) {
            out.append(s, i, run - i);
            i = run;
            continue;
        }
        std::size_t n = sjisCharLength(s, i);
        if (n == 2) {
            const KnownGlyph& g = doubleByteGlyph(static_cast<unsigned char>(s[i]), static_cast<unsigned char>(s[i + 1]));
            out.append(g.utf8, g.length);
        } else {
            out += displayGlyph(s.substr(i, n)).utf8;
        }
        i += n;
    }
}

std::string displayUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 3 / 2);
    appendDisplayUtf8(out, s);
    return out;
}

std::string displaySjis(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        std::size_t n = sjisCharLength(out, i);
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (n == 2) {
            // A lead byte whose next byte cannot end the character is no
            // character; that byte (perhaps a control byte) is taken alone.
            unsigned char t = static_cast<unsigned char>(out[i + 1]);
            if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) {
                out[i] = '?';
                n = 1;
            }
        } else if (isSjisLeadByte(b)) {
            out[i] = '?';  // a lead byte at the very end
        } else if (b < 0x20 || b == 0x7F) {
            out[i] = ' ';
        }
        i += n;
    }
    return out;
}

}  // namespace tavik
