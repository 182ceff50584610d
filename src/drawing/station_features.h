// The per-station features of the station-column pass: the manhole label
// (leader, underlined slanted text with the manhole number and depth), the
// single-distance dimension with its pipe-number text, and the plan (pipe)
// lines from the previous station to this one.
#pragma once

#include <string>

#include "drawing/drawing_run.h"

namespace tavik {

// Pass state of the station-column pass, kept across stations.
struct StationPass {
    float px = kNoPoint;      // x of the previous point; kNoPoint when there is none
    int previousStation = 0;  // the station of that point
};

// The text of the manhole label of station j.
std::string manholeLabelText(const DrawingRun& run, int j);

// Each with Y = profileBaseY.
void drawManholeLabel(DrawingRun& run, int j, float x, float Y);
void drawSingleDistance(DrawingRun& run, const StationPass& pass, int j, float x, float Y);
void drawPlanLines(DrawingRun& run, const StationPass& pass, int j, float x);
void updatePlanHeights(DrawingRun& run, int j);

}  // namespace tavik
