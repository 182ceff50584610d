// The printer's page: an HP-GL drawing rendered as a vector PDF with cairo.
#pragma once

#include <string>

#include "jwc/dxf_writer.h"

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

PdfPage pageOf(const HpglDrawing& drawing);

struct PdfResult {
    bool ok = false;
    std::string bytes;
    std::string error;  // one line when !ok
    std::string fontFile;  // the font the labels are set in ("" when none was found)
    bool fontHasKanji = false;
};

// Renders the drawing on one page of its size. Strokes, arcs and circles are
// stroked in their pen's width and colour with round ends, dashed and chain
// lines with their pattern; every label is set as text in a Japanese font
// (found through fontconfig: IPA Gothic, Noto Sans CJK JP, or any font for
// Japanese), each character in the cell the plotter gives it.
PdfResult renderPdf(const HpglDrawing& drawing, const std::string& title);

// Gives back what cairo and fontconfig keep for the whole process (their
// font caches); called once, at the end, when nothing is rendered any more.
void releaseRendererResources();

}  // namespace tavik
