// The fixed furniture at the left and bottom of the drawing: the band table
// frame with the name box and band names, the scale triangle, and the datum
// bar (DL bar) with its ticks, height labels and "DL=" caption.
#pragma once

#include <string>

#include "drawing/drawing_run.h"

namespace tavik {

// "1:" and the value with thousands separators, no decimals (1:1,000).
std::string scaleText(float value);

// At stage origin (originX, originY).
void drawBandFrame(DrawingRun& run, float X, float Y);
// At stage origin (originX, profileBaseY).
void drawDatumBar(DrawingRun& run, float X, float Y);

}  // namespace tavik
