// Format patterns: the one engine that renders every pattern-driven number and
// fixed-width text on screen, in the data files and in HP-GL records.
//
// A pattern is literal text with fields in it:
//   "###.##"  a numeric field, right-aligned, width = characters of the field,
//             rounded half away from zero to the decimals after ".",
//             "%" + the full digits when it does not fit;
//   "&  &"    a text field of 2 + blanks characters, left-aligned, padded, cut;
//   "_x"      the character x as literal text;
//   anything else is copied.
// Values are consumed by the fields in order; the pattern starts over when its
// last field is used and values remain; after the last value the literal text
// up to the next field is written and output stops.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/decimal_digits.h"

namespace tavik {

struct Console;

// One value handed to a pattern. Numbers keep the precision they were held in:
// a float is rendered from the shortest decimal that gives back the same
// float (what the user typed or the file held), a double likewise from the
// shortest decimal of the double.
struct FormatArg {
    enum class Kind { Float, Double, Text };
    Kind kind;
    double number = 0;
    std::string text;

    FormatArg(float v) : kind(Kind::Float), number(v) {}
    FormatArg(double v) : kind(Kind::Double), number(v) {}
    FormatArg(int v) : kind(Kind::Double), number(v) {}
    FormatArg(long v) : kind(Kind::Double), number(static_cast<double>(v)) {}
    FormatArg(std::int16_t v) : kind(Kind::Double), number(v) {}
    FormatArg(const char* s) : kind(Kind::Text), text(s) {}
    FormatArg(std::string s) : kind(Kind::Text), text(std::move(s)) {}
    FormatArg(std::string_view s) : kind(Kind::Text), text(s) {}
};

std::string formatWithPattern(std::string_view pattern, const std::vector<FormatArg>& values);
std::string formatWithPattern(std::string_view pattern, std::initializer_list<FormatArg> values);
// A pattern read once for formatting one value at a time, as a column of a
// table is: appendPrepared(out, preparePattern(p), v) appends exactly
// formatWithPattern(p, {v}).
struct PreparedPattern {
    std::string before, after;  // the literal text around the first field
    bool hasField = false;
    bool numeric = false;
    std::size_t width = 0;
    int decimals = 0;
};
PreparedPattern preparePattern(std::string_view pattern);
void appendPrepared(std::string& out, const PreparedPattern& pattern, const FormatArg& value);
// The same for a text value, without making a FormatArg of it (a table's
// texts are formatted cell by cell).
void appendPreparedText(std::string& out, const PreparedPattern& pattern, std::string_view text);

// Prints formatWithPattern(pattern, values) at the cursor, without a line end.
void printFormatted(Console& console, std::string_view pattern, std::initializer_list<FormatArg> values);
void printFormatted(Console& console, std::string_view pattern, const std::vector<FormatArg>& values);

// The engine's text of a numeric field without decimals ("########") for a
// float, written straight into `at` (exactly Width bytes): the float rounded
// half away from zero, right-aligned, "-" before a negative value. The engine
// rounds a float's shortest decimal, which below 2^24 rounds the same way as
// the float itself (where a half is a float, a float that is not a half is
// never named by a decimal that is; from 2^23 on every float is whole and is
// its own shortest decimal). False, with nothing written, for larger values
// and values that do not fit: formatWithPattern renders those.
template <std::size_t Width>
[[gnu::always_inline]] inline bool writeWholeNumberField(char* at, float v) {
    static_assert(Width >= 2 && Width <= 20);
    if (!(std::fabs(v) < 16777216.0f)) return false;
    // |v| + 0.5 is exact in a double.
    const auto n = static_cast<std::uint64_t>(std::fabs(static_cast<double>(v)) + 0.5);
    const bool negative = v < 0 && n != 0;
    // Room for Width digits, or for "-" and Width - 1 of them.
    constexpr std::uint64_t kRoom = [] {
        std::uint64_t r = 1;
        for (std::size_t k = 0; k < Width; ++k) r *= 10;
        return r;
    }();
    if (n >= (negative ? kRoom / 10 : kRoom)) return false;
    std::memset(at, ' ', Width);
    char* p = writeDigitsBackwards(at + Width, n);
    if (negative) p[-1] = '-';
    return true;
}

// The general number form, where no pattern is given: a blank or "-", then the
// value rounded to seven significant digits, in fixed point without a zero
// before the point (".5") or as "1E+07".
std::string generalNumber(float v);
std::string generalNumber(double v);
// The same as a print item: followed by one blank (" 400 ").
std::string generalNumberItem(float v);
std::string generalNumberItem(double v);

// The numeric value of the longest prefix of `text` that forms a decimal
// number (blanks first skipped; optional sign, digits, at most one point,
// digits). No digits give 0. `used`, when given, receives the number of bytes
// taken including the skipped blanks (0 when there is no number).
double numericPrefixValue(std::string_view text, std::size_t* used = nullptr);

}  // namespace tavik
