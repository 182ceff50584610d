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

#include "jwc/hpgl_reader.h"

namespace tavik {

// Plotter units per millimetre of paper.
constexpr double kPlotterUnitsPerMm = 40.0;

// How a stroke is drawn: the plot output writes "LT;" (solid), "LT-3,len;"
// (dashed) and "LT-5,len;" (chain: long dash, dot).
enum class HpglLineStyle { Solid, Dashed, Chain };

// Line type 1 (and 0, which the reader reads as 1) is solid; 4, 5 and 6 are
// chain lines; every other pattern number is dashed. The sign (fixed or
// adaptive pattern) does not change the look.
HpglLineStyle lineStyleOf(float lineType);

struct HpglStroke {
    HpglPoint from;
    HpglPoint to;
    int pen = 1;
    HpglLineStyle style = HpglLineStyle::Solid;
    double patternLength = 0;  // plotter units, one period of the pattern
};

// An arc runs counter-clockwise from startDegrees over sweepDegrees (> 0); a
// circle has sweepDegrees 360.
struct HpglArc {
    HpglPoint centre;
    double radius = 0;  // plotter units
    double startDegrees = 0;
    double sweepDegrees = 360;
    bool circle = false;
    int pen = 1;
    HpglLineStyle style = HpglLineStyle::Solid;
    double patternLength = 0;
};

// A label as the plotter writes it: `position` is the lower left corner of
// its first character (the anchor is already applied by the plot output),
// the characters follow each other along the direction of "DI".
struct HpglLabel {
    HpglPoint position;
    double angleDegrees = 0;  // counter-clockwise from +x
    double height = 0;        // plotter units: the height of a single-byte character
    std::string text;         // Shift-JIS, as read
    int pen = 1;
    double length = 0;        // plotter units from the start to the end of the last character cell
};

// The width of the character cell of the character starting at `pos`, in
// units of the label height: a double-byte character takes 1.5, "," and "."
// take 0.5, every other single-byte character 0.75 (the character widths of
// the label's "SI" records, each with half a width of space after it).
double labelCellWidth(std::string_view text, std::size_t pos);

struct HpglBox {
    bool empty = true;
    HpglPoint low;
    HpglPoint high;
    void add(double x, double y);
    void add(const HpglBox& other);
};

struct HpglDrawing {
    // The frame of "IW" (P1 at the origin) when the file has one.
    bool haveFrame = false;
    HpglBox frame;
    std::vector<HpglStroke> strokes;
    std::vector<HpglArc> arcs;  // arcs and circles, in the order of the file
    std::vector<HpglLabel> labels;  // labels with text only
    HpglBox extents;  // of everything drawn
    // Pen numbers beyond 1..255 taken as the nearest of them.
    long clampedPens = 0;
};

// Reads the drawing of an HP-GL file; labels continue over lines until "PU"
// (the plot output's form).
HpglDrawing readHpglDrawing(std::string_view hpgl);

// A DXF file made in memory.
struct DxfFile {
    std::string bytes;
    long lines = 0;
    long arcs = 0;
    long circles = 0;
    long texts = 0;
};

// The DXF (AutoCAD 2000 format, code page ANSI_932: the label texts stay
// Shift-JIS) of a drawing: one layer "PEN<n>" per pen with the pen number as
// its colour, LINE, ARC, CIRCLE and TEXT entities in millimetres of paper.
DxfFile buildDxf(const HpglDrawing& drawing);

}  // namespace tavik
