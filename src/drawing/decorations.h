// Decoration labels: free labels placed on the drawing beside the band
// table, either one fixed text or a series of numbers or texts, each at its
// own distance along the line and written through the item's template.
#pragma once

#include <optional>
#include <string>

#include "drawing/drawing_run.h"

namespace tavik {

// The label of one entry: the template filled with the number (kind 1) or
// the text (kind 2), first line, blanks removed at both ends. None when the
// template has no field of the value's sort first (a text template for a
// number, a template without fields).
std::optional<std::string> decorationEntryText(const std::string& format, int kind, float number,
                                               const std::string& text);

// At stage origin (bandLeft, profileBaseY).
void drawDecorations(DrawingRun& run, float X, float Y);

}  // namespace tavik
