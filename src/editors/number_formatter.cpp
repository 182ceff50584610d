#include "editors/number_formatter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "console/decimal_digits.h"
#include "console/format_patterns.h"

namespace tavik {
namespace {

int wholeValue(float v) { return static_cast<int>(std::lround(v)); }

// 10^k exactly as std::pow gives it; the plot asks for the same few powers
// thousands of times.
double powerOfTen(int k) {
    static const std::array<double, 41> table = [] {
        std::array<double, 41> t{};
        for (int e = -20; e <= 20; ++e) t[static_cast<std::size_t>(e + 20)] = std::pow(10.0, e);
        return t;
    }();
    if (k >= -20 && k <= 20) return table[static_cast<std::size_t>(k + 20)];
    return std::pow(10.0, k);
}

// Decimal digits of a whole number >= 0 held as a double. Below 10^15 these
// are simply its digits (the engine writes a whole double there as it
// stands); beyond, the engine's digits, which do not depend on the width.
std::string_view wholeDigits(double i, char (&small)[24], std::string& large) {
    if (i >= 0 && i < 1e15) {
        char* end = small + sizeof small;
        char* p = writeDigitsBackwards(end, static_cast<std::uint64_t>(i));
        return std::string_view(p, static_cast<std::size_t>(end - p));
    }
    std::string s = formatWithPattern("###########################", {i});
    std::size_t first = s.find_first_not_of(" %");
    large = first == std::string::npos ? "0" : s.substr(first);
    return large;
}

}  // namespace

std::string formatNumber(double value, float grouping, float width, float decimals) {
    int places = wholeValue(decimals);
    if (places < 0) places = 0;

    // Halves go up; the constant is a little over 5 so that a value stored
    // just below a half (2.445 as a binary fraction) still rounds up.
    float half = 5.001f * static_cast<float>(powerOfTen(-places - 1));
    double a = std::fabs(value) + static_cast<double>(half);
    double i = std::trunc(a);
    double f = a - i;

    // The decimals: a whole float below 10^7 has its general form " " + its
    // digits (every whole number there is a float, so no shorter decimal
    // names it), and those are its plain digits.
    float fractionDigits = static_cast<float>(std::floor(powerOfTen(places) * f));
    char fractionSmall[24], integerSmall[24];
    std::string fractionLarge, integerLarge;
    std::string_view digits = fractionDigits >= 0 && fractionDigits < 1e7f
                                  ? wholeDigits(static_cast<double>(fractionDigits), fractionSmall, fractionLarge)
                                  : std::string_view(fractionLarge = generalNumber(fractionDigits).substr(1));
    std::string_view integer = wholeDigits(i, integerSmall, integerLarge);

    // A value that rounds to zero is written without a sign.
    bool zero = places == 0 ? i == 0 : i == 0 && digits.find_first_not_of('0') == std::string_view::npos;
    const bool sign = !zero && value < 0;

    // Blanks to the width, the sign, the integer digits grouped in threes
    // from the right, then the point and the decimals (zeros first).
    const std::size_t n = integer.size();
    const std::size_t commas = grouping != 0 && n > 3 ? (n - 1) / 3 : 0;
    const std::size_t body = (sign ? 1 : 0) + n + commas;
    const int w = wholeValue(width);
    const std::size_t pad = static_cast<int>(body) < w ? static_cast<std::size_t>(w) - body : 0;
    const auto wanted = static_cast<std::size_t>(places);
    const std::size_t fraction = places > 0 ? 1 + std::max(wanted, digits.size()) : 0;
    std::string out(pad + body + fraction, ' ');
    char* p = out.data() + pad;
    if (sign) *p++ = '-';
    const std::size_t head = n - 3 * commas;
    std::memcpy(p, integer.data(), head);
    p += head;
    for (std::size_t k = head; k < n; k += 3) {
        *p++ = ',';
        std::memcpy(p, integer.data() + k, 3);
        p += 3;
    }
    if (places > 0) {
        *p++ = '.';
        if (digits.size() < wanted) {
            std::memset(p, '0', wanted - digits.size());
            p += wanted - digits.size();
        }
        std::memcpy(p, digits.data(), digits.size());
    }
    return out;
}

}  // namespace tavik
