// The JWC writer: makes a JW_CAD JWC file from the HP-GL of one plot.
//
// The file is a fixed header part (four text lines, the text-type table and
// fixed blocks) followed by the line, arc and text records, the label strings
// and a trailer. The HP-GL is read once per section with the reader of
// hpgl_reader.h: the header pass first, because the header holds the counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "hpgl/hpgl_reader.h"

namespace tavik {

struct Console;

// JWC units per plotter unit at magnification 1.
constexpr float kJwcUnitsPerPlotterUnit = 0.01539825f;

// Offsets of the parts of a JWC file.
constexpr std::size_t kJwcTextTypeTableAt = 1709;
constexpr std::size_t kJwcRecordsAt = 2389;
constexpr std::size_t kJwcLineRecordSize = 22;
constexpr std::size_t kJwcArcRecordSize = 32;
constexpr std::size_t kJwcTextRecordSize = 24;
constexpr std::size_t kJwcTrailerSize = 3000;
// The string area is addressed with 16 bits.
constexpr long kJwcMaxStringBytes = 65535;

// The text-type table T: rows 0..4 (usage count, colour, first and second
// character size in mm, spacing in mm) by types 0..10.
struct JwcTextTypes {
    std::array<std::array<float, 11>, 5> t{};
    float& at(int row, int type) { return t[static_cast<std::size_t>(row)][static_cast<std::size_t>(type)]; }
    float at(int row, int type) const { return t[static_cast<std::size_t>(row)][static_cast<std::size_t>(type)]; }
};

// The built-in character settings: rows 1..4 of types 1..10, and colour 1 for
// type 0.
JwcTextTypes builtInTextTypes();

// One JWC file made in memory.
struct JwcFile {
    bool ok = false;
    std::string error;  // one line (Shift-JIS) when !ok
    std::string bytes;  // the whole file when ok
    long lines = 0;
    long arcs = 0;  // arcs and circles
    long texts = 0;
    long stringBytes = 0;
    // Pen numbers, line types and character sizes too large for their
    // fields, written as the largest value the field holds.
    long clampedValues = 0;
    JwcTextTypes table;  // as written, after the header pass
};

// Builds the JWC file for `hpgl`. Rows 1..4 of types 1..10 of `settings` are
// the character settings; the usage counts start at 0 and type 0 has colour 1
// and zero sizes. k = magnification x 0.01539825. With `progress` the passes
// print their progress line on it.
JwcFile buildJwc(std::string_view hpgl, const JwcTextTypes& settings, float magnification, bool labelsSpanLines,
                 Console* progress = nullptr);
// The same for a plot already read (its mode flag is the program's). With
// `announceHeader` the header pass's progress text comes first.
JwcFile buildJwc(const HpglProgram& program, const JwcTextTypes& settings, float magnification,
                 Console* progress = nullptr, bool announceHeader = true);

}  // namespace tavik
