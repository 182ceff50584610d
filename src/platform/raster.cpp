/*
 * Draws points, segments, rectangles and arcs into a 640 x 400 array of colour indices. Lines of
 * every shape go through segment(), which rejects non-finite ends, clips in floating point, rounds
 * to pixels and then fills a row or column or walks with Bresenham; arcs are broken into chords
 * for it. The public functions for points, lines and rectangles also move the raster's current
 * point, which rasterLineTo() takes as its start. Clipping comes before rounding, so the
 * conversion to int sees coordinates near the raster.
 */
#include "platform/raster.h"

#include <algorithm>
#include <cmath>

namespace tavik {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Pixels outside the raster are dropped silently. The colour keeps its low four bits, so 17 is
// stored as 1 and an index always fits the palette.
void setPixel(Raster& r, int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= kRasterWidth || y >= kRasterHeight) return;
    r.pixels[static_cast<std::size_t>(y) * kRasterWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Both ends beyond the same edge (with the margin of one pixel): nothing of
// the segment is on the raster.
bool beyondOneEdge(double x1, double y1, double x2, double y2) {
    const double lo = -1, hiX = kRasterWidth, hiY = kRasterHeight;
    return (x1 < lo && x2 < lo) || (x1 > hiX && x2 > hiX) || (y1 < lo && y2 < lo) || (y1 > hiY && y2 > hiY);
}

// Cuts the segment to the raster (with a margin of one pixel) so that far
// off-screen coordinates cost nothing. False when nothing is left.
bool clipSegment(double& x1, double& y1, double& x2, double& y2) {
    const double lo = -1, hiX = kRasterWidth, hiY = kRasterHeight;
    // Both ends on the raster, most segments: the cut below keeps t0 = 0 and
    // t1 = 1, which leaves the start as it is and the end as x1 + dx.
    if (x1 >= lo && x1 <= hiX && x2 >= lo && x2 <= hiX && y1 >= lo && y1 <= hiY && y2 >= lo && y2 <= hiY) {
        // The sum can differ from x2 in the last bit. Keeping it gives the same rounding as the
        // general cut, and so the same pixel.
        x2 = x1 + (x2 - x1);
        y2 = y1 + (y2 - y1);
        return true;
    }
    if (beyondOneEdge(x1, y1, x2, y2)) return false;
    // Liang-Barsky: t runs from 0 at the start to 1 at the end, and each edge narrows t0..t1. For
    // (-11, 10) to (9, 10), dx is 20 and the left edge gives u = -10 / -20 = 0.5, so the start
    // moves to x = -1 while the end stays.
    double t0 = 0, t1 = 1;
    double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - lo, hiX - x1, y1 - lo, hiY - y1};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this edge, so there is no crossing to divide for; a
        // negative q means it lies wholly outside.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
        } else {
            double u = q[k] / p[k];
            if (p[k] < 0) t0 = std::max(t0, u);
            else t1 = std::min(t1, u);
        }
    }
    if (t0 > t1) return false;
    // The new start is held back in ax and ay because the end is still computed from the old x1
    // and y1.
    double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = ax;
    y1 = ay;
    return true;
}

// Halves round upwards on both sides of zero: 2.5 gives 3 and -0.5 gives 0. A bare cast would pull
// -0.7 to 0 instead of -1. Callers bound v first, as a value beyond int cannot be cast.
int place(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Segment with both ends, Bresenham between the nearest pixels.
void segment(Raster& r, double x1, double y1, double x2, double y2, int colour) {
    if (!finite(x1, y1) || !finite(x2, y2)) return;
    if (!clipSegment(x1, y1, x2, y2)) return;
    int ax = place(x1), ay = place(y1), bx = place(x2), by = place(y2);
    // Rows and columns, most of a drawing, are filled directly: the same
    // pixels as the walk below.
    if (ay == by) {
        if (ay < 0 || ay >= kRasterHeight) return;
        // The clip margin lets ends land on -1 or 640, so they are cut to 0..639 here. When both
        // are at -1, from is 0 and to is -1, and nothing is filled.
        int from = std::max(std::min(ax, bx), 0), to = std::min(std::max(ax, bx), kRasterWidth - 1);
        if (from <= to) {
            std::uint8_t* row = r.pixels.data() + static_cast<std::size_t>(ay) * kRasterWidth;
            std::fill(row + from, row + to + 1, static_cast<std::uint8_t>(colour & 15));
        }
        return;
    }
    if (ax == bx) {
        if (ax < 0 || ax >= kRasterWidth) return;
        // Here ay and by differ and both lie within -1..400, so at least one row is on the raster
        // and the start pointer is valid.
        int from = std::max(std::min(ay, by), 0), to = std::min(std::max(ay, by), kRasterHeight - 1);
        std::uint8_t* p = r.pixels.data() + static_cast<std::size_t>(from) * kRasterWidth + ax;
        for (int y = from; y <= to; ++y, p += kRasterWidth) *p = static_cast<std::uint8_t>(colour & 15);
        return;
    }
    // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1), err
    // starts at 3 - 1 = 2 and the walk visits (0, 0), (1, 0), (2, 1), (3, 1).
    int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        setPixel(r, ax, ay, colour);
        if (ax == bx && ay == by) break;
        // Both tests use the error from before either step; this is what allows a diagonal move in
        // one round.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ax += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ay += sy;
        }
    }
}

}  // namespace

const std::array<RgbColour, 16>& previewPalette() {
    static const std::array<RgbColour, 16> palette = {{
        {0, 0, 0},       {0, 0, 170},     {170, 0, 0},     {170, 0, 170},
        {0, 170, 0},     {0, 170, 170},   {170, 170, 0},   {170, 170, 170},
        {85, 85, 85},    {85, 85, 255},   {255, 85, 85},   {255, 85, 255},
        {85, 255, 85},   {85, 255, 255},  {255, 255, 85},  {255, 255, 255},
    }};
    return palette;
}

// The current point returns to the origin too, so a rasterLineTo() after clearing starts at (0,
// 0).
void clearRaster(Raster& r) {
    std::fill(r.pixels.begin(), r.pixels.end(), 0);
    r.currentX = r.currentY = 0;
}

int rasterPixel(const Raster& r, int x, int y) {
    if (x < 0 || y < 0 || x >= kRasterWidth || y >= kRasterHeight) return -1;
    return r.pixels[static_cast<std::size_t>(y) * kRasterWidth + x];
}

void rasterPoint(Raster& r, double x, double y, int colour) {
    if (!finite(x, y)) return;
    // Points 1e9 or more away are not drawn, which keeps place() within int, but they still become
    // the current point. A non-finite point changes nothing.
    if (std::fabs(x) < 1e9 && std::fabs(y) < 1e9) setPixel(r, place(x), place(y), colour);
    r.currentX = x;
    r.currentY = y;
}

// False does not promise visible pixels: (-50, 10) to (10, -50) passes outside the corner yet lies
// beyond no single edge.
bool rasterMisses(double x1, double y1, double x2, double y2) {
    return finite(x1, y1) && finite(x2, y2) && beyondOneEdge(x1, y1, x2, y2);
}

void rasterLineTo(Raster& r, double x, double y, int colour) { rasterLine(r, r.currentX, r.currentY, x, y, colour); }

// segment() clips its own copies, so the current point becomes the requested end even when that
// lies off the raster.
void rasterLine(Raster& r, double x1, double y1, double x2, double y2, int colour) {
    segment(r, x1, y1, x2, y2, colour);
    if (finite(x2, y2)) {
        r.currentX = x2;
        r.currentY = y2;
    }
}

// The sides are drawn with segment() rather than rasterLine(), so the current point moves once, to
// the second corner.
void rasterRectangle(Raster& r, double x1, double y1, double x2, double y2, int colour) {
    segment(r, x1, y1, x2, y1, colour);
    segment(r, x2, y1, x2, y2, colour);
    segment(r, x2, y2, x1, y2, colour);
    segment(r, x1, y2, x1, y1, colour);
    if (finite(x2, y2)) {
        r.currentX = x2;
        r.currentY = y2;
    }
}

void rasterCircle(Raster& r, double cx, double cy, double radius, int colour) {
    rasterArc(r, cx, cy, radius, 0, kTwoPi, colour);
}

// The current point is left alone. A negative radius counts as its absolute value, and equal
// angles give a single point.
void rasterArc(Raster& r, double cx, double cy, double radius, double start, double end, int colour) {
    if (!finite(cx, cy) || !finite(radius, start) || !std::isfinite(end)) return;
    radius = std::fabs(radius);
    double span = end - start;
    // One turn is added when the arc passes angle zero: from 3*pi/2 to pi/2 the span is -pi + 2*pi
    // = pi.
    if (span < 0) span += kTwoPi;
    if (span > kTwoPi) span = kTwoPi;
    // Wholly off the raster: nothing to draw.
    if (cx + radius < -1 || cx - radius > kRasterWidth || cy + radius < -1 || cy - radius > kRasterHeight) return;
    if (radius < 0.5) {
        setPixel(r, place(cx), place(cy), colour);
        return;
    }
    // Chords short enough that they stay within a quarter pixel of the arc.
    double step = std::min(0.5, std::sqrt(2.0 / radius));
    // A chord of angle s strays radius * s * s / 8 from its arc, which is 0.25 for s = sqrt(2 /
    // radius). At radius 200 the step is 0.1, and a full circle takes 63 chords.
    long steps = std::max(1L, static_cast<long>(std::ceil(span / step)));
    steps = std::min(steps, 200000L);
    double px = cx + radius * std::cos(start), py = cy - radius * std::sin(start);
    for (long k = 1; k <= steps; ++k) {
        // The angle is computed from k instead of being summed up, so rounding errors do not build
        // up and the last chord ends at start + span.
        double a = start + span * static_cast<double>(k) / static_cast<double>(steps);
        double x = cx + radius * std::cos(a), y = cy - radius * std::sin(a);
        segment(r, px, py, x, y, colour);
        px = x;
        py = y;
    }
}

}  // namespace tavik
