// The PNG writer: an HP-GL plot as an image of the page at `dpi` pixels per
// inch, drawn as the PDF page is (the same pens, fonts and cells).
#pragma once

#include "hpgl/plot_page.h"

namespace tavik {

PageResult writePngPage(const HpglPlot& plot, double dpi, const PageSink& out, HpglProgram* drawnFrom = nullptr);

}  // namespace tavik
