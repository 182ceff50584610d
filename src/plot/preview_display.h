// The preview on the terminal: shown inline while the end of a plot waits
// for its key, on terminals with an image protocol.
#pragma once

#include "platform/raster.h"

namespace tavik {

struct Console;

// Shows the preview below the first screen row. False when the console is not
// an interactive terminal or the terminal has no image protocol.
bool showPreview(Console& console, const Raster& preview);
// Takes the shown preview away again; the text screen is drawn anew.
void hidePreview(Console& console);

}  // namespace tavik
