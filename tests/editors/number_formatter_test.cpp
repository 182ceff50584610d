#include "editors/number_formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "console/format_patterns.h"

namespace tavik {
namespace {

// The rule written out plainly with the format engine and strings, as a
// reference for the quicker formatter.
std::string referenceIntegerText(double i) {
    std::string s = formatWithPattern(i < 1e15 ? "################" : "###########################", {i});
    std::size_t first = s.find_first_not_of(" %");
    return first == std::string::npos ? "0" : s.substr(first);
}

std::string referenceFormatNumber(double value, float grouping, float width, float decimals) {
    int places = static_cast<int>(std::lround(decimals));
    if (places < 0) places = 0;
    std::string sign = value < 0 ? "-" : "";
    float half = 5.001f * static_cast<float>(std::pow(10.0, -places - 1));
    double a = std::fabs(value) + static_cast<double>(half);
    double i = std::trunc(a);
    double f = a - i;
    float fractionDigits = static_cast<float>(std::floor(std::pow(10.0, places) * f));
    std::string digits = fractionDigits >= 0 && fractionDigits < 1e7f
                             ? referenceIntegerText(static_cast<double>(fractionDigits))
                             : generalNumber(fractionDigits).substr(1);
    while (static_cast<int>(digits.size()) < places) digits.insert(digits.begin(), '0');
    std::string frac = "." + digits;
    std::string integer = referenceIntegerText(i);
    std::string out;
    if (grouping == 0) {
        out = integer;
    } else {
        while (integer.size() > 3) {
            out = "," + integer.substr(integer.size() - 3) + out;
            integer.erase(integer.size() - 3);
        }
        out = integer + out;
    }
    if (places == 0) frac.clear();
    bool zero = places == 0 ? i == 0 : i == 0 && digits.find_first_not_of('0') == std::string::npos;
    if (!zero) out = sign + out;
    int w = static_cast<int>(std::lround(width));
    if (static_cast<int>(out.size()) < w) out.insert(0, static_cast<std::size_t>(w) - out.size(), ' ');
    return out + frac;
}

struct Case {
    double value;
    float grouping, width, decimals;
    const char* expected;
};

TEST(NumberFormatter, RoundsGroupsAndPads) {
    const Case cases[] = {
        {1234567.891, 1, 1, 2, "1,234,567.89"},
        {12.5, 0, 1, 3, "12.500"},
        {1000, 1, 1, 0, "1,000"},
        {-3.14159, 0, 1, 2, "-3.14"},
        {2.445, 0, 1, 2, "2.45"},   // a half, stored a little below, still goes up
        {2.4449, 0, 1, 2, "2.44"},
        {5, 0, 6, 2, "     5.00"},  // the width pads only the part before the point
        {0.05, 0, 1, 1, "0.1"},
        {3.05, 0, 1, 2, "3.05"},    // fraction digits keep their leading zeros
        {999.9996, 0, 1, 3, "1000.000"},
        {999.5, 1, 1, 0, "1,000"},
        {123, 1, 1, 0, "123"},      // no comma for three digits
        {-1234.5, 1, 8, 1, "  -1,234.5"},
        {1234567, 0, 1, 0, "1234567"},
        {0, 0, 3, 2, "  0.00"},
        {10000, 1, 1, 0, "10,000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.value, c.grouping, c.width, c.decimals), c.expected)
            << c.value << " grouping " << c.grouping << " width " << c.width << " decimals " << c.decimals;
    }
}

// Where the rounding constant 5.001 (not 5) decides, worked out by hand:
// 0.49995 + 0.5001 = 1.00005 gives 1 (with 0.5: 0.99995, 0);
// 1.2449995 + 0.005001 = 1.2500005 gives 1.25 (with 0.005: 1.2499995, 1.24);
// 7.00049995 + 0.0005001 = 7.00100005 gives 7.001 (with 0.0005: 7.000).
TEST(NumberFormatter, TheRoundingConstantIsFiveThousandOneThousandths) {
    const Case cases[] = {
        {0.49995, 0, 1, 0, "1"},
        {1.2449995, 0, 1, 2, "1.25"},
        {7.00049995, 0, 1, 3, "7.001"},
        {-1.2449995, 0, 1, 2, "-1.25"},
        {0.4998, 0, 1, 0, "0"},         // 0.9999: still below 1
        {1.2449, 0, 1, 2, "1.24"},      // 1.249901
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.value, c.grouping, c.width, c.decimals), c.expected)
            << c.value << " decimals " << c.decimals;
    }
}

TEST(NumberFormatter, AValueThatRoundsToZeroHasNoSign) {
    EXPECT_EQ(formatNumber(-0.001, 0, 1, 2), "0.00");
    EXPECT_EQ(formatNumber(-0.4, 1, 1, 0), "0");
    EXPECT_EQ(formatNumber(-0.006, 0, 1, 2), "-0.01");
}

TEST(NumberFormatter, AgreesWithThePlainRule) {
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> magnitude(-3, 16);
    std::uniform_int_distribution<int> places(0, 9), widths(0, 14), sign(0, 1);
    const double special[] = {0, -0.0, 0.5, 2.445, 999.9995, 1e15, 9.99999e14, 1e20, 123456789012.345, -1e-9};
    for (int n = 0; n < 100000; ++n) {
        double v = n < 10 ? special[n] : std::pow(10.0, magnitude(random)) * (sign(random) ? -1 : 1);
        // Values on a grid of decimals, as stored heights and distances are.
        if (n % 3 == 0) v = std::round(v * 1000) / 1000;
        float grouping = static_cast<float>(sign(random));
        float width = static_cast<float>(widths(random)), decimals = static_cast<float>(places(random));
        ASSERT_EQ(formatNumber(v, grouping, width, decimals), referenceFormatNumber(v, grouping, width, decimals))
            << v << " grouping " << grouping << " width " << width << " decimals " << decimals;
    }
}

}  // namespace
}  // namespace tavik
