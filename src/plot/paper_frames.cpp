#include "plot/paper_frames.h"

#include "console/console.h"
#include "console/format_patterns.h"
#include "platform/sjis.h"
#include "plot/plot_channels.h"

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

bool choosePaper(Console& c, std::string_view homeDirectory, const std::string& why, PlotFrame& frame,
                 std::string& error) {
    auto blankRows = [&] {
        setColour(c, kWhite, kBlack);
        for (int row = 2; row <= 4; ++row) {
            moveCursor(c, row, 1);
            printBlanks(c, kScreenColumns);
        }
    };
    blankRows();
    setColour(c, kYellow, kBlack);
    moveCursor(c, 2, 1);
    printText(c, why.substr(0, kScreenColumns));
    setColour(c, kWhite, kBlack);
    moveCursor(c, 3, 1);
    printText(c, sjis(u8" プロッタなしで用紙を選ぶ (横長):  0:A0  1:A1  2:A2  3:A3  4:A4   ESC:戻る "));
    setCursor(c, true);
    for (;;) {
        std::string k = waitKey(c);
        if (k == keys::kEsc || k == keys::kAltCancel) {
            blankRows();
            return false;
        }
        if (k.size() != 1 || k[0] < '0' || k[0] > '4') continue;
        const PaperSize& paper = paperSizes()[static_cast<std::size_t>(k[0] - '0')];
        frame = paperFrame(paper);
        blankRows();
        if (!writeFrameFile(homeDirectory, frame, error)) return false;
        return true;
    }
}

}  // namespace tavik
