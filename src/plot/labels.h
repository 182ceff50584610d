// Text labels: direction, anchor move and the text in the standard set
// (single-byte) and the Kanji set (double-byte, as JIS X 0208 codes); on the
// preview the outline of the text box, and an echo of the text on the text
// screen.
#pragma once

#include <string_view>
#include <utility>

#include "plot/plot_state.h"

namespace tavik {

// Draws `text` (Shift-JIS) at (x, y), drawing units, turned by `angle`
// (radians, counter-clockwise). Reads t.textAnchor and t.charSize, sets
// t.charHalfSize. A pen must be selected.
void drawLabel(PlotOutput& out, PlotTransform& t, float x, float y, float angle, std::string_view text);

// The JIS X 0208 bytes (each 0x21..0x7E) of a double-byte Shift-JIS
// character. A pair that has no such code (a bad trail byte, the user area)
// gives the geta mark 0x22 0x2E, so a label record never carries a control
// byte.
std::pair<unsigned char, unsigned char> sjisToJis(unsigned char lead, unsigned char trail);

}  // namespace tavik
