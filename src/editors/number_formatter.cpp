#include "editors/number_formatter.h"

#include <array>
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
struct WholeDigits {
    char small[24];
    std::string large;
    std::string_view text;
};

void wholeDigits(double i, WholeDigits& d) {
    if (i >= 0 && i < 1e15) {
        char* end = d.small + sizeof d.small;
        char* p = writeDigitsBackwards(end, static_cast<std::uint64_t>(i));
        d.text = std::string_view(p, static_cast<std::size_t>(end - p));
        return;
    }
    std::string s = formatWithPattern("###########################", {i});
    std::size_t first = s.find_first_not_of(" %");
    d.large = first == std::string::npos ? "0" : s.substr(first);
    d.text = d.large;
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
    WholeDigits fraction;
    std::string general;
    std::string_view digits;
    if (fractionDigits >= 0 && fractionDigits < 1e7f) {
        wholeDigits(static_cast<double>(fractionDigits), fraction);
        digits = fraction.text;
    } else {
        general = generalNumber(fractionDigits).substr(1);
        digits = general;
    }

    WholeDigits integer;
    wholeDigits(i, integer);

    // A value that rounds to zero is written without a sign.
    bool zero = places == 0 ? i == 0 : i == 0 && digits.find_first_not_of('0') == std::string_view::npos;

    // Sign and integer digits, grouped in threes from the right.
    std::string body;
    body.reserve(integer.text.size() + integer.text.size() / 3 + 1);
    if (!zero && value < 0) body += '-';
    std::size_t n = integer.text.size();
    std::size_t head = grouping == 0 || n <= 3 ? n : n - 3 * ((n - 1) / 3);
    body.append(integer.text.substr(0, head));
    for (std::size_t k = head; k < n; k += 3) {
        body += ',';
        body.append(integer.text.substr(k, 3));
    }

    std::string out;
    int w = wholeValue(width);
    std::size_t pad = static_cast<int>(body.size()) < w ? static_cast<std::size_t>(w) - body.size() : 0;
    out.reserve(pad + body.size() + 1 + static_cast<std::size_t>(places));
    out.append(pad, ' ');
    out += body;
    if (places > 0) {
        out += '.';
        if (digits.size() < static_cast<std::size_t>(places))
            out.append(static_cast<std::size_t>(places) - digits.size(), '0');
        out += digits;
    }
    return out;
}

}  // namespace tavik
