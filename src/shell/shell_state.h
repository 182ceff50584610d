// The state of the application shell: what the command line asked for, the
// main menu's choice and what the screens remember between visits.
#pragma once

#include <cstdint>
#include <string>

#include "editors/data_editors.h"
#include "platform/file_lock.h"
#include "plot/plotting_menu.h"
#include "shell/tavik_main.h"

namespace tavik {

struct ShellState {
    std::string commandLineFile;    // data file base name from the command line; empty in interactive use
    std::string commandLineOption;  // the plotting-menu key after it ("S" and "N" become empty)
    bool quiet = false;             // --quiet
    bool directStart = false;       // the command-line file exists: go straight to the data
    std::int16_t menuChoice = 1;    // 1 data correction, 2 plotting
    int dialogCursor = 0;           // remembered cursor of the file selection dialog
    std::string versionText = kVersionText;
    std::string plotFileName;       // base name of plot output files
    EditorCursors editorCursors;    // cursor positions of the editor screens
    PlotMenuState plotMenu;         // magnifications and destination, kept between plots
    FileLock editLock;              // the project open for editing (none in batch runs)
    std::string keptState;          // the project's files as last loaded or started (editsSince)
};

// A command-line file makes the whole run a batch run.
inline bool isBatchRun(const ShellState& s) { return !s.commandLineFile.empty(); }

}  // namespace tavik
