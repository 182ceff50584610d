#include "hpgl/svg_page_writer.h"

#include "hpgl/cairo_drawing.h"

namespace tavik {

PageResult writeSvgPage(const HpglPlot& plot, const PageSink& out, HpglProgram* drawnFrom) {
    std::string bytes;
    PageResult r = drawWithCairo(plot, "", PageFormat::Svg, 72, drawnFrom, true, bytes);
    if (r.ok && !out(bytes)) {
        r.ok = false;
        r.error = "cannot write the page";
    }
    return r;
}

}  // namespace tavik
