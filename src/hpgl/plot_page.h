// The printer's page of a plot, whatever format it is written in (the PDF,
// SVG and PNG writers): its size, the pens as line widths and colours, and
// the mapping from plotter units to the page's points. Nothing here draws.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "hpgl/plot_entities.h"

namespace tavik {

// PDF points per plotter unit (1/40 mm).
constexpr double kPointsPerUnit = 72.0 / 25.4 / kPlotterUnitsPerMm;

// How a pen prints: its line width and its colour.
struct PrintPen {
    double widthMm;
    double red, green, blue;  // 0..1
};

// Pens 1..8; a higher pen number n prints as pen (n - 1) % 8 + 1.
const PrintPen& printPen(int pen);

// The pen's line width in points.
double penWidth(const PrintPen& p);

// The dash pattern of a line style in points: none (0), two lengths, or four
// with a dot (a dash of length zero drawn as a round cap) as the third.
int penDashes(HpglLineStyle style, double patternLength, double dashes[4]);

struct PlotPage {
    // The page in plotter units (origin at P1): the frame of "IW", grown
    // (with a margin of 5 mm) on each side where the drawing goes beyond it;
    // the drawing's extent without a frame.
    HpglBox box;
    bool grownBeyondFrame = false;
    double widthPoints() const { return (static_cast<double>(box.high.x) - box.low.x) * kPointsPerUnit; }
    double heightPoints() const { return (static_cast<double>(box.high.y) - box.low.y) * kPointsPerUnit; }
};

PlotPage pageOf(const HpglPlot& plot);

// Plotter units (origin at P1, y up) to the page's points (y down).
struct PageMapping {
    HpglBox box;
    double x(double px) const { return (px - box.low.x) * kPointsPerUnit; }
    double y(double py) const { return (box.high.y - py) * kPointsPerUnit; }
};

struct PenKey {
    int pen = 0;
    HpglLineStyle style = HpglLineStyle::Solid;
    double patternLength = -1;
    bool operator==(const PenKey&) const = default;
};

// Walks the strokes in runs of one pen (a path each): `begin` with a run's
// first stroke, `stroke` with each stroke in page points, `end` after a run.
// False as soon as `begin` or `stroke` is.
template <typename Begin, typename Stroke, typename End>
bool walkStrokeRuns(const PageMapping& m, const HpglPlot& d, Begin begin, Stroke stroke, End end) {
    PenKey current;
    bool open = false;
    HpglEntityReader strokes = readStrokes(d);
    for (HpglStroke s; nextStroke(strokes, s);) {
        PenKey key{s.pen, s.style, s.patternLength};
        if (!open || !(key == current)) {
            if (open) end();
            if (!begin(s)) return false;
            current = key;
            open = true;
        }
        if (!stroke(m.x(s.from.x), m.y(s.from.y), m.x(s.to.x), m.y(s.to.y))) return false;
    }
    if (open) end();
    return true;
}

enum class PageFormat { Pdf, Svg, Png };

// The format a file name asks for by its extension (any case): ".svg",
// ".png", else PDF.
PageFormat pageFormatOf(std::string_view path);

// The size in pixels of the PNG of a page at `dpi`.
void pngSize(const PlotPage& page, double dpi, long& width, long& height);

// Where a writer puts the file it writes, piece by piece as it goes. False
// stops the writer (the sink keeps its own reason).
using PageSink = std::function<bool(std::string_view)>;

// What a writer did.
struct PageResult {
    bool ok = false;
    std::string error;     // one line when !ok
    std::string fontFile;  // the font the labels are set in ("" when none was found)
    bool fontHasKanji = false;
    // A PDF's strokes were written by hpglp itself, not drawn by cairo.
    bool strokesSetIn = false;
    // Why cairo drew the PDF's strokes itself, when it did ("" otherwise).
    std::string strokesByCairoBecause;
};

}  // namespace tavik
