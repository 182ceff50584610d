#include "hpgl/png_page_writer.h"

#include "hpgl/cairo_drawing.h"

namespace tavik {

PageResult writePngPage(const HpglPlot& plot, double dpi, const PageSink& out, HpglProgram* drawnFrom) {
    std::string bytes;
    PageResult r = drawWithCairo(plot, "", PageFormat::Png, dpi, drawnFrom, true, bytes);
    if (r.ok && !out(bytes)) {
        r.ok = false;
        r.error = "cannot write the page";
    }
    return r;
}

}  // namespace tavik
