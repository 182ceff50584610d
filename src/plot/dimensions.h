// Dimension lines: arrowheads with a short tail, and the dimension with its
// length label in millimetres of the real object.
#pragma once

#include "plot/plot_state.h"

namespace tavik {

// One arrowhead at (x, y) (drawing units); only the sign of `direction`
// counts: +1 puts barbs and tail along `angle` (the arrow points against it),
// -1 against it, 0 gives zero-length barbs. No keyboard check.
void drawArrowhead(PlotOutput& out, const PlotTransform& t, float x, float y, float angle, float direction);

// A dimension between (x1, y1) and (x2, y2). The end points may be exchanged
// in the caller's variables (left to right, a vertical one bottom-up); angle
// and dx receive the dimension's angle and direction value; textPen may be
// capped by the pen select. anchor is the label anchor (the caller passes
// t.textAnchor); with 4..6 the dimension line is drawn and the text centred.
// factor is the scale denominator: the label is factor x length x 10 (mm).
void drawDimension(PlotOutput& out, PlotTransform& t, float& x1, float& y1, float& x2, float& y2, float anchor,
                   float factor, float lineType, float& angle, float& dx, float boldPen, float& textPen);

}  // namespace tavik
