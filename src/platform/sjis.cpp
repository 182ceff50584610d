/*
 * Converts text between UTF-8 and CP932 with iconv and measures or cuts Shift-JIS strings by
 * character. The conversions share convert(), which replaces what iconv rejects and goes on, using
 * one cached descriptor per direction and thread. The string functions step from the front with
 * sjisCharLength(), because a byte taken alone does not show whether it is the second half of a
 * character.
 */
#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace tavik {
namespace {

// The two conversion descriptors, opened once per thread: opening one costs
// far more than converting a line.
struct Descriptors {
    // The failure value of iconv_open() doubles as "not opened yet", so the destructor closes just
    // what was opened and a failed open is tried again on the next call.
    iconv_t toSjis = reinterpret_cast<iconv_t>(-1);
    iconv_t fromSjis = reinterpret_cast<iconv_t>(-1);
    ~Descriptors() {
        if (toSjis != reinterpret_cast<iconv_t>(-1)) iconv_close(toSjis);
        if (fromSjis != reinterpret_cast<iconv_t>(-1)) iconv_close(fromSjis);
    }
};

// The flag alone picks the cached slot; to and from matter when it is first opened. Each direction
// must therefore keep to one pair of encodings.
iconv_t descriptor(const char* to, const char* from, bool fromSjis) {
    // A descriptor carries conversion state, so threads must not share one.
    thread_local Descriptors d;
    iconv_t& cd = fromSjis ? d.fromSjis : d.toSjis;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    return cd;
}

// One conversion step through iconv. Invalid or unmappable input characters
// are replaced by `replacement` and skipped; the whole input is always
// consumed.
TextConversion convert(const char* to, const char* from, std::string_view input,
                       std::string_view replacement, bool fromSjis) {
    TextConversion result;
    iconv_t cd = descriptor(to, from, fromSjis);
    // An estimate, not a limit: half-width katakana grow from one byte to three, and the string
    // then enlarges itself.
    result.text.reserve(input.size() * 3 / 2 + 4);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        // Output produced before iconv stopped is valid and kept, whether the cause was a full
        // buffer or a bad character.
        result.text.append(buffer, out - buffer);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: one bad character. Skip it and go on.
        if (result.ok) {
            result.ok = false;
            // iconv leaves the input at the offending character, so the consumed length is its
            // offset. Later failures do not overwrite it.
            result.firstBad = input.size() - inLeft;
        }
        result.text.append(replacement);
        std::size_t skip = 1;
        auto b = static_cast<unsigned char>(*in);
        if (fromSjis) {
            // The second byte goes with its lead byte; otherwise it could be read as a character
            // of its own. A lead byte at the very end is skipped alone.
            if (isSjisLeadByte(b) && inLeft >= 2) skip = 2;
        } else {
            // Skip one whole UTF-8 sequence (or one stray byte).
            int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
            skip = static_cast<std::size_t>(len);
            // The skip stops at the first byte that is not a continuation byte. For E3 81 41 the
            // lead announces three bytes, but 41 ends the skip at two, and the "A" is still
            // converted.
            for (std::size_t k = 1; k < skip; ++k) {
                if (k >= inLeft || (static_cast<unsigned char>(in[k]) & 0xC0) != 0x80) {
                    skip = k;
                    break;
                }
            }
        }
        if (skip > inLeft) skip = inLeft;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Returns the cached descriptor to its initial state for the next text on this thread.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return result;
}

}  // namespace

TextConversion utf8ToSjis(std::string_view utf8) { return convert("CP932", "UTF-8", utf8, "?", false); }

TextConversion sjisToUtf8(std::string_view sjisBytes) {
    return convert("UTF-8", "CP932", sjisBytes, "\xEF\xBF\xBD", true);
}

std::string sjis(std::string_view utf8) { return utf8ToSjis(utf8).text; }

std::string sjis(std::u8string_view utf8) {
    return sjis(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::string toUtf8(std::string_view sjisBytes) { return sjisToUtf8(sjisBytes).text; }

std::size_t sjisCharLength(std::string_view s, std::size_t pos) {
    // Only the lead byte is examined. Any other case, even a position past the end, gives 1, so
    // loops adding this length always advance.
    if (pos < s.size() && isSjisLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) return 2;
    return 1;
}

std::size_t displayWidth(std::string_view s) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sjisCharLength(s, i);
        width += n;  // a double-byte character is two columns, everything else one
        i += n;
    }
    return width;
}

std::string_view sjisPrefix(std::string_view s, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = sjisCharLength(s, i);
        // With a single-byte character followed by a double-byte one and maxBytes 2, 1 + 2 exceeds
        // 2 and the prefix is one byte.
        if (i + n > maxBytes) break;
        i += n;
    }
    return s.substr(0, i);
}

// The scan cannot run backwards, as a second byte may have the value of a lead byte or a letter.
// An empty text gives 0.
std::size_t sjisLastCharStart(std::string_view s) {
    std::size_t i = 0, last = 0;
    while (i < s.size()) {
        last = i;
        i += sjisCharLength(s, i);
    }
    return last;
}

std::string sjisToUpper(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        std::size_t n = sjisCharLength(out, i);
        // The length test protects second bytes in the a-z range: 83 61 stays as it is, while a
        // lone 61 becomes 41.
        if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
        i += n;
    }
    return out;
}

}  // namespace tavik
