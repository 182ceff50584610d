// Showing an image inline on a terminal that has an image protocol (kitty's
// graphics protocol or sixel). Whether the terminal has one is told from the
// environment only; no query is sent to the terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/raster.h"

namespace tavik {

enum class InlineImageProtocol { None, Kitty, Sixel };

// TAVIK_IMAGES=kitty|sixel|none forces a choice; otherwise KITTY_WINDOW_ID,
// TERM=xterm-kitty or TERM_PROGRAM=WezTerm/ghostty mean kitty, TERM naming
// foot, mlterm or a "-sixel" variant means sixel; anything else none.
// `lookup` returns the value of an environment variable ("" when unset).
InlineImageProtocol detectInlineImageProtocol(const std::function<std::string(std::string_view)>& lookup);
InlineImageProtocol detectInlineImageProtocol();  // from the process environment

// The terminal bytes that show the image at the cursor: the PNG sent in the
// kitty protocol (base64, chunked), or the raster as sixel data.
std::string kittyImageSequence(std::string_view pngBytes);
std::string sixelImageSequence(const Raster& raster);
// The bytes that remove what kittyImageSequence showed ("" for sixel: the
// screen redraw covers it).
std::string removeImageSequence(InlineImageProtocol protocol);

}  // namespace tavik
