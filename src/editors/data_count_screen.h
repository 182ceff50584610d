// The data-count screen: the pen/line code and row count of the station
// table and of every ground line, and below them the item definitions (kind,
// band and position, print format) and the item numbers of the plan lines.
#pragma once

namespace tavik {

struct Console;
struct ProfileProject;
struct EditorCursors;

// From the settings screen (f10); returns on ESC from the pen/count row.
void openDataCountScreen(Console& console, ProfileProject& project, EditorCursors& cursors);

}  // namespace tavik
