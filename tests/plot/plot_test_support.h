// Shared pieces of the plot output tests.
#pragma once

#include <initializer_list>
#include <string>

#include "plot/plot_channels.h"
#include "plot/plot_state.h"

namespace tavik::test {

// Records as the sink receives them: every line ends in CR LF.
inline std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// A memory sink and a transform with round numbers: 400 plotter units and
// 10 pixels per cm, drawing (0,0) at plotter (430, 200) and pixel (5, 395).
struct PlotBench {
    PlotOutput out;
    PlotTransform t;
    PlotBench() {
        openMemoryOutput(out);
        t.unitsPerCm = 400;
        t.pixelsPerCm = 10;
        t.plotOriginX = 430;
        t.plotOriginY = 200;
        t.screenOriginX = 5;
        t.screenOriginY = 395;
        t.charSize = 0.25f;
        t.textAnchor = 1;
        for (int i = 1; i <= 9; ++i) out.penColourTable[static_cast<std::size_t>(i)] = static_cast<float>(i + 6);
        out.penColour = 7;
    }
    std::string take() {
        std::string r = out.records;
        out.records.clear();
        return r;
    }
    int pixel(int x, int y) const { return rasterPixel(out.preview, x, y); }
};

}  // namespace tavik::test
