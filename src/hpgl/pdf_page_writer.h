// The PDF writer: an HP-GL plot as one vector PDF page of its size, for the
// printer and for files. Strokes, arcs and circles are stroked in their
// pen's width and colour with round ends, dashed and chain lines with their
// pattern; every label is set as text in a Japanese font (found through
// fontconfig), each character in the cell the plotter gives it.
#pragma once

#include <string>

#include "hpgl/plot_page.h"

namespace tavik {

// Writes the page to `out`. The strokes are written by hpglp itself as they
// are read, so that memory does not grow with the plot; cairo draws the rest
// of the page (the paper, the arcs and the labels). cairo draws the strokes
// too when a stroke's pattern or point is one it would draw otherwise, or
// with `strokesByCairo` (the page as cairo alone draws it, for comparisons).
//
// With `drawnFrom` (the program the plot was measured from), the program is
// emptied once it is no longer needed.
PageResult writePdfPage(const HpglPlot& plot, const std::string& title, const PageSink& out,
                        HpglProgram* drawnFrom = nullptr, bool strokesByCairo = false);

}  // namespace tavik
