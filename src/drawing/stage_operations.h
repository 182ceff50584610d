// The operations the drawing stages draw through: the primitives of the plot
// output followed by the stop check, and the shapes of the stages' own
// (quarter arc between two points, semicircle, circle).
//
// The stop check: when the keyboard check of a primitive has seen ESC
// (abortRequested = 1), the flag is cleared and PlotStop is thrown; the plot
// run catches it and goes on with the end of run, skipping the rest of the
// drawing.
#pragma once

#include <string_view>

#include "drawing/drawing_run.h"

namespace tavik {

// x rounded to five decimals, halves upward: INT(x * 10^5 + 0.5) / 10^5.
float toFiveDecimals(float x);

void checkAbort(PlotTransform& t);

void stageLine(DrawingRun& run, float x1, float y1, float x2, float y2, float lineType);
// Quarter arc from (x1, y1) to (x2, y2), turning counter-clockwise.
void stageArc(DrawingRun& run, float x1, float y1, float x2, float y2, float lineType);
// Half circle on the diameter (x1, y1)-(x2, y2), counter-clockwise from the
// first point to the second.
void stageSemicircle(DrawingRun& run, float x1, float y1, float x2, float y2, float lineType);
// Solid circle ("CT0;", move to the centre, "CI r;"); no stop check.
void stageCircle(DrawingRun& run, float cx, float cy, float radius);
void stageLabel(DrawingRun& run, float x, float y, float angle, std::string_view text);
// Dimension with the current textAnchor, the bold and text pens of the
// settings; the end points are the caller's copies.
void stageDimension(DrawingRun& run, float x1, float y1, float x2, float y2, float scale, float lineType);

// Selects the pen of a line set's code and returns its line type.
float selectPenCode(DrawingRun& run, float code);
// selectPen with a pen value the drawing does not write back.
void selectPenValue(DrawingRun& run, float pen);

}  // namespace tavik
