#include "plot/dimensions.h"

#include <cmath>
#include <string>

#include "editors/number_formatter.h"
#include "plot/hpgl_writer.h"
#include "plot/labels.h"
#include "platform/raster.h"

namespace tavik {
namespace {

constexpr float kBarbLength = 0.2f;  // drawing units (2 mm of paper)

float signOf(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

bool centredText(float anchor) { return anchor >= 4 && anchor <= 6; }

}  // namespace

void drawArrowhead(PlotOutput& out, const PlotTransform& t, float x, float y, float angle, float direction) {
    const float delta = t.pi * 10 / 180;
    const float ls = signOf(direction) * t.pixelsPerCm * kBarbLength;
    const float lp = ls * t.unitsPerCm / t.pixelsPerCm;
    const float xp = toPlotterX(t, x), yp = toPlotterY(t, y);
    const float xs = toScreenX(t, x), ys = toScreenY(t, y);
    const float c1 = std::cos(angle + delta), s1 = std::sin(angle + delta);
    const float c2 = std::cos(angle - delta), s2 = std::sin(angle - delta);
    const float c0 = std::cos(angle), s0 = std::sin(angle);

    writeAbsMove(out, t, xp, yp);
    writeDraw(out, t, xp + lp * c1, yp + lp * s1);
    writeMove(out, t, xp + lp * c2, yp + lp * s2);
    writeDraw(out, t, xp, yp);
    writeDraw(out, t, xp + 1.25f * lp * c0, yp + 1.2f * lp * s0);

    Raster& r = out.preview;
    int pen = static_cast<int>(std::nearbyint(out.penColour)) & 15;
    rasterLine(r, xs + ls * c1, ys - ls * s1, xs, ys, pen);
    rasterLineTo(r, xs + ls * c2, ys - ls * s2, pen);
    rasterLine(r, xs, ys, xs + 1.2f * ls * c0, ys - 1.2f * ls * s0, pen);
}

void drawDimension(PlotOutput& out, PlotTransform& t, float& x1, float& y1, float& x2, float& y2, float anchor,
                   float factor, float lineType, float& angle, float& dx, float boldPen, float& textPen) {
    if (centredText(anchor)) drawLine(out, t, x1, y1, x2, y2, lineType);
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    dx = x2 - x1;
    float dy = y2 - y1;
    float length = std::sqrt(dx * dx + dy * dy);
    if (dx == 0) {
        angle = t.pi / 2;
        dx = signOf(dy);
        if (dy == 0) return;
        if (y1 > y2) {
            std::swap(y1, y2);
            dx = -dx;
        }
    } else {
        angle = std::atan(dy / dx);
    }
    if (centredText(anchor)) dx = -dx;
    drawArrowhead(out, t, x2, y2, angle, dx);
    dx = -dx;
    drawArrowhead(out, t, x1, y1, angle, dx);

    double value = static_cast<double>(factor) * static_cast<double>(length) * 10.0;
    std::string text = formatNumber(value, 1, 1, 0);
    text.erase(0, text.find_first_not_of(' '));

    selectPen(out, boldPen, textPen);
    float px, py;
    if (anchor <= 3) {
        px = x2;
        py = y2;
    } else if (anchor > 6) {
        px = x1;
        py = y1;
    } else {
        px = (x1 + x2) * 0.5f;
        py = (y1 + y2) / 2;
    }
    drawLabel(out, t, px, py, angle, text);
}

}  // namespace tavik
