// The decoration list and the decoration points pages.
#pragma once

namespace tavik {

struct Console;
struct ProfileProject;

// From the settings screen, on decorationCount (limited to 20 here); returns
// on ESC, or at once when the count is 0.
void openDecorationScreen(Console& console, ProfileProject& project, float& decorationCount);
// From the decoration screen, on decoration s; returns on ESC.
void openDecorationPointsScreen(Console& console, ProfileProject& project, int decoration);

}  // namespace tavik
