// The PNG writer: an HP-GL plot as an image of the page at `dpi` pixels per
// inch, drawn as the PDF page is (the same pens, fonts and cells).
//
// The image is drawn in horizontal bands, each by cairo in tiles as wide as
// its image surfaces may be, and written row by row through libpng as each
// band is done: memory holds one band, whatever the size of the image. Each
// band is one walk over the plot that draws what falls into it, so the time
// is that of a walk times the bands (the image's size over a band's).
#pragma once

#include "hpgl/plot_page.h"

namespace tavik {

// How much of the image is drawn at a time (the defaults keep a band under
// 16 MB); smaller only for tests.
struct PngBands {
    long bandBytes = 16L << 20;
    int tileWidth = 16384;  // pixels; cairo's image surfaces go to 32767
};

PageResult writePngPage(const HpglPlot& plot, double dpi, const PageSink& out, HpglProgram* drawnFrom = nullptr,
                        PngBands bands = {});

}  // namespace tavik
