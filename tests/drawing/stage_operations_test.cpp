/*
 * Checks the basic stage drawing operations by comparing the plotter records they emit and, for
 * circles and semicircles, pixels of the preview raster. In these tests one stage centimetre is
 * 400 plotter units and 10 preview pixels, with stage (0, 0) at pixel (100, 300) and pixel y
 * growing downwards. The abort tests share one flag, abortRequested, which is set directly or
 * through a key waiting in the console. A checking operation turns it into PlotStop and clears it.
 */
#include "drawing/stage_operations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/console.h"
#include "drawing_test_support.h"
#include "platform/headless_console.h"
#include "platform/raster.h"

namespace tavik {
namespace {

using namespace test;

TEST(PenCode, UnitsDigitIsThePenTheRestTheSignedLineType) {
    struct Case {
        float code, pen, lineType;
    } cases[] = {{35, 5, 3}, {-35, 5, -3}, {7, 7, 0}, {0, 0, 0}, {-7, 7, 0}, {120, 0, 12}, {-12, 2, -1}};
    for (const Case& c : cases) {
        PenCode d = decodePenCode(c.code);
        EXPECT_EQ(d.pen, c.pen) << c.code;
        EXPECT_EQ(d.lineType, c.lineType) << c.code;
        // EXPECT_EQ treats -0 and 0 as equal, so the sign bit is tested separately; code -7 is the
        // case at risk, a negative code with no line type digits.
        EXPECT_FALSE(std::signbit(d.lineType) && d.lineType == 0) << "line type -0 for " << c.code;
    }
}

TEST(ToFiveDecimals, RoundsHalvesUpward) {
    EXPECT_FLOAT_EQ(toFiveDecimals(0.123455f), 0.12346f);
    EXPECT_FLOAT_EQ(toFiveDecimals(1.000004f), 1.0f);
    // Scaled this is -100000.6; adding 0.5 gives -100000.1, which must be floored to -100001.
    // Truncation would give -1.0.
    EXPECT_FLOAT_EQ(toFiveDecimals(-1.000006f), -1.00001f);
    EXPECT_EQ(toFiveDecimals(-0.000005f), 0.0f);  // -0.5 + 0.5 is 0
    EXPECT_FLOAT_EQ(toFiveDecimals(2.5f), 2.5f);
}

TEST(StageCircle, WritesCentreMoveAndRadiusInTheGeneralNumberForm) {
    TestRun r(baseProject());
    r.out.penColour = 4;
    stageCircle(*r, 3, 2, 1);
    EXPECT_EQ(r.out.records, rec("CT0;") + pa(1200, 800) + rec("CI  400 ;"));
    // Preview: centre (130, 280), radius 10 pixels.
    EXPECT_EQ(rasterPixel(r.out.preview, 140, 280), 4);
    EXPECT_EQ(rasterPixel(r.out.preview, 130, 270), 4);
    EXPECT_EQ(rasterPixel(r.out.preview, 130, 280), 0);
}

TEST(StageSemicircle, UpwardBulgesRightDownwardBulgesLeft) {
    {
        TestRun r(baseProject());
        r.out.penColour = 3;
        stageSemicircle(*r, 0, 0, 0, 2, 0);
        // The half circle is two quarter arcs about (0, 400), counter-clockwise: the second starts
        // at the rightmost point (400, 400).
        EXPECT_EQ(r.out.records, arc("LT;", 0, 0, 0, 400) + arc("LT;", 400, 400, 0, 400));
        // Circle of radius 10 pixels about pixel (100, 290).
        EXPECT_EQ(rasterPixel(r.out.preview, 110, 290), 3);
        EXPECT_EQ(rasterPixel(r.out.preview, 90, 290), 0);
    }
    {
        TestRun r(baseProject());
        r.out.penColour = 3;
        stageSemicircle(*r, 0, 2, 0, 0, 0);
        EXPECT_EQ(r.out.records, arc("LT;", 0, 800, 0, 400) + arc("LT;", -400, 400, 0, 400));
        EXPECT_EQ(rasterPixel(r.out.preview, 90, 290), 3);
        EXPECT_EQ(rasterPixel(r.out.preview, 110, 290), 0);
    }
}

TEST(StageArc, DeltasAreRoundedToFiveDecimals) {
    TestRun r(baseProject());
    // (0.000004, 2) rounds to (0, 2): the centre lies exactly left of the chord.
    stageArc(*r, 1, 1, 1.000004f, 3, 5);
    EXPECT_EQ(r.out.records, arc("LT-3,  0.500;", 400, 400, 0, 800));
}

TEST(CheckAbort, EscDuringALineStopsAfterItWithTheFlagCleared) {
    HeadlessConsole keys;
    Console console(keys);
    keys.pushKey(keys::kEsc);
    TestRun r(baseProject());
    r.out.console = &console;
    EXPECT_THROW(stageLine(*r, 0, 0, 1, 0, 0), PlotStop);
    EXPECT_EQ(r.t.abortRequested, 0);
    EXPECT_EQ(r.out.records, line(0, 0, 400, 0));  // the line itself is complete
    // Passes only if the first call used up both the key and the flag.
    EXPECT_NO_THROW(stageLine(*r, 0, 0, 1, 0, 0));  // nothing pending any more
}

TEST(CheckAbort, CircleDoesNotCheckTheNextCheckingOperationDoes) {
    TestRun r(baseProject());
    r.t.abortRequested = 1;
    EXPECT_NO_THROW(stageCircle(*r, 0, 0, 1));
    EXPECT_EQ(r.t.abortRequested, 1);
    // Even an empty label checks for an abort, so the request left by the circle takes effect
    // here.
    EXPECT_THROW(stageLabel(*r, 0, 0, 0, ""), PlotStop);
    EXPECT_EQ(r.t.abortRequested, 0);
}

TEST(CheckAbort, SPausesUntilTheNextKeyAndDrawingGoesOn) {
    HeadlessConsole keys;
    Console console(keys);
    keys.pushKeys({"S", "x"});
    TestRun r(baseProject());
    r.out.console = &console;
    EXPECT_NO_THROW(stageLine(*r, 0, 0, 1, 0, 0));
    // The key that ends the pause is consumed too, so it cannot act as a later command.
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_EQ(r.out.records, line(0, 0, 400, 0));
}

}  // namespace
}  // namespace tavik
