// Showing an image inline on a terminal that has an image protocol (kitty's
// graphics protocol or sixel). Whether the terminal has one is asked of the
// terminal itself (terminalQueries / parseTerminalReplies, sent and read by
// the terminal backend); the environment is the fallback for a terminal that
// does not answer, and TAVIK_IMAGES overrides both.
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
// TAVIK_IMAGES=kitty|sixel|none from the process environment, or false when
// it is unset or holds anything else.
bool forcedInlineImageProtocol(InlineImageProtocol& protocol);

// What a console can show: the protocol and the size of a character cell in
// pixels (0: unknown).
struct ImageSupport {
    InlineImageProtocol protocol = InlineImageProtocol::None;
    int cellWidth = 0, cellHeight = 0;
    // The rows of the text screen the terminal shows (25, or 24 on a
    // terminal of 24 rows).
    int screenRows = 25;
};

// What the terminal said about itself. Cell sizes are in pixels, 0: unknown.
struct TerminalReplies {
    bool answered = false;  // the Primary Device Attributes reply came
    bool sixel = false;     // ... and it lists 4
    bool kitty = false;     // the kitty graphics query was answered OK
    int cellWidth = 0, cellHeight = 0;  // from CSI 16 t
    int areaWidth = 0, areaHeight = 0;  // text area, from CSI 14 t
    int cursorStyle = -1;  // the cursor style in use (DECSCUSR number), from DECRQSS; -1: not told
};
// The queries: the kitty graphics query (askProtocol), the cell and text
// area sizes in pixels (askSize), and always last Primary Device Attributes,
// which every terminal answers, so that its reply ends the wait.
std::string terminalQueries(bool askProtocol, bool askSize);
// The query of the cursor style in use (DECRQSS for DECSCUSR), followed by
// Primary Device Attributes.
std::string cursorStyleQuery();
// Takes the replies out of `bytes` (what the terminal sent so far); bytes
// that belong to no reply (keys typed meanwhile) are appended to `keys`,
// an unfinished reply at the end stays in `bytes`. True once the Primary
// Device Attributes reply has come.
bool parseTerminalReplies(std::string& bytes, TerminalReplies& replies, std::string& keys);

// The terminal bytes that show the image at the cursor: the PNG sent in the
// kitty protocol (base64, chunked), or the raster as sixel data.
std::string kittyImageSequence(std::string_view pngBytes);
std::string sixelImageSequence(const Raster& raster);
// The raster scaled to width x height pixels (a pixel takes the first
// colour other than the background within the part of the raster it
// covers, so that thin lines survive a reduction), as sixel data.
std::string sixelImageSequence(const Raster& raster, int width, int height);
// The kitty form shown over `columns` x `rows` cells (0: the terminal's
// choice for that direction).
std::string kittyImageSequence(std::string_view pngBytes, int columns, int rows);

// Where and how large the 640 x 400 preview is shown in an area of `columns`
// x `rows` cells of cellWidth x cellHeight pixels: the largest size that
// keeps its proportions and fits.
struct ImageFit {
    int width = 0, height = 0;    // pixels
    int columns = 0, rows = 0;    // cells it covers
};
ImageFit fitImage(int columns, int rows, int cellWidth, int cellHeight);
// The bytes that remove what kittyImageSequence showed ("" for sixel: the
// screen redraw covers it).
std::string removeImageSequence(InlineImageProtocol protocol);

}  // namespace tavik
