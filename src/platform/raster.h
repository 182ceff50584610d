// The graphics preview: a 640 x 400 raster of colour indices 0..15 (0 is the
// background) with the drawing operations the plot preview needs. Pixel
// coordinates may be fractional; a point lands on the nearest pixel, and
// anything outside the raster is clipped.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavik {

constexpr int kRasterWidth = 640;
constexpr int kRasterHeight = 400;

struct Raster {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kRasterWidth * kRasterHeight, 0);
    // The current graphics point: where a segment "from the current point"
    // starts; every operation that ends somewhere moves it there.
    double currentX = 0;
    double currentY = 0;
};

struct RgbColour {
    std::uint8_t r, g, b;
};

// The sixteen preview colours: 0 black, 1 blue, 2 red, 3 magenta, 4 green,
// 5 cyan, 6 yellow, 7 white, and 8..15 the light forms of these.
const std::array<RgbColour, 16>& previewPalette();

void clearRaster(Raster& r);

// Colour of the pixel (x, y); -1 outside the raster.
int rasterPixel(const Raster& r, int x, int y);

// A point; it becomes the current point.
void rasterPoint(Raster& r, double x, double y, int colour);
// A segment from the current point to (x, y), which becomes the current point.
void rasterLineTo(Raster& r, double x, double y, int colour);
// A segment between two points; its end becomes the current point.
void rasterLine(Raster& r, double x1, double y1, double x2, double y2, int colour);
// True when the segment between two (finite) points lies wholly beyond one
// edge of the raster, so that no part of it can be drawn.
bool rasterMisses(double x1, double y1, double x2, double y2);
// Rectangle outline between two corners; the current point is the second corner.
void rasterRectangle(Raster& r, double x1, double y1, double x2, double y2, int colour);
// Full circle about (cx, cy).
void rasterCircle(Raster& r, double cx, double cy, double radius, int colour);
// Arc from angle `start` to angle `end` (radians, counter-clockwise as seen on
// the screen, y downwards), each expected within 0..2*pi; when end < start the
// arc runs on through 2*pi.
void rasterArc(Raster& r, double cx, double cy, double radius, double start, double end, int colour);

}  // namespace tavik
