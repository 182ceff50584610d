/*
 * Wraps the plot primitives for the drawing stages, working in centimetres and taking pens and
 * settings from the run. Most shapes end with checkAbort, which turns a pending stop request into
 * a PlotStop exception, so a stage needs no stop handling of its own. The check comes after the
 * drawing call, which means the primitive during which the request arrived has already been
 * issued.
 */
#include "drawing/stage_operations.h"

#include <cmath>

#include "console/format_patterns.h"
#include "plot/dimensions.h"
#include "plot/hpgl_writer.h"
#include "plot/labels.h"
#include "platform/raster.h"

namespace tavik {

float toFiveDecimals(float x) {
    // Worked in double because a float has too few digits for the scaled value. 1.234567 becomes
    // 123457 and then 1.23457.
    double scaled = std::floor(static_cast<double>(x) * 100000.0 + 0.5);
    return static_cast<float>(scaled / 100000.0);
}

void checkAbort(PlotTransform& t) {
    if (t.abortRequested == 1) {
        // Cleared before the throw, so the request stops one drawing and does not carry over to
        // later checks.
        t.abortRequested = 0;
        throw PlotStop();
    }
}

void stageLine(DrawingRun& run, float x1, float y1, float x2, float y2, float lineType) {
    drawLine(run.out, run.t, x1, y1, x2, y2, lineType);
    checkAbort(run.t);
}

void stageArc(DrawingRun& run, float x1, float y1, float x2, float y2, float lineType) {
    // drawQuarterArc takes the end point as an offset from the start, not as a position.
    drawQuarterArc(run.out, run.t, x1, y1, toFiveDecimals(x2 - x1), toFiveDecimals(y2 - y1), lineType);
    checkAbort(run.t);
}

void stageSemicircle(DrawingRun& run, float x1, float y1, float x2, float y2, float lineType) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    // The first quarter ends at half the diameter plus that half turned clockwise. From (0, 0) to
    // (0, 2) this gives a = 1 and b = 1, the point (1, 1); the second offset (-1, 1) then leads to
    // (0, 2).
    float a = toFiveDecimals(dy / 2 + dx / 2);
    float b = toFiveDecimals(dy / 2 - dx / 2);
    drawQuarterArc(run.out, run.t, x1, y1, a, b, lineType);
    float mx = x1 + a;
    float my = y1 + b;
    float a2 = toFiveDecimals(dx / 2 - dy / 2);
    float b2 = toFiveDecimals(dx / 2 + dy / 2);
    drawQuarterArc(run.out, run.t, mx, my, a2, b2, lineType);
    checkAbort(run.t);
}

void stageCircle(DrawingRun& run, float cx, float cy, float radius) {
    PlotTransform& t = run.t;
    float px = cx * t.unitsPerCm + t.plotOriginX;
    float py = cy * t.unitsPerCm + t.plotOriginY;
    float pr = radius * t.unitsPerCm;
    float sx = cx * t.pixelsPerCm + t.screenOriginX;
    // Screen y grows downward while plot y grows upward, hence the subtraction.
    float sy = t.screenOriginY - cy * t.pixelsPerCm;
    float sr = radius * t.pixelsPerCm;
    writeRecord(run.out, "CT0;");
    writeAbsMove(run.out, t, px, py);
    // The mask keeps the colour within 0 to 15, and a pen that is not finite draws in colour 0.
    int colour = std::isfinite(run.out.penColour) ? static_cast<int>(std::nearbyint(run.out.penColour)) & 15 : 0;
    rasterCircle(run.out.preview, sx, sy, sr, colour);
    writeRecord(run.out, "CI " + generalNumberItem(pr) + ";");
}

void stageLabel(DrawingRun& run, float x, float y, float angle, std::string_view text) {
    drawLabel(run.out, run.t, x, y, angle, text);
    checkAbort(run.t);
}

void stageDimension(DrawingRun& run, float x1, float y1, float x2, float y2, float scale, float lineType) {
    float angle = 0;
    float dx = 0;
    float textPen = run.project.textPen();
    drawDimension(run.out, run.t, x1, y1, x2, y2, run.t.textAnchor, scale, lineType, angle, dx,
                  run.project.boldPen(), textPen);
    checkAbort(run.t);
}

float selectPenCode(DrawingRun& run, float code) {
    PenCode c = decodePenCode(code);
    selectPen(run.out, run.project.boldPen(), c.pen);
    return c.lineType;
}

void selectPenValue(DrawingRun& run, float pen) { selectPen(run.out, run.project.boldPen(), pen); }

}  // namespace tavik
