// The lines of the profile itself above the band table: the profile line
// through the plain stations with a symbol for every structure record
// (manholes, "KAN", boxes), and the ground lines.
#pragma once

#include "drawing/drawing_run.h"

namespace tavik {

// Both at stage origin (bandLeft, profileBaseY).
void drawProfileAndStructures(DrawingRun& run, float X, float Y);
void drawGroundLines(DrawingRun& run, float X, float Y);

}  // namespace tavik
