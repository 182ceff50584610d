// Numbers as the drawing writes them on the plot (datum label, scale texts,
// heights, dimension lengths).
#pragma once

#include <string>

namespace tavik {

// value rounded to `decimals` decimals (halves up), the integer digits grouped
// in threes with commas when grouping is non-zero, the sign and integer part
// padded on the left with blanks to `width`.
std::string formatNumber(double value, float grouping, float width, float decimals);

}  // namespace tavik
