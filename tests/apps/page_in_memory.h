// A page written by one of the page writers, kept in memory for a test.
#pragma once

#include <string>

#include "hpgl/pdf_page_writer.h"
#include "hpgl/png_page_writer.h"
#include "hpgl/svg_page_writer.h"

namespace tavik {

struct PageInMemory : PageResult {
    std::string bytes;
};

inline PageInMemory pageInMemory(const HpglPlot& plot, PageFormat format, double dpi = 300, bool strokesByCairo = false) {
    PageInMemory page;
    PageSink out = [&](std::string_view b) {
        page.bytes.append(b);
        return true;
    };
    PageResult r = format == PageFormat::Svg   ? writeSvgPage(plot, out)
                   : format == PageFormat::Png ? writePngPage(plot, dpi, out)
                                               : writePdfPage(plot, "t", out, nullptr, strokesByCairo);
    static_cast<PageResult&>(page) = r;
    return page;
}

}  // namespace tavik
