// The printer's page: an HP-GL plot rendered with cairo as a vector PDF (for
// the printer and for files), an SVG or a PNG image: the same drawing and
// the same fonts on each.
#pragma once

#include <string>
#include <string_view>

#include "hpgl/plot_entities.h"

namespace tavik {

// How a pen prints: its line width and its colour.
struct PrintPen {
    double widthMm;
    double red, green, blue;  // 0..1
};

// Pens 1..8; a higher pen number n prints as pen (n - 1) % 8 + 1.
const PrintPen& printPen(int pen);

struct PdfPage {
    // The page in plotter units (origin at P1): the frame of "IW", grown
    // (with a margin of 5 mm) on each side where the drawing goes beyond it;
    // the drawing's extent without a frame.
    HpglBox box;
    bool grownBeyondFrame = false;
};

PdfPage pageOf(const HpglPlot& plot);

struct PdfResult {
    bool ok = false;
    std::string bytes;
    std::string error;  // one line when !ok
    std::string fontFile;  // the font the labels are set in ("" when none was found)
    bool fontHasKanji = false;
};

enum class PageFormat { Pdf, Svg, Png };

// The format a file name asks for by its extension (any case): ".svg",
// ".png", else PDF.
PageFormat pageFormatOf(std::string_view path);

// Renders the plot on one page of its size (a PNG at `dpi` pixels per inch). Strokes, arcs and circles are
// stroked in their pen's width and colour with round ends, dashed and chain
// lines with their pattern; every label is set as text in a Japanese font
// (found through fontconfig: IPA Gothic, Noto Sans CJK JP, or any font for
// Japanese), each character in the cell the plotter gives it.
//
// With `drawnFrom` (the program the plot was measured from), the program is
// emptied once everything is drawn and before cairo writes the page: cairo
// keeps the drawing until then, so the plot's instructions need not stay.
PdfResult renderPage(const HpglPlot& plot, const std::string& title, PageFormat format = PageFormat::Pdf,
                     double dpi = 300, HpglProgram* drawnFrom = nullptr);

// The size in pixels of the PNG of a page at `dpi`.
void pngSize(const PdfPage& page, double dpi, long& width, long& height);

// Gives back what cairo and fontconfig keep for the whole process (their
// font caches); called once, at the end, when nothing is rendered any more.
void releaseRendererResources();

}  // namespace tavik
