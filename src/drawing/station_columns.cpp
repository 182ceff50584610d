/*
 * Walks the stations once and fills the table and the space above it, with the code of each
 * station deciding how much of its column is drawn. Structures are left out completely. For the
 * others, values and lines come first, then the label and the single distance, and last the plan
 * lines back to the previous drawn station. StationPass and run.planDrawY carry that station's x,
 * number and heights forward, so they are updated only after the plan lines have used them.
 */
#include "drawing/station_columns.h"

#include <array>
#include <cmath>

#include "drawing/stage_operations.h"
#include "drawing/station_features.h"
#include "editors/number_formatter.h"

namespace tavik {
namespace {

constexpr int kHeightItem = 5;

// Bottom edge of band b's row: Y minus the widths and gaps of bands b..n.
float bandBottom(const ProfileProject& p, int band, int bands, float Y) {
    float sum = 0;
    // The highest band lies directly under Y and band 1 at the bottom. With two bands of width 1
    // and gap 0.2 and Y = 0, band 2 has its bottom at -1.2 and band 1 at -2.4.
    for (int b = band; b <= bands; ++b) sum += p.bandGeometry(1, b) + p.bandGeometry(2, b);
    return Y - sum;
}

std::string trimRight(std::string s) {
    // When the text is empty or all blanks the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Bottom edges of the band rows 1..20 (Y for a band above the count).
using BandBottoms = std::array<float, kMaxBands + 1>;
BandBottoms bandBottoms(const ProfileProject& p, int bands, float Y) {
    BandBottoms bottoms{};
    for (int b = 1; b <= kMaxBands; ++b) bottoms[static_cast<std::size_t>(b)] = bandBottom(p, b, bands, Y);
    return bottoms;
}

// The values of the items at station j, each in its band.
void drawBandTexts(DrawingRun& run, int j, float x, const BandBottoms& bottoms) {
    ProfileProject& p = run.project;
    PlotTransform& t = run.t;
    const int items = itemCountOf(p);
    for (int k = 1; k <= items; ++k) {
        // Placement values come in pairs: for item k, 2k - 1 holds the band and 2k the text
        // anchor. Band 0 keeps the item out of the table.
        const int band = p.itemPlacement(2 * k - 1);
        if (band == 0) continue;
        if (band < 1 || band > kMaxBands) continue;  // names no band of the table
        const float y = bottoms[static_cast<std::size_t>(band)];
        const bool textItem = p.itemKind(k) == 0;
        // A missing number is not written; a text item is written as it stands.
        if (!textItem && itemNumber(p, k, j, kMissingValue) == kMissingValue) continue;
        const float numberPen = p.bandStyle(1, band);
        // A number pen of 0 suppresses the band's values, text items included.
        if (numberPen == 0) continue;
        selectPenValue(run, numberPen);
        // The style is a percentage: 100 gives unitsPerCm / 1600, the size the manhole label uses.
        t.charSize = p.bandStyle(2, band) * t.unitsPerCm / 160000;
        t.charHalfSize = t.charSize * 0.5f;
        t.textAnchor = p.itemPlacement(2 * k);
        std::string text;
        if (textItem) {
            text = trimRight(itemText(p, k, j));
        } else {
            // The last digit of the format code is the number of decimals. A code of 62 gives
            // whole = 6, decimals = 2 and width = 6 - 2 - 1 = 3.
            const float f = p.itemFormatCode(k);
            const float whole = std::floor(f / 10);
            const float decimals = f - 10 * whole;
            const float width = whole - decimals - 1;
            text = formatNumber(itemNumber(p, k, j, 0), 1, width, decimals);
        }
        stageLabel(run, x, y, t.pi / 2, text);
    }
}

}  // namespace

// The order of the tests matters. "s2" and "s1" must come before the plain "s" they contain, and
// structures come before all of them. A match anywhere in the code counts, so "S10" is a
// ManholeLabel.
StationKind classifyStation(const std::string& code) {
    if (contains(code, "INR") || contains(code, "INL") || contains(code, "INO") || contains(code, "KAN") ||
        contains(code, "BOX"))
        return StationKind::Structure;
    if (contains(code, "s2") || contains(code, "S2")) return StationKind::StationLine;
    if (contains(code, "s1") || contains(code, "S1")) return StationKind::ManholeLabel;
    if (contains(code, "s") || contains(code, "S")) return StationKind::SingleDistance;
    if (code.find_first_not_of(' ') == std::string::npos) return StationKind::PlanOnly;
    return StationKind::Named;
}

void drawStationColumns(DrawingRun& run, float X, float Y) {
    ProfileProject& p = run.project;
    const float mode = p.commandMode();
    const int bands = roundedCount(p.bandCount(), kMaxBands);
    const int stations = stationCountOf(p);
    const BandBottoms bottoms = bandBottoms(p, bands, Y);
    StationPass pass;
    run.layout.chainOffset = 0;
    float previousX = X;  // x of station j - 1 in this pass

    for (int j = 1; j <= stations; ++j) {
        if (isChainRestart(run, j)) {
            run.layout.chainOffset = previousX - X;
            // With no previous point, neither a dimension nor a plan line is drawn across the
            // restart.
            pass.px = kNoPoint;
        }
        const float x = stationX(run, X, j);
        previousX = x;
        const StationKind kind = classifyStation(structureCode(p, j));
        // A structure leaves the pass state alone, so plan lines run past it from the last drawn
        // station. Its x has already gone into previousX and still counts for a chain restart.
        if (kind == StationKind::Structure) continue;

        if (kind == StationKind::Named) {
            drawBandTexts(run, j, x, bottoms);
            selectPenValue(run, 1);
            if (mode <= 3) {
                for (int c = 2; c <= bands; ++c) {
                    const float y1 = bottoms[static_cast<std::size_t>(c)];
                    // The line crosses only the gap above band c - 1, not the rows themselves.
                    // With the two bands of width 1 and gap 0.2 it runs from -1.2 to -1.4.
                    const float y2 = y1 - p.bandGeometry(2, c - 1);
                    stageLine(run, x, y1, x, y2, 0);
                }
            }
        }
        // The mode limits the station line for Named stations only; a StationLine code asks for it
        // in every mode.
        if ((kind == StationKind::Named && mode <= 3) || kind == StationKind::StationLine) {
            selectPenValue(run, 1);
            if (run.layout.stationLinesOff != 1) {
                stageLine(run, x, Y, x, heightY(run, itemNumber(p, kHeightItem, j, 0)), 0);
            }
        }
        if (kind == StationKind::Named || kind == StationKind::StationLine || kind == StationKind::ManholeLabel) {
            drawManholeLabel(run, j, x, Y);
        }
        if (kind != StationKind::PlanOnly) drawSingleDistance(run, pass, j, x, Y);
        if (pass.px != kNoPoint && p.planCount() != 0) drawPlanLines(run, pass, j, x);
        pass.px = x;
        pass.previousStation = j;
        // Must follow drawPlanLines, which still needs the heights of the previous station.
        updatePlanHeights(run, j);
    }
}

}  // namespace tavik
