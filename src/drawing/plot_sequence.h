// The plot command: the plotting menu, the transform and origin set-up, the
// layout values every stage uses, the drawing stages in their fixed order,
// and the end of run.
#pragma once

#include "drawing/drawing_run.h"
#include "plot/hpgl_writer.h"
#include "plot/plotting_menu.h"

namespace tavik {

struct Console;

// The layout values that depend only on the project: table height, the two
// switches of scBarErase, the origin, the name box edge, the band left edge,
// the datum line and the relative distances of the stations.
PlotLayout computeLayout(const ProfileProject& p);

// Frame-relative when commandMode is 0, absolute otherwise.
OriginMode originModeOf(const ProfileProject& p);

// The drawing stages in their order: band frame and datum bar (commandMode
// below 3), decorations, profile line with structures, ground lines, station
// columns. A stop request ends it with PlotStop.
void drawStages(DrawingRun& run);

// The plot command on the project in memory. Returns what the caller does
// next (back to the menu, or in a batch run the end of the program).
PlotRunEnd runPlot(Console& console, ProfileProject& project, const WorkSettings& work, PlotMenuState& menu,
                   PlotOutput& out, PlotTransform& t, PlotFrame& frame);

}  // namespace tavik
