/*
 * Runs one plot from a cleared screen to the end-of-run step. The menu decides whether anything is
 * drawn. After that the transform, the layout and the origin are set up before drawStages, because
 * the stages take their positions from run.layout and draw through the transform. The stages share
 * one DrawingRun, and a PlotStop thrown inside them leads to the same endOfRun call as a finished
 * drawing.
 */
#include "drawing/plot_sequence.h"

#include <cmath>

#include "console/console.h"
#include "drawing/band_frame.h"
#include "drawing/decorations.h"
#include "drawing/profile_line.h"
#include "drawing/stage_operations.h"
#include "drawing/station_columns.h"
#include "platform/raster.h"

namespace tavik {
namespace {

// 1 when the units digit of INT(v) is 1.
int unitsDigitIsOne(double v) {
    double whole = std::floor(v);
    if (!std::isfinite(whole)) return 0;
    // Floor division keeps the digit test exact: 21 gives 21 - 20 = 1 and counts, 12 gives 12 - 10
    // = 2 and does not.
    return whole - std::floor(whole / 10) * 10 == 1 ? 1 : 0;
}

}  // namespace

PlotLayout computeLayout(const ProfileProject& p) {
    PlotLayout layout;
    const int bands = roundedCount(p.bandCount(), kMaxBands);
    float height = 0;
    for (int b = 1; b <= bands; ++b) height = height + p.bandGeometry(1, b) + p.bandGeometry(2, b);
    layout.tableHeight = height;
    // The two lowest decimal digits of scBarErase are separate switches: 1 sets scMarkOff, 10 sets
    // stationLinesOff and 11 sets both.
    layout.scMarkOff = unitsDigitIsOne(p.scBarErase());
    layout.stationLinesOff = unitsDigitIsOne(std::floor(static_cast<double>(p.scBarErase()) / 10));

    const float mode = p.commandMode();
    if (mode == 0 || mode == 1) {
        layout.originX = p.drawingOffsetX();
        layout.originY = p.drawingOffsetY();
    } else {
        // In the other modes the origin is chosen so that profileBaseY comes out as 0 and bandLeft
        // as -startOffset. A ground point at the distance of station 1 then lies at x = 0.
        layout.originX = -(p.barToLeft() + p.startOffset() + p.bandInterval());
        layout.originY = -layout.tableHeight;
    }
    layout.nameBoxRight = layout.originX + p.barToLeft();
    layout.bandLeft = layout.nameBoxRight + p.bandInterval();
    layout.profileBaseY = layout.originY + layout.tableHeight;

    const int stations = stationCountOf(p);
    const float first = itemNumber(p, 4, 1, 0);
    // Distances of 100, 120 and 150 are kept as 0, 20 and 50.
    for (int j = 1; j <= stations; ++j) layout.relDistance[static_cast<std::size_t>(j)] = itemNumber(p, 4, j, 0) - first;
    layout.chainOffset = 0;
    return layout;
}

OriginMode originModeOf(const ProfileProject& p) {
    return p.commandMode() == 0 ? OriginMode::FrameRelative : OriginMode::Absolute;
}

void drawStages(DrawingRun& run) {
    ProfileProject& p = run.project;
    const PlotLayout& l = run.layout;
    if (p.commandMode() < 3) {
        selectPenValue(run, 1);
        drawBandFrame(run, l.originX, l.originY);
        selectPenValue(run, 1);
        drawDatumBar(run, l.originX, l.profileBaseY);
    }
    drawDecorations(run, l.bandLeft, l.profileBaseY);
    drawProfileAndStructures(run, l.bandLeft, l.profileBaseY);
    drawGroundLines(run, l.bandLeft, l.profileBaseY);
    drawStationColumns(run, l.bandLeft, l.profileBaseY);
}

PlotRunEnd runPlot(Console& console, ProfileProject& project, const WorkSettings& work, PlotMenuState& menu,
                   PlotOutput& out, PlotTransform& t, PlotFrame& frame) {
    clearScreen(console);
    clearRaster(out.preview);
    resetTransform(t);

    // A stop request left set from before would otherwise end the new drawing at its first checked
    // primitive.
    t.abortRequested = 0;
    switch (plottingMenu(console, work, menu, out, t, frame)) {
        case PlotMenuResult::Back:
            t.abortRequested = 0;
            return {};
        case PlotMenuResult::Failed:
            return endAfterFailedMenu(menu);
        case PlotMenuResult::Draw:
            break;
    }

    setUpTransform(out, t, frame, menu.screenMagnification, menu.plotMagnification);
    DrawingRun run{project, out, t};
    run.layout = computeLayout(project);
    // A magnification of 0 counts as 1 for this run only; menu.plotMagnification keeps the 0.
    run.plotMagnification = menu.plotMagnification == 0 ? 1 : menu.plotMagnification;
    setUpOrigin(t, frame, originModeOf(project), 0, 0);
    try {
        drawStages(run);
    } catch (const PlotStop&) {
        // Stopped with ESC: the partial drawing ends like a complete one.
    }
    return endOfRun(console, work, menu, out, t);
}

}  // namespace tavik
