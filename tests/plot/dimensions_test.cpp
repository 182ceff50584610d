/*
 * Compares the HP-GL records of arrowheads and dimensions with text worked out by hand, and checks
 * some preview pixels. PlotBench supplies the output and a transform that puts (0, 0) at plotter
 * position (430, 200) with 400 units per cm, so x = 2 becomes 1230. Each take() returns only the
 * records written since the last one. drawDimension changes the points, angle, dx and pen it is
 * given, so the tests pass variables and read them back.
 */
#include "plot/dimensions.h"

#include <gtest/gtest.h>

#include "plot_test_support.h"

namespace tavik {
namespace {

using test::crlf;
using test::PlotBench;

// cos 10 deg = 0.98481, sin 10 deg = 0.17365; barbs 80 plotter units long.
TEST(DrawArrowhead, BarbsAndTailAlongOrAgainstTheAngle) {
    PlotBench b;
    // The barbs end at 430 + 80 x 0.98481 = 508.8, written 509, and at 200 plus or minus 80 x
    // 0.17365 = 13.9, written 214 and 186.
    drawArrowhead(b.out, b.t, 0, 0, 0, 1);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     430,     200;", "PD     509,     214;", "PU;", "PU     509,     186;",
                              "PD     430,     200;", "PU;", "PD     530,     200;", "PU;"}));
    // Only the sign of the last argument counts: -5 gives barbs of the same length, turned to the
    // other side (430 - 78.8 = 351.2).
    drawArrowhead(b.out, b.t, 0, 0, 0, -5);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     430,     200;", "PD     351,     186;", "PU;", "PU     351,     214;",
                              "PD     430,     200;", "PU;", "PD     330,     200;", "PU;"}));
    // A zero direction shrinks the barbs and tail to the tip, but the full set of records is still
    // written.
    drawArrowhead(b.out, b.t, 0, 0, 0, 0);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     430,     200;", "PD     430,     200;", "PU;", "PU     430,     200;",
                              "PD     430,     200;", "PU;", "PD     430,     200;", "PU;"}));
}

TEST(DrawArrowhead, Preview) {
    PlotBench b;
    b.t.pixelsPerCm = 100;  // barbs of 20 pixels, the tail 24
    // At the bench's usual origin, pixel column 5, the check 10 pixels behind the tip would fall
    // off the preview.
    b.t.screenOriginX = 100;
    b.t.screenOriginY = 200;
    drawArrowhead(b.out, b.t, 0, 0, 0, 1);
    EXPECT_EQ(b.pixel(100, 200), 7);  // the tip
    // Screen y grows downwards, so the upper barb has the smaller y: 200 - 20 x 0.17365 = 196.53.
    EXPECT_EQ(b.pixel(120, 197), 7);  // upper barb end (119.7, 196.53)
    EXPECT_EQ(b.pixel(120, 203), 7);  // lower barb end
    EXPECT_EQ(b.pixel(124, 200), 7);  // tail end
    EXPECT_EQ(b.pixel(90, 200), 0);   // nothing behind the tip
}

TEST(DrawDimension, CentredTextHasALineAndArrowsPointingOutwards) {
    PlotBench b;
    b.t.textAnchor = 5;
    // The angle starts at -1 so that the 0 expected later must come from the call.
    float x1 = 0, y1 = 0, x2 = 2, y2 = 0, angle = -1, dx = 0, textPen = 3;
    drawDimension(b.out, b.t, x1, y1, x2, y2, b.t.textAnchor, 500, 0, angle, dx, 1, textPen);
    // Expected twice in the label: before the digits, and again after the comma, which has a
    // narrower size of its own.
    const std::string kSizes[] = {"ES     0.12500,    0.25000;", "SI     0.12500,    0.25000;"};
    EXPECT_EQ(b.take(),
              crlf({// the dimension line
                    "PA;", "PU     430,     200;", "PD    1230,     200;", "PU;",
                    // at the right end, barbs to the left
                    "PA;", "PU    1230,     200;", "PD    1151,     186;", "PU;", "PU    1151,     214;",
                    "PD    1230,     200;", "PU;", "PD    1130,     200;", "PU;",
                    // at the left end, barbs to the right
                    "PA;", "PU     430,     200;", "PD     509,     214;", "PU;", "PU     509,     186;",
                    "PD     430,     200;", "PU;", "PD     530,     200;", "PU;",
                    "SP 3;",
                    // 500 x 2 cm x 10 = 10,000 mm, centred on (830, 200): Lp = 450
                    "DI   100.0,    0.0;", "PA;", "PU     605,     150;", "CS0;CA101;DV0;", "SS;", kSizes[0],
                    kSizes[1], "LB1\x03", "LB0\x03", "ES     0.07500,    0.25000;", "SI     0.08333,    0.25000;",
                    "LB,\x03", kSizes[0], kSizes[1], "LB0\x03", "LB0\x03", "LB0\x03", "PU;"}));
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(dx, 2);
}

TEST(DrawDimension, EqualPointsDrawOnlyTheLine) {
    PlotBench b;
    float x1 = 1, y1 = 1, x2 = 1, y2 = 1, angle = 0, dx = 0, pen = 1;
    drawDimension(b.out, b.t, x1, y1, x2, y2, 5, 100, 0, angle, dx, 1, pen);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     830,     600;", "PD     830,     600;", "PU;"}));
    // Anchor 1 has no dimension line, so with equal points nothing is left to write, not even a
    // pen selection.
    drawDimension(b.out, b.t, x1, y1, x2, y2, 1, 100, 0, angle, dx, 1, pen);
    EXPECT_EQ(b.take(), "");
}

TEST(DrawDimension, TopDownVerticalIsTurnedBottomUp) {
    PlotBench b;
    float x1 = 0, y1 = 2, x2 = 0, y2 = 0, angle = 0, dx = 0, pen = 12;
    drawDimension(b.out, b.t, x1, y1, x2, y2, 1, 100, 0, angle, dx, 1, pen);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(y2, 2);
    EXPECT_FLOAT_EQ(angle, 1.5707964f);
    EXPECT_EQ(dx, -1);  // +1 at the upper point, then negated for the lower
    // The cap at pen 8 reaches the caller's variable.
    EXPECT_EQ(pen, 8);
    // Kept in a variable because it is searched twice and take() would not return it again. The
    // search from position 3 skips the opening "PA;", so the first piece ends where the next
    // absolute move begins.
    std::string r = b.take();
    // Upper arrowhead at (430, 1000): barbs upwards, pointing down.
    EXPECT_EQ(r.substr(0, r.find("PA;", 3)), crlf({"PA;", "PU     430,    1000;", "PD     416,    1079;", "PU;",
                                                   "PU     444,    1079;", "PD     430,    1000;", "PU;",
                                                   "PD     430,    1096;", "PU;"}));
    // "200" at anchor 1 beside the upper point, turned a quarter.
    EXPECT_NE(r.find(crlf({"SP 8;", "DI     0.0,  100.0;", "PA;", "PU     405,    1025;"})), std::string::npos) << r;
}

TEST(DrawDimension, RightToLeftIsExchangedSoTheLabelIsAtTheRight) {
    PlotBench b;
    float x1 = 2, y1 = 0, x2 = 0, y2 = 0, angle = 0, dx = 0, pen = 1;
    drawDimension(b.out, b.t, x1, y1, x2, y2, 1, 100, 0, angle, dx, 0, pen);
    // The exchange is made in the caller's own variables.
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 2);
    std::string r = b.take();
    // The label starts 25 units right of and above the end point (1230, 200). In the vertical case
    // the same offset, turned a quarter, gives (430 - 25, 1000 + 25).
    EXPECT_NE(r.find(crlf({"SP 1;", "DI   100.0,    0.0;", "PA;", "PU    1255,     225;"})), std::string::npos) << r;
    // 100 x 2 cm x 10 = 2,000 mm
    EXPECT_NE(r.find(crlf({"LB2\x03", "ES     0.07500,    0.25000;", "SI     0.08333,    0.25000;", "LB,\x03"})),
              std::string::npos);
    // The label comes last, so no arrowhead or line may follow its digits.
    EXPECT_TRUE(r.ends_with(crlf({"LB0\x03", "LB0\x03", "LB0\x03", "PU;"})));
}

}  // namespace
}  // namespace tavik
