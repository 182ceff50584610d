#include "platform/raster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavik {
namespace {

constexpr double kPi = 3.14159265358979;

int count(const Raster& r, int colour) {
    int n = 0;
    for (auto p : r.pixels) n += p == colour;
    return n;
}

TEST(Raster, PointsLandOnTheNearestPixelAndOutsideIsClipped) {
    Raster r;
    rasterPoint(r, 10.4, 20.6, 3);
    EXPECT_EQ(rasterPixel(r, 10, 21), 3);
    EXPECT_EQ(r.currentX, 10.4);
    rasterPoint(r, -5, 700, 4);  // off the raster: nothing set, but it is the current point
    EXPECT_EQ(r.currentY, 700);
    EXPECT_EQ(count(r, 3) + count(r, 4), 1);
    EXPECT_EQ(rasterPixel(r, 640, 0), -1);
    EXPECT_EQ(rasterPixel(r, 0, 400), -1);
}

TEST(Raster, SegmentsRunBetweenTheirEndsAndMoveTheCurrentPoint) {
    Raster r;
    rasterLine(r, 10, 10, 20, 10, 5);
    for (int x = 10; x <= 20; ++x) EXPECT_EQ(rasterPixel(r, x, 10), 5) << x;
    EXPECT_EQ(rasterPixel(r, 9, 10), 0);
    EXPECT_EQ(rasterPixel(r, 21, 10), 0);
    rasterLineTo(r, 20, 30, 6);  // from the end of the last one
    for (int y = 11; y <= 30; ++y) EXPECT_EQ(rasterPixel(r, 20, y), 6) << y;
    rasterLine(r, 0, 0, 5, 5, 7);  // a diagonal sets one pixel per step
    for (int k = 0; k <= 5; ++k) EXPECT_EQ(rasterPixel(r, k, k), 7);
    EXPECT_EQ(count(r, 7), 6);
}

TEST(Raster, FarOffScreenSegmentsAreClippedNotWalked) {
    Raster r;
    // Crosses the raster along y = 100 from x = -1e12 to 1e12.
    rasterLine(r, -1e12, 100, 1e12, 100, 2);
    EXPECT_EQ(count(r, 2), kRasterWidth);
    rasterLine(r, -1e12, -5, 1e12, -5, 3);  // wholly above
    rasterLine(r, NAN, 5, 10, 5, 3);       // not a number
    EXPECT_EQ(count(r, 3), 0);
}

TEST(Raster, RowsAndColumnsStopAtTheEdges) {
    struct Case {
        double x1, y1, x2, y2;
        int pixels;           // set in all
        int firstX, firstY;   // one of them
        int lastX, lastY;     // another
    };
    const Case cases[] = {
        {630, 399.4, 700, 399.4, 10, 630, 399, 639, 399},  // last row, running off the right
        {20, 0, -30, 0, 21, 0, 0, 20, 0},                  // first row, right to left, off the left
        {639.4, 30, 639.4, 10, 21, 639, 10, 639, 30},      // last column, upwards
        {3, -20, 3, 5, 6, 3, 0, 3, 5},                     // from above the raster
        {639.6, 10, 639.6, 30, 0, -1, -1, -1, -1},         // rounds to column 640: not on the raster
        {5, -0.6, 20, -0.6, 0, -1, -1, -1, -1},            // rounds to row -1
    };
    for (const Case& c : cases) {
        Raster r;
        rasterLine(r, c.x1, c.y1, c.x2, c.y2, 4);
        EXPECT_EQ(count(r, 4), c.pixels) << c.x1 << "," << c.y1;
        if (c.pixels == 0) continue;
        EXPECT_EQ(rasterPixel(r, c.firstX, c.firstY), 4) << c.x1 << "," << c.y1;
        EXPECT_EQ(rasterPixel(r, c.lastX, c.lastY), 4) << c.x1 << "," << c.y1;
    }
}

TEST(Raster, SegmentsBeyondOneEdgeMissTheRaster) {
    EXPECT_TRUE(rasterMisses(-5, 10, -1.5, 300));    // left of it
    EXPECT_TRUE(rasterMisses(641, 10, 9000, -300));  // right of it
    EXPECT_TRUE(rasterMisses(10, -2, 600, -1e9));    // above
    EXPECT_TRUE(rasterMisses(10, 401, 600, 402));    // below
    EXPECT_FALSE(rasterMisses(-5, 10, 5, 10));       // crosses the left edge
    EXPECT_FALSE(rasterMisses(-5, -5, 700, 500));    // a diagonal through it
    EXPECT_FALSE(rasterMisses(-1, 10, -1, 20));      // on the margin
    EXPECT_FALSE(rasterMisses(NAN, 10, -5, 10));     // not a point
}

TEST(Raster, RectangleIsAnOutline) {
    Raster r;
    rasterRectangle(r, 100, 50, 110, 40, 9);
    EXPECT_EQ(rasterPixel(r, 100, 45), 9);
    EXPECT_EQ(rasterPixel(r, 110, 45), 9);
    EXPECT_EQ(rasterPixel(r, 105, 50), 9);
    EXPECT_EQ(rasterPixel(r, 105, 40), 9);
    EXPECT_EQ(rasterPixel(r, 105, 45), 0);
    EXPECT_EQ(count(r, 9), 40);
    EXPECT_EQ(r.currentX, 110);
    EXPECT_EQ(r.currentY, 40);
}

TEST(Raster, CirclesAndArcsAreCounterClockwiseOnTheScreen) {
    Raster r;
    rasterCircle(r, 200, 200, 50, 4);
    EXPECT_EQ(rasterPixel(r, 250, 200), 4);
    EXPECT_EQ(rasterPixel(r, 150, 200), 4);
    EXPECT_EQ(rasterPixel(r, 200, 150), 4);
    EXPECT_EQ(rasterPixel(r, 200, 250), 4);
    EXPECT_EQ(rasterPixel(r, 235, 165), 4);  // 50 / sqrt 2 = 35.4
    EXPECT_EQ(rasterPixel(r, 200, 200), 0);

    Raster a;
    // 0 .. pi/2 is the upper right quarter (y grows downwards on the screen).
    rasterArc(a, 100, 100, 30, 0, kPi / 2, 6);
    EXPECT_EQ(rasterPixel(a, 121, 79), 6);
    EXPECT_EQ(rasterPixel(a, 79, 121), 0);
    EXPECT_EQ(rasterPixel(a, 121, 121), 0);
    // An end below the start runs on through 2 pi: the lower right quarter.
    Raster b;
    rasterArc(b, 100, 100, 30, 3 * kPi / 2, 0, 6);
    EXPECT_EQ(rasterPixel(b, 121, 121), 6);
    EXPECT_EQ(rasterPixel(b, 121, 79), 0);
}

TEST(Raster, ClearBlanksEverything) {
    Raster r;
    rasterCircle(r, 320, 200, 100, 15);
    ASSERT_GT(count(r, 15), 0);
    clearRaster(r);
    EXPECT_EQ(count(r, 0), kRasterWidth * kRasterHeight);
}

}  // namespace
}  // namespace tavik
