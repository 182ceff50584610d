// The SVG writer: an HP-GL plot as an SVG drawing of the page's size, the
// strokes, arcs and circles as paths in their pen's width and colour, the
// labels as SVG text (so that they can be found, copied and read by a
// machine) in the same font, size, direction and colour as on the PDF page.
#pragma once

#include "hpgl/plot_page.h"

namespace tavik {

PageResult writeSvgPage(const HpglPlot& plot, const PageSink& out, HpglProgram* drawnFrom = nullptr);

}  // namespace tavik
