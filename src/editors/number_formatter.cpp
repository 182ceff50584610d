#include "editors/number_formatter.h"

#include <cmath>
#include <string_view>

#include "console/format_patterns.h"

namespace tavik {
namespace {

int wholeValue(float v) { return static_cast<int>(std::lround(v)); }

// Decimal digits of a whole number >= 0 held as a double. Below 10^15 the
// digits fit a 16-wide field; the engine's digits do not depend on the width.
std::string integerText(double i) {
    std::string s = formatWithPattern(i < 1e15 ? "################" : "###########################", {i});
    std::size_t first = s.find_first_not_of(" %");
    return first == std::string::npos ? "0" : s.substr(first);
}

}  // namespace

std::string formatNumber(double value, float grouping, float width, float decimals) {
    int places = wholeValue(decimals);
    if (places < 0) places = 0;
    std::string sign = value < 0 ? "-" : "";

    // Halves go up; the constant is a little over 5 so that a value stored
    // just below a half (2.445 as a binary fraction) still rounds up.
    float half = 5.001f * static_cast<float>(std::pow(10.0, -places - 1));
    double a = std::fabs(value) + static_cast<double>(half);
    double i = std::trunc(a);
    double f = a - i;

    float fractionDigits = static_cast<float>(std::floor(std::pow(10.0, places) * f));
    // A whole float below 10^7 has its general form " " + its digits: every
    // whole number there is a float, so no shorter decimal names it.
    std::string digits = fractionDigits >= 0 && fractionDigits < 1e7f
                             ? integerText(static_cast<double>(fractionDigits))
                             : generalNumber(fractionDigits).substr(1);
    while (static_cast<int>(digits.size()) < places) digits.insert(digits.begin(), '0');
    std::string frac = "." + digits;

    std::string integer = integerText(i);
    std::string out;
    if (grouping == 0) {
        out = integer;
    } else {
        std::size_t n = integer.size();
        while (n > 3) {
            n -= 3;
            out = "," + integer.substr(integer.size() - 3) + out;
            integer.erase(integer.size() - 3);
        }
        out = integer + out;
    }
    if (places == 0) frac.clear();

    // A value that rounds to zero is written without a sign.
    bool zero = i == 0 && digits.find_first_not_of('0') == std::string::npos;
    if (places == 0) zero = i == 0;
    if (!zero) out = sign + out;

    int w = wholeValue(width);
    if (static_cast<int>(out.size()) < w) out.insert(0, static_cast<std::size_t>(w) - out.size(), ' ');
    return out + frac;
}

}  // namespace tavik
