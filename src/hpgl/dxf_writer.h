// The drawing of an HP-GL plot as entities, and the DXF file made from it.
//
// The HP-GL is read with the reader of hpgl_reader.h (the same passes the JWC
// writer runs): the line pass gives the pen-down strokes, the arc pass the
// arcs and circles, the text pass the labels. The entities keep plotter units
// with the origin of "IW" (the frame corner P1) subtracted; the DXF writer
// turns them into millimetres of paper (plotter units / 40), the printer
// output into points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hpgl/plot_entities.h"

namespace tavik {

// A DXF file made in memory.
struct DxfFile {
    std::string bytes;
    long lines = 0;
    long arcs = 0;
    long circles = 0;
    long texts = 0;
};

struct DxfCounts {
    long lines = 0;
    long arcs = 0;
    long circles = 0;
    long texts = 0;
};

// Where the DXF goes: `write` takes the file's pieces in order and gives
// false when it cannot take them; or, with `memory`, the whole file is
// appended to that string.
struct DxfOutput {
    void* closure = nullptr;
    bool (*write)(void* closure, std::string_view piece) = nullptr;
    std::string* memory = nullptr;
};

// The DXF (AutoCAD 2000 format, code page ANSI_932: the label texts stay
// Shift-JIS) of a measured plot: one layer "PEN<n>" per pen with the pen
// number as its colour, LINE, ARC, CIRCLE and TEXT entities in millimetres
// of paper. False when `output` failed.
bool writeDxf(const HpglPlot& plot, DxfOutput& output, DxfCounts* counts = nullptr);

// The same in memory.
DxfFile buildDxf(const HpglPlot& plot);
DxfFile buildDxf(std::string_view hpgl);

}  // namespace tavik
