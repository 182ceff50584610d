// The function-key line on row 24 of every editor screen: the ten labels of
// f1..f10, each shown active or dimmed as a 14-character state string says.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavik {

struct Console;

// The row under the bar: the keyboard's name of each key under its label
// (F1 .. F10, a PC keyboard's keys carry no labels), and the help key in the
// gap between f5 and f6.
constexpr int kKeyNameRow = 25;
// The help key as the bar names it (Shift-JIS, six columns).
const std::string& helpKeyName();

// Position (1-based) in the state string that decides the look of f1..f10.
int keyBarStatePosition(int functionKey);
// Screen column of the label of f1..f10 on row 24.
int keyBarColumn(int functionKey);

// Draws the bar from the given labels (index 1..10). A state character of
// "2" or more marks a key active (black on yellow), "0" or "1" dimmed (blue
// on black); a state string shorter than a key's position dims that key.
// Labels are printed as stored. The key names of row 25 are drawn first.
// Leaves the colour of the last label set.
void drawKeyBar(Console& console, std::string_view keyBarState, const std::array<std::string, 11>& functionKeyLabels);
// The same with the console's own label table.
void drawKeyBar(Console& console, std::string_view keyBarState);

}  // namespace tavik
