#include "plot/paper_frames.h"

namespace tavik {

std::span<const PaperSize> paperSizes() {
    static const PaperSize kSizes[] = {
        {"A0", 1189, 841}, {"A1", 841, 594}, {"A2", 594, 420}, {"A3", 420, 297}, {"A4", 297, 210},
    };
    return kSizes;
}

PlotFrame paperFrame(const PaperSize& paper) {
    constexpr int kUnitsPerMm = 40;
    PlotFrame f;
    f.p2x = static_cast<float>((paper.widthMm - 2 * kPaperMarginMm) * kUnitsPerMm);
    f.p2y = static_cast<float>((paper.heightMm - 2 * kPaperMarginMm) * kUnitsPerMm);
    return f;
}

bool paperFrameNamed(std::string_view name, PlotFrame& frame) {
    if (name.size() != 2 || (name[0] != 'A' && name[0] != 'a')) return false;
    for (const PaperSize& p : paperSizes()) {
        if (p.name[1] == name[1]) {
            frame = paperFrame(p);
            return true;
        }
    }
    return false;
}

}  // namespace tavik
