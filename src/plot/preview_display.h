// The preview on the terminal: shown inline while the end of a plot waits
// for its key, on terminals with an image protocol.
#pragma once

#include "platform/raster.h"

namespace tavik {

struct Console;

// The last screen row an inline preview may cover: nothing is drawn on the
// bottom row, so that a terminal that moves its cursor below a sixel image
// never scrolls the screen (on a terminal of 24 rows, one row less).
constexpr int kLastPreviewRow = 24;

// True when the console is an interactive terminal with an image protocol
// (the terminal is asked the first time).
bool previewCanBeShown(Console& console);
// Shows the preview in rows firstRow..kLastPreviewRow, the whole width, scaled
// to the largest size with its proportions that fits those cells. The text
// the screen holds now is sent first, then the image; the caller draws
// nothing more until hidePreview. False when the console is not an
// interactive terminal, the terminal has no image protocol or fewer than
// four rows are free.
bool showPreview(Console& console, const Raster& preview, int firstRow = 2);
// Takes the shown preview away again; the text screen is drawn anew.
void hidePreview(Console& console);

}  // namespace tavik
