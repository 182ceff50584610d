#include "hpgl/plot_page.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavik {
namespace {

// Widths after the usual drafting pens, one colour each, all dark enough on
// white paper.
const std::array<PrintPen, 8> kPens = {{
    {0.18, 0.00, 0.00, 0.00},  // 1 black
    {0.25, 0.80, 0.00, 0.00},  // 2 red
    {0.35, 0.00, 0.50, 0.00},  // 3 green
    {0.25, 0.00, 0.00, 0.80},  // 4 blue
    {0.50, 0.60, 0.00, 0.60},  // 5 magenta
    {0.18, 0.00, 0.45, 0.55},  // 6 teal
    {0.70, 0.00, 0.00, 0.00},  // 7 black, bold
    {0.13, 0.40, 0.40, 0.40},  // 8 grey
}};

}  // namespace

const PrintPen& printPen(int pen) {
    int index = pen >= 1 ? (pen - 1) % 8 : 0;
    return kPens[static_cast<std::size_t>(index)];
}

double penWidth(const PrintPen& p) { return p.widthMm * kPlotterUnitsPerMm * kPointsPerUnit; }

int penDashes(HpglLineStyle style, double patternLength, double dashes[4]) {
    double period = patternLength * kPointsPerUnit;
    if (style == HpglLineStyle::Dashed && period > 0) {
        dashes[0] = period * 0.5;
        dashes[1] = period * 0.5;
        return 2;
    }
    if (style == HpglLineStyle::Chain && period > 0) {
        // Long dash, gap, dot, gap.
        dashes[0] = period * 0.8;
        dashes[1] = period * 0.1;
        dashes[2] = 0.0;
        dashes[3] = period * 0.1;
        return 4;
    }
    return 0;
}

PlotPage pageOf(const HpglPlot& d) {
    PlotPage page;
    if (d.haveFrame) {
        // The frame, and on each side where the drawing goes beyond it, the
        // drawing and a margin.
        page.box = d.frame;
        if (!d.extents.empty) {
            constexpr float kMargin = 5 * kPlotterUnitsPerMm;
            if (d.extents.low.x < d.frame.low.x) page.box.low.x = d.extents.low.x - kMargin;
            if (d.extents.low.y < d.frame.low.y) page.box.low.y = d.extents.low.y - kMargin;
            if (d.extents.high.x > d.frame.high.x) page.box.high.x = d.extents.high.x + kMargin;
            if (d.extents.high.y > d.frame.high.y) page.box.high.y = d.extents.high.y + kMargin;
        }
        page.grownBeyondFrame = !(page.box.low.x == d.frame.low.x && page.box.low.y == d.frame.low.y &&
                                  page.box.high.x == d.frame.high.x && page.box.high.y == d.frame.high.y);
    } else {
        page.box = d.extents;
    }
    // Nothing to measure: a page of 10 cm square.
    if (page.box.empty) page.box.add(0, 0);
    if (page.box.high.x - page.box.low.x < 1) page.box.add(page.box.low.x + 4000, page.box.low.y);
    if (page.box.high.y - page.box.low.y < 1) page.box.add(page.box.low.x, page.box.low.y + 4000);
    return page;
}

PageFormat pageFormatOf(std::string_view path) {
    auto endsWith = [&](std::string_view e) {
        if (path.size() < e.size()) return false;
        for (std::size_t i = 0; i < e.size(); ++i) {
            char c = path[path.size() - e.size() + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != e[i]) return false;
        }
        return true;
    };
    if (endsWith(".svg")) return PageFormat::Svg;
    if (endsWith(".png")) return PageFormat::Png;
    return PageFormat::Pdf;
}

void pngSize(const PlotPage& page, double dpi, long& width, long& height) {
    double w = (static_cast<double>(page.box.high.x) - page.box.low.x) / kPlotterUnitsPerMm / 25.4 * dpi;
    double h = (static_cast<double>(page.box.high.y) - page.box.low.y) / kPlotterUnitsPerMm / 25.4 * dpi;
    width = std::max(1L, std::lround(w));
    height = std::max(1L, std::lround(h));
}

}  // namespace tavik
