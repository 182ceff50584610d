#include "plot/preview_display.h"

#include "console/console.h"
#include "platform/inline_image.h"
#include "platform/png_writer.h"

namespace tavik {

bool showPreview(Console& console, const Raster& preview) {
    if (!console.backend->interactive()) return false;
    InlineImageProtocol protocol = detectInlineImageProtocol();
    std::string bytes = "\x1b[2;1H";
    if (protocol == InlineImageProtocol::Kitty) {
        std::string png, error;
        if (!encodePng(preview, png, error)) return false;
        bytes += kittyImageSequence(png);
    } else if (protocol == InlineImageProtocol::Sixel) {
        bytes += sixelImageSequence(preview);
    } else {
        return false;
    }
    return console.backend->showImage(bytes);
}

void hidePreview(Console& console) {
    console.backend->imageDone(removeImageSequence(detectInlineImageProtocol()));
}

}  // namespace tavik
