#include "plot/hpgl_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/console.h"
#include "platform/headless_console.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

using test::crlf;
using test::PlotBench;

TEST(SelectPen, SinglePenModeIgnoresThePen) {
    PlotBench b;
    float pen = 5;
    selectPen(b.out, 0, pen);
    EXPECT_EQ(b.take(), "SP 1;\r\n");
    EXPECT_EQ(b.out.penColour, 6);
    EXPECT_EQ(pen, 5);
}

TEST(SelectPen, PensAboveEightAreCappedInTheCallersVariable) {
    PlotBench b;
    float pen = 12;
    selectPen(b.out, 1, pen);
    EXPECT_EQ(b.take(), "SP 8;\r\n");
    EXPECT_EQ(pen, 8);
    EXPECT_EQ(b.out.penColour, 14);  // table entry 8
    pen = 3;
    selectPen(b.out, 2, pen);
    EXPECT_EQ(b.take(), "SP 3;\r\n");
    EXPECT_EQ(b.out.penColour, 9);
    pen = 0;
    selectPen(b.out, 1, pen);
    EXPECT_EQ(b.take(), "SP 0;\r\n");
    EXPECT_EQ(b.out.penColour, 0);
    // A missing value (-99) is no pen number: pen 1, never "SP%-99;".
    pen = -99;
    selectPen(b.out, 1, pen);
    EXPECT_EQ(b.take(), "SP 1;\r\n");
    EXPECT_EQ(pen, 1);
}

TEST(SelectPen, SetsTheTextColourOfTheEcho) {
    HeadlessConsole keys;
    Console console(keys);
    PlotBench b;
    b.out.console = &console;
    float pen = 2;
    selectPen(b.out, 1, pen);  // grey on the preview, the text screen has 0..7
    EXPECT_EQ(console.screen.fg, 7);
    pen = 4;
    selectPen(b.out, 1, pen);  // light red (10)
    EXPECT_EQ(console.screen.fg, 2);
    pen = 0;
    selectPen(b.out, 0, pen);
    EXPECT_EQ(console.screen.fg, 6);
}

TEST(DrawLine, SolidLineIsAMoveAndADraw) {
    PlotBench b;
    drawLine(b.out, b.t, 0, 0, 1.5f, 2, 0);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     430,     200;", "PD    1030,    1000;", "PU;"}));
    // Preview: one segment from pixel (5, 395) to (20, 375).
    EXPECT_EQ(b.pixel(5, 395), 7);
    EXPECT_EQ(b.pixel(20, 375), 7);
    EXPECT_EQ(b.pixel(14, 383), 7);  // 3/5 of the way
}

TEST(DrawLine, DashedAndChainLinesSetAndResetTheLineType) {
    PlotBench b;
    drawLine(b.out, b.t, 0, 0, 1, 0, 5);
    EXPECT_EQ(b.take(), crlf({"LT-3,  0.500;", "PA;", "PU     430,     200;", "PD     830,     200;", "PU;", "LT;"}));
    drawLine(b.out, b.t, 0, 0, 1, 0, -2);
    EXPECT_EQ(b.take(),
              crlf({"LT-5,    4.800;", "PA;", "PU     430,     200;", "PD     830,     200;", "PU;", "LT;"}));
    drawLine(b.out, b.t, 0, 0, 1, 0, -35);
    EXPECT_EQ(b.take(),
              crlf({"LT-5,    1.500;", "PA;", "PU     430,     200;", "PD     830,     200;", "PU;", "LT;"}));
}

TEST(DrawLine, DashedPreviewAlternatesDrawnAndBlankPieces) {
    PlotBench b;
    // 30 pixels, line type 5: n = 12, 13 pieces of 2.31 pixels, first and
    // last drawn. Pixels are set and blanked in order, so a blank piece
    // takes the shared end pixels of its drawn neighbours until they are
    // drawn again.
    drawLine(b.out, b.t, 0, 1, 3, 1, 5);
    const int y = 385;
    EXPECT_EQ(b.pixel(5, y), 7);
    EXPECT_EQ(b.pixel(6, y), 7);
    EXPECT_EQ(b.pixel(8, y), 0);   // first gap 7.3 .. 9.6
    EXPECT_EQ(b.pixel(11, y), 7);  // second dash 9.6 .. 11.9
    EXPECT_EQ(b.pixel(13, y), 0);
    EXPECT_EQ(b.pixel(31, y), 0);  // last gap 30.4 .. 32.7
    EXPECT_EQ(b.pixel(34, y), 7);  // last dash to the end point
    EXPECT_EQ(b.pixel(35, y), 7);
}

TEST(DrawLine, ZeroLengthDashedLineIsAPointButWrittenInFull) {
    PlotBench b;
    drawLine(b.out, b.t, 1, 1, 1, 1, 5);
    EXPECT_EQ(b.take(), crlf({"LT-3,  0.500;", "PA;", "PU     830,     600;", "PD     830,     600;", "PU;", "LT;"}));
    EXPECT_EQ(b.pixel(15, 385), 7);
    int set = 0;
    for (auto p : b.out.preview.pixels) set += p != 0;
    EXPECT_EQ(set, 1);
}

// Dashed and chain lines wholly off the preview still end at their end
// point (the next label or line starts from there), with nothing drawn and
// all their records written.
TEST(DrawLine, BrokenLinesOffThePreviewEndAtTheirEndPoint) {
    for (float lineType : {5.0f, -7.0f}) {
        PlotBench b;
        drawLine(b.out, b.t, 70, 1, 90, 30, lineType);  // from pixel 705 on: beyond the right edge
        EXPECT_FLOAT_EQ(b.out.preview.currentX, 905);
        EXPECT_FLOAT_EQ(b.out.preview.currentY, 95);
        int set = 0;
        for (auto p : b.out.preview.pixels) set += p != 0;
        EXPECT_EQ(set, 0) << lineType;
        std::string records = b.take();
        EXPECT_NE(records.find("PU   28430,     600;\r\nPD   36430,   12200;"), std::string::npos) << records;
    }
}

TEST(DrawLine, ChainPreviewIsDashGapDotGap) {
    PlotBench b;
    // 60 pixels, line type -7: m = 30 * INT(60 / 70) = 0, raised to 20
    // positions of 3 pixels: dash to 10, gap, dot at 11..12, gap, dash on.
    drawLine(b.out, b.t, 0, 1, 6, 1, -7);
    const int y = 385;  // x = 5 + 3 * position
    EXPECT_EQ(b.pixel(20, y), 7);
    EXPECT_EQ(b.pixel(36, y), 0);
    EXPECT_EQ(b.pixel(37, y), 0);
    EXPECT_EQ(b.pixel(39, y), 7);
    EXPECT_EQ(b.pixel(40, y), 7);
    EXPECT_EQ(b.pixel(42, y), 0);
    EXPECT_EQ(b.pixel(43, y), 0);
    EXPECT_EQ(b.pixel(50, y), 7);
    EXPECT_EQ(b.pixel(65, y), 7);
}

TEST(DrawRectangle, FiveRecordsAroundTheCorners) {
    PlotBench b;
    drawRectangle(b.out, b.t, 0, 0, 1, 2);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     430,     200;", "PD     430,    1000;", "PU;", "PD     830,    1000;",
                              "PU;", "PD     830,     200;", "PU;", "PD     430,     200;", "PU;"}));
    EXPECT_EQ(b.pixel(5, 385), 7);   // left side
    EXPECT_EQ(b.pixel(15, 385), 7);  // right side
    EXPECT_EQ(b.pixel(10, 375), 7);  // top
    EXPECT_EQ(b.pixel(10, 395), 7);  // bottom
    EXPECT_EQ(b.pixel(10, 385), 0);
}

TEST(Records, CoordinatesAreRoundedAtWritingAndOverflowIsKept) {
    PlotBench b;
    b.t.plotOriginX = 99.7f;
    b.t.plotOriginY = -0.4f;
    drawLine(b.out, b.t, 0, 0, 0, 0, 0);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     100,       0;", "PD     100,       0;", "PU;"}));
    b.t.plotOriginX = 0;
    b.t.plotOriginY = 0;
    drawLine(b.out, b.t, 500000, -1.25f, 0, 0, 0);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU%200000000,    -500;", "PD       0,       0;", "PU;"}));
}

// A handful of coordinates worked out by hand from the record formats
// "PA;" CR LF "PU########_,########;", "PD########_,########;" CR LF "PU;"
// and "PU########_,########;": each value brought to a whole number, halves
// away from zero, right-aligned in eight places; a value that needs more
// than eight characters is written "%" and its digits (the record grows).
TEST(Records, MoveAndDrawRecordsWorkedOutByHand) {
    struct Case {
        float x, y;
        const char* xText;
        const char* yText;
    };
    const Case cases[] = {
        {0, 0, "       0", "       0"},
        {0.5f, -0.5f, "       1", "      -1"},        // halves away from zero
        {0.49999997f, -0.4f, "       0", "       0"},  // below a half; never "-0"
        {99.7f, -430.5f, "     100", "    -431"},
        {12345.5f, 4194303.5f, "   12346", " 4194304"},
        {8388607.5f, -8388607.5f, " 8388608", "-8388608"},
        {1e7f, -9999999, "10000000", "-9999999"},           // exactly eight characters
        {-10000000, 99999999.0f, "%-10000000", "%100000000"},  // nine: "%" and the digits
        // The float nearest 123456789 is 123456792. Its shortest decimal,
        // 1.2345679E+08, has more digits than a float holds, so the field
        // rounds the stored value itself (once), which is a whole number.
        {1.23456789e8f, 16777215, "%123456792", "16777215"},
    };
    PlotBench b;
    for (const Case& c : cases) {
        const std::string xy = std::string(c.xText) + "," + c.yText + ";";
        writeAbsMove(b.out, b.t, c.x, c.y);
        writeDraw(b.out, b.t, c.x, c.y);
        writeMove(b.out, b.t, c.x, c.y);
        EXPECT_EQ(b.take(), "PA;\r\nPU" + xy + "\r\nPD" + xy + "\r\nPU;\r\nPU" + xy + "\r\n") << c.x << " " << c.y;
    }
}

TEST(Records, MoveAndDrawRecordsAreThePatternEnginesText) {
    // The coordinate fields are written without the engine where they fit;
    // whatever the value, the bytes are those of the record format itself.
    PlotBench b;
    std::vector<float> values = {0, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 0.49999997f, -0.4f, 99.7f, 430, -430.5f,
                                 12345.5f, 131070.5f, 131071, -131072, 1e7f, -9999999, 1.23456789e8f, 4194303.5f,
                                 8388607.5f, -8388607.5f, 8388609, 16777215, -16777215, -9999999.5f, -10000000,
                                 99999999.0f, 16777216, 16777218, 33554436, -9999998.5f};
    for (int i = 0; i < 2000; ++i) values.push_back(static_cast<float>(i) * 7.77f - 5000.25f);
    for (float x : values) {
        for (float y : {0.0f, x, -x}) {
            writeAbsMove(b.out, b.t, x, y);
            writeDraw(b.out, b.t, x, y);
            writeMove(b.out, b.t, x, y);
            std::string expected = formatWithPattern(b.t.absMoveFormat, {x, y}) + "\r\n" +
                                   formatWithPattern(b.t.drawFormat, {x, y}) + "\r\n" +
                                   formatWithPattern(b.t.moveFormat, {x, y}) + "\r\n";
            ASSERT_EQ(b.take(), expected) << x << " " << y;
        }
    }
    // Halves away from zero, the same twice in a row.
    writeDraw(b.out, b.t, 2.5f, -2.5f);
    writeDraw(b.out, b.t, 2.5f, -2.5f);
    EXPECT_EQ(b.take(), crlf({"PD       3,      -3;", "PU;", "PD       3,      -3;", "PU;"}));
}

TEST(DrawQuarterArc, UnitArcRecordsAndPreview) {
    PlotBench b;
    drawQuarterArc(b.out, b.t, 0, 0, 1, 1, 0);
    EXPECT_EQ(b.take(),
              crlf({"CT0;", "LT;", "PA;", "PU     430,     200;", "PD;", "AA     430,     600,      90;", "LT;"}));
    // Centre (0, 1) = pixel (5, 385), radius 10, from 3 pi / 2 to 2 pi: the
    // lower right quarter on the screen, joining (5, 395) and (15, 385).
    EXPECT_EQ(b.pixel(5, 395), 7);
    EXPECT_EQ(b.pixel(15, 385), 7);
    EXPECT_EQ(b.pixel(12, 392), 7);
    EXPECT_EQ(b.pixel(12, 378), 0);
}

TEST(DrawQuarterArc, LineTypesAndAnArcAcrossZero) {
    PlotBench b;
    drawQuarterArc(b.out, b.t, 0, 0, 1, 2, 5);
    // Centre (-0.5, 1.5), the end angle beyond 2 pi: drawn in two pieces.
    EXPECT_EQ(b.take(), crlf({"CT0;", "LT-3,  0.500;", "PA;", "PU     430,     200;", "PD;",
                              "AA     230,     800,      90;", "LT;"}));
    EXPECT_EQ(b.pixel(16, 380), 7);  // angle 0 about pixel (0, 380), radius 15.8
    EXPECT_EQ(b.pixel(15, 384), 7);  // angle 6.0
    EXPECT_EQ(b.pixel(0, 364), 0);   // angle pi / 2 is not on it
    drawQuarterArc(b.out, b.t, 0, 0, -1, 0, -2);
    EXPECT_EQ(b.take(), crlf({"CT0;", "LT-5,    4.800;", "PA;", "PU     430,     200;", "PD;",
                              "AA     230,       0,      90;", "LT;"}));
}

TEST(TransformSetUp, ScalesAndFrameOutline) {
    PlotOutput out;
    PlotTransform t;
    PlotFrame frame{0, 0, 10000, 7800};
    setUpTransform(out, t, frame, 0, 0);
    EXPECT_EQ(t.unitsPerCm, 400);
    EXPECT_NEAR(t.pixelsPerCm, 20, 1e-4);  // 400 / 7800 * 390
    EXPECT_EQ(t.charSize, 0.25f);
    EXPECT_EQ(t.charHalfSize, 0.125f);
    EXPECT_NEAR(t.pi, 3.14159265, 1e-6);
    EXPECT_EQ(t.absMoveFormat, "PA;\r\nPU########_,########;");
    EXPECT_EQ(t.drawFormat, "PD########_,########;\r\nPU;");
    EXPECT_EQ(t.moveFormat, "PU########_,########;");
    // Outline from (4, 396) to (6 + 10000 * 0.05, 394 - 7800 * 0.05) = (506, 4).
    EXPECT_EQ(rasterPixel(out.preview, 4, 200), 5);
    EXPECT_EQ(rasterPixel(out.preview, 506, 200), 5);
    EXPECT_EQ(rasterPixel(out.preview, 250, 396), 5);
    EXPECT_EQ(rasterPixel(out.preview, 250, 4), 5);
    EXPECT_EQ(rasterPixel(out.preview, 250, 200), 0);

    setUpTransform(out, t, frame, 2, 1);
    EXPECT_EQ(t.unitsPerCm, 400);
    EXPECT_NEAR(t.pixelsPerCm, 40, 1e-4);
    setUpTransform(out, t, frame, 1, 2);
    EXPECT_EQ(t.unitsPerCm, 800);
    EXPECT_NEAR(t.pixelsPerCm, 40, 1e-4);
    EXPECT_EQ(t.charSize, 0.5f);
}

TEST(OriginSetUp, FrameRelativeAndAbsolute) {
    PlotTransform t;
    t.unitsPerCm = 400;
    t.pixelsPerCm = 20;
    PlotFrame frame{430, 200, 10430, 8000};
    setUpOrigin(t, frame, OriginMode::FrameRelative);
    EXPECT_EQ(t.screenOriginX, 5);
    EXPECT_EQ(t.screenOriginY, 395);
    EXPECT_EQ(t.plotOriginX, 430);
    EXPECT_EQ(t.plotOriginY, 200);
    setUpOrigin(t, frame, OriginMode::FrameRelative, 1, 2);
    EXPECT_EQ(t.screenOriginX, 25);
    EXPECT_EQ(t.screenOriginY, 355);
    EXPECT_EQ(t.plotOriginX, 830);
    EXPECT_EQ(t.plotOriginY, 1000);
    setUpOrigin(t, frame, OriginMode::Absolute);
    EXPECT_FLOAT_EQ(t.screenOriginX, -11.5f);  // -430 * 0.05 + 10
    EXPECT_FLOAT_EQ(t.screenOriginY, 404);     // 394 + 200 * 0.05
    EXPECT_EQ(t.plotOriginX, 0);
    EXPECT_EQ(t.plotOriginY, 0);
    // P1 lands on pixel (10, 394).
    EXPECT_FLOAT_EQ(toScreenX(t, 430.0f / 400), 10);
    EXPECT_FLOAT_EQ(toScreenY(t, 200.0f / 400), 394);
}

TEST(PollKeyboard, EscStopsSPausesOtherKeysAreDropped) {
    HeadlessConsole keys;
    Console console(keys);
    PlotBench b;
    b.out.console = &console;

    pollKeyboard(b.out, b.t);  // nothing pending
    EXPECT_EQ(b.t.abortRequested, 0);

    keys.pushKeys({"x"});
    pollKeyboard(b.out, b.t);
    EXPECT_EQ(b.t.abortRequested, 0);
    EXPECT_EQ(keys.pendingKeys(), 0u);

    // The key that ends the pause is consumed, even an ESC.
    keys.pushKeys({"S", keys::kEsc});
    pollKeyboard(b.out, b.t);
    EXPECT_EQ(b.t.abortRequested, 0);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_EQ(keys.exhaustedWaits, 0);

    keys.pushKeys({keys::kEsc});
    drawLine(b.out, b.t, 0, 0, 1, 0, 0);  // the primitive still completes
    EXPECT_EQ(b.t.abortRequested, 1);
    EXPECT_EQ(b.take(), crlf({"PA;", "PU     430,     200;", "PD     830,     200;", "PU;"}));
}

}  // namespace
}  // namespace tavik
