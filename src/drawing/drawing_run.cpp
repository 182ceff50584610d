/*
 * Shared helpers that turn raw project settings into pens, counts, item values and drawing
 * coordinates. Item reads check the item, its kind, the station and the table row before touching
 * a table, so a stale setting gives the absent value. The coordinate rules combine project scales
 * with run.layout, which must be filled first.
 */
#include "drawing/drawing_run.h"

#include <cmath>

#include "platform/sjis.h"

namespace tavik {

PenCode decodePenCode(float v) {
    PenCode c;
    if (!std::isfinite(v)) return c;
    float a = std::fabs(v);
    float rest = std::trunc(a / 10);
    // A fraction stays with the pen: 35.5 gives pen 5.5 and line type 3.
    c.pen = a - 10 * rest;
    c.lineType = v < 0 ? -rest : rest;
    if (c.lineType == 0) c.lineType = 0;  // never -0
    return c;
}

int wholeNumber(float v) {
    if (!(v == v)) return 0;
    // The limits come before the cast because converting a float outside int's range is undefined.
    if (v > 1e9f) return 1000000000;
    if (v < -1e9f) return -1000000000;
    return static_cast<int>(std::nearbyint(v));
}

int roundedCount(float v, int capacity) {
    int n = wholeNumber(v);
    if (n < 0) return 0;
    return n > capacity ? capacity : n;
}

bool itemInUse(const ProfileProject& p, int item) { return item >= 1 && item <= itemCountOf(p); }

float itemNumber(const ProfileProject& p, int item, int station, float absent) {
    // itemInUse must come first, so that itemKind is asked only about an existing item. Kind 0
    // marks a text item, and itemRow then names the row in the table for that kind.
    if (!itemInUse(p, item) || p.itemKind(item) == 0 || station < 0 || station > kMaxStations) return absent;
    int row = p.itemRow(item);
    if (row < 1 || row > kMaxNumericRows) return absent;
    return p.numericValues(row, station);
}

std::string itemText(const ProfileProject& p, int item, int station) {
    if (!itemInUse(p, item) || p.itemKind(item) != 0 || station < 0 || station > kMaxStations) return {};
    int row = p.itemRow(item);
    if (row < 1 || row > kMaxTextRows) return {};
    return p.textValues(row, station);
}

// Applies the same tests as itemNumber, but the pointer leads into the project: writing through it
// changes the station table.
float* itemCell(ProfileProject& p, int item, int station) {
    if (!itemInUse(p, item) || p.itemKind(item) == 0 || station < 0 || station > kMaxStations) return nullptr;
    int row = p.itemRow(item);
    if (row < 1 || row > kMaxNumericRows) return nullptr;
    return &p.numericValues(row, station);
}

std::string structureCode(const ProfileProject& p, int station) { return itemText(p, 1, station); }

bool isChainRestart(const DrawingRun& run, int station) {
    // The station is used as an index unchecked, so callers must keep it within the array, 0 to
    // kMaxStations.
    if (run.layout.relDistance[static_cast<std::size_t>(station)] != 0) return false;
    const std::string& marker = run.project.textValues(1, station);
    return !marker.empty() && (marker[0] == 'A' || marker[0] == 'a');
}

bool contains(std::string_view text, std::string_view part) {
    // Matches start on a character, never on the second byte of a
    // double-byte character (the trail byte of "ピ" is "s").
    if (part.empty()) return !text.empty();
    const char first = part[0];
    for (std::size_t i = 0; i < text.size();) {
        // Near the end substr returns fewer bytes than part has, so a cut-off match compares
        // unequal.
        if (text[i] == first && text.substr(i, part.size()) == part) return true;
        i += isSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return false;
}

float stationX(const DrawingRun& run, float X, int station) {
    const ProfileProject& p = run.project;
    // Metres become drawing units: 50 m at scale 500 gives 10.
    float along = run.layout.relDistance[static_cast<std::size_t>(station)] / p.horizontalScale() * 100;
    return X + p.startOffset() + along + run.layout.chainOffset;
}

float heightY(const DrawingRun& run, float h) {
    const ProfileProject& p = run.project;
    // The datum level falls on profileBaseY; with datum 10 and scale 100, height 12 lies 2 above
    // it and height 9 lies 1 below.
    return run.layout.profileBaseY + (h - p.datumLevel()) / p.verticalScale() * 100;
}

}  // namespace tavik
