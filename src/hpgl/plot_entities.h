// The plot as entities: the strokes, arcs and circles and labels an HP-GL
// plot draws, as the DXF writer and the printer's page take them.
//
// They are read from the program of the file (hpgl_reader.h) with the passes
// the JWC writer runs: the line pass gives the pen-down strokes, the arc pass
// the arcs and circles, the text pass the labels. One walk first measures the
// plot (its frame, extents, pens and counts, and so the pattern lengths);
// then a writer walks the entities of each kind in the order of the file,
// one at a time, without keeping them. The entities keep plotter units with
// the origin of "IW" (the frame corner P1) subtracted; the DXF writer turns
// them into millimetres of paper (plotter units / 40), the printer output
// into points.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "hpgl/hpgl_reader.h"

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
    std::string_view text;    // Shift-JIS, as read (in the program's text area)
    int pen = 1;
    double length = 0;        // plotter units from the start to the end of the last character cell
    double ux = 1, uy = 0;    // the unit vector along the label
    HpglPoint end;            // where the pen stands after the label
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

// A plot measured: what a writer needs to know before the first entity.
struct HpglPlot {
    const HpglProgram* program = nullptr;  // must outlive the plot
    // The frame of "IW" (P1 at the origin) when the file has one.
    bool haveFrame = false;
    HpglBox frame;
    HpglBox extents;  // of everything drawn
    // The diagonal a pattern length's percentage is of: the frame's, else
    // the extents'.
    double patternDiagonal = 0;
    long strokes = 0;
    long arcs = 0;    // arcs and circles
    long labels = 0;  // labels with text
    std::array<bool, 256> pensUsed{};  // pens 1..255
    // Pen numbers beyond 1..255 taken as the nearest of them.
    long clampedPens = 0;
};

HpglPlot measureHpglPlot(const HpglProgram& program);

// The entities of one kind, one at a time, in the order of the file.
struct HpglEntityReader {
    HpglReader reader;
    double patternDiagonal = 0;
    long clampedPens = 0;
};
HpglEntityReader readStrokes(const HpglPlot& plot);
HpglEntityReader readArcs(const HpglPlot& plot);
HpglEntityReader readLabels(const HpglPlot& plot);  // labels with text only
bool nextStroke(HpglEntityReader& r, HpglStroke& stroke);
bool nextArc(HpglEntityReader& r, HpglArc& arc);
bool nextLabel(HpglEntityReader& r, HpglLabel& label);

// A whole plot read into lists (for tests and small plots): labels continue
// over lines until "PU" (the plot output's form).
struct HpglDrawing {
    std::shared_ptr<const HpglProgram> program;
    HpglPlot plot;
    bool haveFrame = false;
    HpglBox frame;
    HpglBox extents;
    long clampedPens = 0;
    std::vector<HpglStroke> strokes;
    std::vector<HpglArc> arcs;      // arcs and circles, in the order of the file
    std::vector<HpglLabel> labels;  // labels with text only
};
HpglDrawing readHpglDrawing(std::string_view hpgl);

}  // namespace tavik
