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
    // Data-count screen: position on the pen/count row (1..2 x groundLineCount
    // + 2; countField above is that position) and, in the item-definition
    // grid, the line (1 kinds, 2 placements, 3 formats, 3 + p plan line p),
    // the slot on it and the slot remembered when leaving line 3 downwards.
    int countLine = 1;
    int countSlot = 1;
    int countRemembered = 1;
};

// Puts back what a load resets: the settings screen's cell and the
// item-definition grid's cursor (the pen/count row keeps its position).
void resetCursorsAfterLoad(EditorCursors& cursors);

struct EditorSession {
    Console& console;
    ProfileProject& project;
    EditorCursors& cursors;
    int& dialogCursor;          // remembered cursor of the file dialog
    std::string& plotFileName;  // set to the saved name after a save
};

void settingsScreen(EditorSession& session);

// The settings screen's finishing step on its own: END?, then on yes the
// save dialog and the save. False when END? was not answered yes.
bool finishEditing(EditorSession& session);

// The title, file name and the ten label lines of the settings screen.
void drawSettingsLabels(Console& console, const std::string& currentFileName);

}  // namespace tavik
