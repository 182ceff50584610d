#include "drawing/station_features.h"

#include <algorithm>
#include <cmath>

#include "console/format_patterns.h"
#include "drawing/stage_operations.h"
#include "editors/number_formatter.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr int kHeightItem = 5;
constexpr int kPipeNumberTextItem = 2;

// Depth below the station height of one plan height item; 0 when missing.
float depthBelow(const ProfileProject& p, int item, int j) {
    float h = itemNumber(p, item, j, kMissingValue);
    if (h == kMissingValue) return 0;
    return itemNumber(p, kHeightItem, j, 0) - h;
}

}  // namespace

std::string manholeLabelText(const DrawingRun& run, int j) {
    const ProfileProject& p = run.project;
    int n = wholeNumber(p.manholeNumberItem());
    int prefixItem = 0;
    if (n > 100) {
        prefixItem = n / 100;
        n -= 100 * prefixItem;
    }
    std::string text = sjis(u8"　");
    if (prefixItem != 0) text += itemText(p, prefixItem, j);
    const float number = itemNumber(p, n, j, kMissingValue);
    if (number < 0) {
        text += sjis(u8" 　　　　　　 ");
    } else {
        text += " " + generalNumber(number).substr(1) + sjis(u8"号マンホ－ル ");
    }
    float depth = itemNumber(p, wholeNumber(p.manholeDepthItem()), j, 0);
    if (depth == 0) {
        depth = std::max(depthBelow(p, p.planItems(1, 1), j), depthBelow(p, p.planItems(2, 1), j));
    }
    text += "H=" + formatNumber(depth, 1, 1, 2) + " m";
    return text;
}

void drawManholeLabel(DrawingRun& run, int j, float x, float Y) {
    ProfileProject& p = run.project;
    PlotTransform& t = run.t;
    if (p.manholeNumberItem() == 0) return;
    selectPenValue(run, 1);
    const float yL = Y + p.leaderHeight();
    stageLine(run, x, heightY(run, itemNumber(p, kHeightItem, j, 0)) + p.bandInterval(), x, yL, 0);
    t.textAnchor = 1;
    const float angle = t.pi / 6;
    const std::string text = manholeLabelText(run, j);
    t.charSize = t.unitsPerCm / 1600;
    t.charHalfSize = t.charSize * 0.5f;
    const float length = static_cast<float>(text.size()) / 6;
    selectPenValue(run, 1);
    stageLine(run, x, yL, x + std::cos(angle) * length, yL + std::sin(angle) * length, 0);
    selectPenValue(run, p.textPen());
    stageLabel(run, x, yL, angle, text);
}

void drawSingleDistance(DrawingRun& run, const StationPass& pass, int j, float x, float Y) {
    ProfileProject& p = run.project;
    PlotTransform& t = run.t;
    if (p.sectionDistanceText() == 0) return;
    const float value = itemNumber(p, wholeNumber(p.sectionDistanceItem()), j, kMissingValue);
    if (value == kMissingValue) return;
    // The dimension states the section's real length: only the item number
    // is a whole number, the distance is used as stored.
    const float sd = value;

    selectPenValue(run, 1);
    stageLine(run, x, Y - p.bandInterval(), x, Y - p.sectionDistanceText(), 0);
    if (pass.px == kNoPoint) return;

    t.textAnchor = 4;
    const float y = Y - p.sectionDistanceText();
    const float x1 = x - sd / p.horizontalScale() * 100;
    stageDimension(run, x1, y, x, y, p.horizontalScale(), 0);
    if (p.pipeNumberItem() != 0) {
        t.textAnchor = 4;
        selectPenValue(run, p.textPen());
        stageLabel(run, (x1 + x) / 2, y + p.pipeNumberItem(), 0, itemText(p, kPipeNumberTextItem, j));
    }
}

void drawPlanLines(DrawingRun& run, const StationPass& pass, int j, float x) {
    ProfileProject& p = run.project;
    if (pass.px == kNoPoint) return;
    const int plans = roundedCount(p.planCount(), kMaxPlans);
    const float px = pass.px;
    for (int plan = 1; plan <= plans; ++plan) {
        const int fh1 = p.planItems(1, plan);
        const float code = itemInUse(p, fh1) ? p.itemKind(fh1) : 0;
        if (code == 0) continue;
        const float lineType = selectPenCode(run, code);
        const float a = itemNumber(p, fh1, j, kMissingValue);
        const float yA = heightY(run, a);
        const float yB = run.planDrawY[static_cast<std::size_t>(plan)];
        // The line starts at the previous point, so its far end must exist there.
        if (a == kMissingValue || itemNumber(p, p.planItems(2, plan), pass.previousStation, kMissingValue) == kMissingValue)
            continue;
        stageLine(run, x, yA, px, yB, lineType);
        // A missing diameter or wall thickness (-99) is left out, as if the
        // plan had no such item: drawn as a value it would put a line 99 m off.
        const int diameterItem = p.planItems(3, plan);
        const float diameter = itemInUse(p, diameterItem) ? itemNumber(p, diameterItem, j, 0) : kMissingValue;
        if (diameter != kMissingValue) {
            const float D = diameter / p.verticalScale() * 100;
            const int wallItem = p.planItems(4, plan);
            const float wall = itemInUse(p, wallItem) ? itemNumber(p, wallItem, j, 0) : kMissingValue;
            if (wall != kMissingValue) {
                const float T = wall / p.verticalScale() * 100;
                stageLine(run, px, yB - T, x, yA - T, lineType);
                stageLine(run, x, yA + T + D, px, yB + T + D, lineType);
            }
            stageLine(run, px, yB + D, x, yA + D, lineType);
        }
    }
}

void updatePlanHeights(DrawingRun& run, int j) {
    ProfileProject& p = run.project;
    const int plans = roundedCount(p.planCount(), kMaxPlans);
    for (int plan = 1; plan <= plans; ++plan) {
        run.planDrawY[static_cast<std::size_t>(plan)] =
            heightY(run, itemNumber(p, p.planItems(2, plan), j, kMissingValue));
    }
}

}  // namespace tavik
