// Entry of the data editors: the drawing-settings screen and everything
// reached from it. The shell calls settingsScreen after loading (or after a
// declined load); it returns only through its finishing step: ESC, END?, the
// save dialog and the save (or a declined save).
#pragma once

#include <string>

namespace tavik {

struct Console;
struct ProfileProject;

// Cursor positions of the editor screens that survive between visits; the
// shell resets them at start-up and the loader after a load.
struct EditorCursors {
    int settingsColumn = 1;  // 1..3
    int settingsLine = 1;    // 1..10
    int countField = 1;      // data-count screen: current field
    int countPage = 1;       // data-count screen: current page
};

struct EditorSession {
    Console& console;
    ProfileProject& project;
    EditorCursors& cursors;
    int& dialogCursor;          // remembered cursor of the file dialog
    std::string& plotFileName;  // set to the saved name after a save
};

void settingsScreen(EditorSession& session);

}  // namespace tavik
