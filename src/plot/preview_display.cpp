#include "plot/preview_display.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "platform/inline_image.h"
#include "platform/png_writer.h"

namespace tavik {

bool previewCanBeShown(Console& console) {
    return console.backend->interactive() && console.backend->imageSupport().protocol != InlineImageProtocol::None;
}

bool showPreview(Console& console, const Raster& preview, int firstRow) {
    if (!console.backend->interactive()) return false;
    const ImageSupport support = console.backend->imageSupport();
    if (support.protocol == InlineImageProtocol::None) return false;
    if (firstRow < 1) firstRow = 1;
    // On a terminal of 24 rows the bottom row left free is its 24th.
    const int rows = std::min(kLastPreviewRow, support.screenRows - 1) - firstRow + 1;
    if (rows < 4) return false;
    // A terminal that tells no cell size is taken to have the PC's 8 x 16
    // cells, in which 80 x 25 cells are 640 x 400 pixels.
    const bool sizeKnown = support.cellWidth > 0 && support.cellHeight > 0;
    const ImageFit fit =
        fitImage(kScreenColumns, rows, sizeKnown ? support.cellWidth : 8, sizeKnown ? support.cellHeight : 16);
    std::string bytes = "\x1b[" + std::to_string(firstRow) + ";1H";
    if (support.protocol == InlineImageProtocol::Kitty) {
        std::string png, error;
        if (!encodePng(preview, png, error)) return false;
        // kitty scales the picture to the cells it is given; without the
        // cell size only the rows are given and it keeps the proportions.
        bytes += sizeKnown ? kittyImageSequence(png, fit.columns, fit.rows) : kittyImageSequence(png, 0, rows);
    } else {
        bytes += sixelImageSequence(preview, fit.width, fit.height);
    }
    flushScreen(console);  // the text first
    return console.backend->showImage(bytes);
}

void hidePreview(Console& console) {
    console.backend->imageDone(removeImageSequence(console.backend->imageSupport().protocol));
}

}  // namespace tavik
