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
    // The PDF's strokes were written straight into cairo's page (see
    // pdf_strokes.h), not drawn by cairo.
    bool strokesSetIn = false;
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
// A PDF page's strokes are written by hpglp itself straight into the page
// cairo draws the rest of (the same bytes cairo would write for them; see
// pdf_strokes.h), so that memory does not grow with the plot; cairo draws
// them itself when a stroke's pattern or point is one it would write
// otherwise, or with `strokesByCairo` (the page as cairo alone draws it, for
// comparisons).
//
// With `drawnFrom` (the program the plot was measured from), the program is
// emptied once everything is drawn and before the page is written: the
// plot's instructions need not stay.
PdfResult renderPage(const HpglPlot& plot, const std::string& title, PageFormat format = PageFormat::Pdf,
                     double dpi = 300, HpglProgram* drawnFrom = nullptr, bool strokesByCairo = false);

// The size in pixels of the PNG of a page at `dpi`.
void pngSize(const PdfPage& page, double dpi, long& width, long& height);

// Gives back what cairo and fontconfig keep for the whole process (their
// font caches); called once, at the end, when nothing is rendered any more.
void releaseRendererResources();

}  // namespace tavik
