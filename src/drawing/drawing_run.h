// What every drawing stage works with: the project, the plot output and
// transform, and the layout values of this plot; plus the small reading
// helpers the stages share (pen codes, item values per station, the two
// mapping rules for station x and height y).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "plot/plot_state.h"
#include "project/profile_project.h"

namespace tavik {

// Layout values of one plot, computed before the stages run.
struct PlotLayout {
    float tableHeight = 0;    // sum of band widths and gaps
    int scMarkOff = 0;        // 1: no scale triangle
    int stationLinesOff = 0;  // 1: no station vertical lines
    float originX = 0;        // drawing origin
    float originY = 0;
    float nameBoxRight = 0;   // originX + barToLeft
    float bandLeft = 0;       // nameBoxRight + bandInterval
    float profileBaseY = 0;   // originY + tableHeight: top of the table = datum level
    // Distance of station j from station 1 in metres (index 1..332). Kept
    // here rather than in the project's work row, so the drawing leaves the
    // station table as it found it.
    std::array<float, kMaxStations + 1> relDistance{};
    float chainOffset = 0;    // x shift after a chain restart; 0 at the start of each pass
};

struct DrawingRun {
    ProfileProject& project;
    PlotOutput& out;
    PlotTransform& t;
    PlotLayout layout{};
    float plotMagnification = 1;  // the plotting menu's plot factor (never 0)
    // Previous height of each plan line in drawing units (index 1..6).
    std::array<float, kMaxPlans + 1> planDrawY{};
};

// A pen code of a line set: pen = units digit of |v|, line type = the other
// digits with the sign of v (35 -> 5, 3; -35 -> 5, -3; 0 -> 0, 0).
struct PenCode {
    float pen = 0;
    float lineType = 0;
};
PenCode decodePenCode(float v);

// The nearest whole number, halves to even; 0 for NaN, held within +-1e9.
int wholeNumber(float v);
// A count from the settings, rounded and held within 0..capacity.
int roundedCount(float v, int capacity);

// Item values at a station. An item outside 1..itemCount (a setting that
// names no item, a stale item beyond the count) has no values: the numeric
// read gives `absent`, the text read an empty text. A numeric item has no
// text and a text item no number.
bool itemInUse(const ProfileProject& p, int item);
float itemNumber(const ProfileProject& p, int item, int station, float absent);
std::string itemText(const ProfileProject& p, int item, int station);
// The cell of a numeric item at a station, or null when there is none.
float* itemCell(ProfileProject& p, int item, int station);

// The structure code of a station (item 1), and the restart marker (row 1 of
// the text table): a station at relative distance 0 whose text begins with
// "A" or "a" starts a new, unconnected part of the line.
std::string structureCode(const ProfileProject& p, int station);
bool isChainRestart(const DrawingRun& run, int station);
// Whether `part` occurs in the Shift-JIS text, starting on a character.
bool contains(std::string_view text, std::string_view part);

// The two mapping rules: x of station j (with the current chainOffset) and
// y of a height in metres.
float stationX(const DrawingRun& run, float X, int station);
float heightY(const DrawingRun& run, float h);

constexpr float kMissingValue = -99;  // a numeric station value that is missing
constexpr float kNoPoint = -9999;     // no previous point in a pass

}  // namespace tavik
