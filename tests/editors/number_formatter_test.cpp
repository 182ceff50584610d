#include "editors/number_formatter.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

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

TEST(NumberFormatter, AValueThatRoundsToZeroHasNoSign) {
    EXPECT_EQ(formatNumber(-0.001, 0, 1, 2), "0.00");
    EXPECT_EQ(formatNumber(-0.4, 1, 1, 0), "0");
    EXPECT_EQ(formatNumber(-0.006, 0, 1, 2), "-0.01");
}

}  // namespace
}  // namespace tavik
