// The expected-record helpers of the drawing tests against records worked out
// by hand, so that a helper that copied a wrong constant of the code (the
// label size factors, a field width) cannot let a drawing test pass.
#include <gtest/gtest.h>

#include "drawing_test_support.h"

namespace tavik {
namespace {

using namespace test;

TEST(DrawingTestSupport, RecordsAreTheHandWorkedBytes) {
    EXPECT_EQ(sp(1), "SP 1;\r\n");
    EXPECT_EQ(line(430, 200, -830, 12345678),
              "PA;\r\nPU     430,     200;\r\nPD    -830,12345678;\r\nPU;\r\n");
    EXPECT_EQ(styledLine("LT-3,  0.500;", 0, 0, 400, 0),
              "LT-3,  0.500;\r\nPA;\r\nPU       0,       0;\r\nPD     400,       0;\r\nPU;\r\nLT;\r\n");
    EXPECT_EQ(arc("LT;", 430, 200, 430, 600),
              "CT0;\r\nLT;\r\nPA;\r\nPU     430,     200;\r\nPD;\r\nAA     430,     600,      90;\r\nLT;\r\n");
    EXPECT_EQ(fixed(7200, 15, 3), "       7200.000");
}

// A label of height 0.5: a digit (half 0.25 wide, 0.5 high), a point (0.6 of
// the half width and 2/3 of it for the spacing: 0.15 and 0.16667) and a
// double-byte character (1.1 x the half width, 1.2 x the height: 0.275 and
// 0.6; spacing the full width 0.5 and 1.12 x the height, 0.56), 号 in JIS
// code 39 66 ("9f").
TEST(DrawingTestSupport, LabelSizesAreTheHandWorkedBytes) {
    EXPECT_EQ(labelText(0.5f, "1.\x8d\x86"),
              "CS0;CA101;DV0;\r\n"
              "SS;\r\n"
              "ES     0.25000,    0.50000;\r\n"
              "SI     0.25000,    0.50000;\r\n"
              "LB1\x03\r\n"
              "ES     0.15000,    0.50000;\r\n"
              "SI     0.16667,    0.50000;\r\n"
              "LB.\x03\r\n"
              "SA;\r\n"
              "ES     0.27500,    0.60000;\r\n"
              "SI     0.50000,    0.56000;\r\n"
              "LB9f\x03\r\n"
              "PU;\r\n");
    EXPECT_EQ(label(kUpward, 100, 200, 0.25f, "A"),
              "DI     0.0,  100.0;\r\nPA;\r\nPU     100,     200;\r\nCS0;CA101;DV0;\r\nSS;\r\n"
              "ES     0.12500,    0.25000;\r\nSI     0.12500,    0.25000;\r\nLBA\x03\r\nPU;\r\n");
}

}  // namespace
}  // namespace tavik
