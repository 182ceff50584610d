// waku.mem, the plotter frame. A frame that was read is written back in the
// file's own form, and that text must read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plot/plot_channels.h"

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PlotFrame frame;
    std::string error;
    if (!parseFrameText(text, "waku.mem", frame, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::string rewritten = frameFileText(frame);
    PlotFrame again;
    if (!parseFrameText(rewritten, "waku.mem", again, error)) __builtin_trap();
    return 0;
}
