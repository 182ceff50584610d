// The last and largest stage: one walk over the stations writing, at every
// station that is not a structure record, its values into the bands of the
// table, the band cross lines, the station line up to the profile, and then
// the manhole label, the single-distance dimension and the plan lines.
#pragma once

#include "drawing/drawing_run.h"

namespace tavik {

// The kind of station the column pass sees in a structure code, which also
// says where in the per-station flow it enters.
enum class StationKind {
    Structure,     // "INR", "INL", "INO", "KAN", "BOX": nothing is drawn
    StationLine,   // "s2"/"S2": from the station line on
    ManholeLabel,  // "s1"/"S1": from the manhole label on
    SingleDistance,  // "s"/"S": from the single distance on
    PlanOnly,      // blank or empty: only the plan lines
    Named          // anything else: the whole column
};
StationKind classifyStation(const std::string& code);

// At stage origin (bandLeft, profileBaseY).
void drawStationColumns(DrawingRun& run, float X, float Y);

}  // namespace tavik
