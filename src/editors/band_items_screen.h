// Per-band widths, gaps, pens, sizes and the three caption lines.
#pragma once

namespace tavik {

struct Console;
struct ProfileProject;

// From the settings screen; returns on ESC.
void openBandItemsScreen(Console& console, ProfileProject& project);

}  // namespace tavik
