// The frames of the ISO A sheets, landscape, as a plotter loaded with that
// paper reports them to "OP;": for a run without a plotter, so that waku.mem
// can be set to a paper without editing it by hand.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "plot/plot_state.h"

namespace tavik {

struct PaperSize {
    const char* name;   // "A0" .. "A4"
    int widthMm;        // landscape: the long side across
    int heightMm;
};

// A0 .. A4, largest first.
std::span<const PaperSize> paperSizes();

// The unprintable border a plotter keeps on every side of the sheet.
inline constexpr int kPaperMarginMm = 5;

// The frame of a sheet: P1 = (0, 0), the lower left corner of the area the
// pen reaches; P2 = the sheet less the margin on each side, 40 plotter units
// to the millimetre.
PlotFrame paperFrame(const PaperSize& paper);

// The paper named `name` ("A3", "a3"); false for any other name.
bool paperFrameNamed(std::string_view name, PlotFrame& frame);

struct Console;

// When no plotter answers: says why (`why`, one line) on rows 2..4 under the
// menu line and asks for a paper, 0..4 for A0..A4. The chosen paper's frame
// is written to waku.mem in `homeDirectory` as the plotter's answer would be
// and set in `frame`. False when the user gave up (ESC) or waku.mem could
// not be written (`error` then says why). The rows are blanked again.
bool choosePaper(Console& console, std::string_view homeDirectory, const std::string& why, PlotFrame& frame,
                 std::string& error);

}  // namespace tavik
