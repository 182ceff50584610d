/*
 * Draws the profile line, the structure symbols on it and the ground lines, with lengths divided
 * by the horizontal or vertical scale and turned into centimetres of paper. The profile pass walks
 * the stations with one remembered point, (px, py), and joins it to the next plain station that
 * has a height. Structures and station markers leave that point alone, so the line runs straight
 * past them. A chain restart or a missing height at a plain station clears it and breaks the line.
 * Ground lines keep their own point for each line.
 */
#include "drawing/profile_line.h"

#include "drawing/stage_operations.h"
#include "plot/hpgl_writer.h"

namespace tavik {
namespace {

constexpr int kHeightItem = 5;
constexpr int kStructureHeightItem = 6;
constexpr int kStructureWidthItem = 7;
constexpr int kStructurePenItem = 8;

enum class Structure { None, HalfRight, HalfLeft, Circle, Kan, Box };

// The first match decides, and the name may stand anywhere in the code. Callers test this before
// isStationMarker, so a code such as "KANP" is a structure although it contains a "P".
Structure structureKind(const std::string& code) {
    if (contains(code, "INR")) return Structure::HalfRight;
    if (contains(code, "INL")) return Structure::HalfLeft;
    if (contains(code, "INO")) return Structure::Circle;
    if (contains(code, "KAN")) return Structure::Kan;
    if (contains(code, "BOX")) return Structure::Box;
    return Structure::None;
}

bool isStationMarker(const std::string& code) {
    return contains(code, "P") || contains(code, "p") || contains(code, "s") || contains(code, "S");
}

// The structure's own pen: in multi-pen mode a pen of 0 becomes 2, and the
// pen after selection (capped at 8) is kept in the station's pen item.
void selectStructurePen(DrawingRun& run, int j) {
    ProfileProject& p = run.project;
    // Without a cell for this station the pen counts as 0 and nothing is stored back.
    float* cell = itemCell(p, kStructurePenItem, j);
    float pen = cell ? *cell : 0;
    if (p.boldPen() != 0 && pen == 0) pen = 2;
    selectPen(run.out, p.boldPen(), pen);
    if (cell) *cell = pen;
}

}  // namespace

void drawProfileAndStructures(DrawingRun& run, float X, float Y) {
    (void)Y;  // heights are placed by heightY, which starts from profileBaseY
    ProfileProject& p = run.project;
    const float mode = p.commandMode();
    float px = kNoPoint;
    float py = 0;
    // Every pass over the stations builds up its own chain offset, so the value left by an earlier
    // pass must go first.
    run.layout.chainOffset = 0;
    float lineType = 0;
    const float v = p.penCountPairs(1);
    if (v == 0) {
        selectPenValue(run, 1);
    } else {
        lineType = selectPenCode(run, v);
    }
    // The pen selection above still takes place in these modes; only the drawing is left out.
    if (mode > 3) return;

    const int stations = stationCountOf(p);
    float previousX = X;  // x of station j - 1 in this pass
    for (int j = 1; j <= stations; ++j) {
        if (isChainRestart(run, j)) {
            // The new chain continues where the last station was placed: with X = 0 and the last
            // station at 12, the offset becomes 12. The line does not cross the restart.
            run.layout.chainOffset = previousX - X;
            px = kNoPoint;
        }
        const float x = stationX(run, X, j);
        previousX = x;
        // A missing height (-99) has no point on the profile: the line breaks
        // there and goes on from the next station that has one, and a
        // structure without a base height gets no symbol.
        const float height = itemNumber(p, kHeightItem, j, 0);
        const bool missing = height == kMissingValue;
        const float y = heightY(run, height);
        if (px == kNoPoint) {
            if (missing) continue;
            px = x;
            py = y;
            continue;
        }

        const std::string code = structureCode(p, j);
        const Structure kind = structureKind(code);
        if (kind != Structure::None) {
            if (missing) continue;
            const float y1 = y;
            // Real size to paper centimetres: a height of 2 at a vertical scale of 200 gives 2 /
            // 200 * 100 = 1.
            const float y2 = y1 + itemNumber(p, kStructureHeightItem, j, 0) / p.verticalScale() * 100;
            const float w = itemNumber(p, kStructureWidthItem, j, 0) / p.horizontalScale() * 100;
            switch (kind) {
                case Structure::HalfRight:
                    if (mode <= 2) {
                        selectStructurePen(run, j);
                        // The arc turns counter-clockwise, so going from the base y1 up to y2
                        // bulges to the right. HalfLeft swaps the two ends to bulge to the left.
                        stageSemicircle(run, x, y1, x, y2, lineType);
                    }
                    break;
                case Structure::HalfLeft:
                    if (mode <= 2) {
                        selectStructurePen(run, j);
                        stageSemicircle(run, x, y2, x, y1, lineType);
                    }
                    break;
                case Structure::Kan:
                    if (mode <= 3) {
                        selectStructurePen(run, j);
                        // Two quarter arcs, one up and one back down, close into a lens that is
                        // narrower than a circle on the same height.
                        stageArc(run, x, y1, x, y2, lineType);
                        stageArc(run, x, y2, x, y1, lineType);
                    }
                    break;
                case Structure::Box:
                    if (mode <= 3) {
                        selectStructurePen(run, j);
                        drawRectangle(run.out, run.t, x - w / 2, y1, x - w / 2 + w, y2);
                    }
                    break;
                case Structure::Circle:
                    if (mode <= 3) {
                        selectStructurePen(run, j);
                        stageCircle(run, x - w / 2, (y1 + y2) / 2, itemNumber(p, kStructureHeightItem, j, 0) / 2);
                    }
                    break;
                case Structure::None:
                    break;
            }
            continue;
        }
        // A marker is passed over without touching px and py, even when its height is missing, so
        // it neither bends nor breaks the line.
        if (isStationMarker(code)) continue;
        if (missing) {
            px = kNoPoint;
            continue;
        }

        // The pen is selected again for each segment because a structure drawn since the last one
        // may have changed it.
        if (v == 0) {
            selectPenValue(run, 0);
        } else {
            lineType = selectPenCode(run, v);
        }
        stageLine(run, px, py, x, y, lineType);
        px = x;
        py = y;
    }
}

void drawGroundLines(DrawingRun& run, float X, float Y) {
    (void)Y;
    ProfileProject& p = run.project;
    const int lines = roundedCount(p.groundLineCount(), kMaxGroundLines);
    const float base = itemNumber(p, 4, 1, 0);  // cumulative distance of station 1
    for (int g = 1; g <= lines; ++g) {
        const float c = p.penCountPairs(2 * g + 1);
        if (c == 0) continue;
        const float lineType = selectPenCode(run, c);
        float px = kNoPoint;
        float py = 0;
        const int points = groundPointCountOf(p, g);
        for (int j = 1; j <= points; ++j) {
            // Measured from station 1: a point at 150 with a base of 100 and a horizontal scale of
            // 500 lies 50 / 500 * 100 = 10 cm along. The chain offset plays no part here.
            const float along = (p.groundDistance(g, j) - base) / p.horizontalScale() * 100;
            const float x = X + p.startOffset() + along;
            const float y = heightY(run, p.groundHeight(g, j));
            if (px != kNoPoint) stageLine(run, px, py, x, y, lineType);
            px = x;
            py = y;
        }
    }
}

}  // namespace tavik
