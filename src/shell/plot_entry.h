// The plotting work of the main menu and of a batch run.
#pragma once

namespace tavik {

struct Console;
struct ProfileProject;
struct ShellState;
struct WorkSettings;

struct ShellPlotResult {
    bool endProgram = false;  // a batch run ends with exitStatus
    int exitStatus = 0;
};

// Plots the project in memory through the plotting menu (in a batch run the
// menu takes shell.commandLineOption as its key). Interactive runs come back
// to the menu afterwards; a batch run ends the program.
ShellPlotResult plotFromShell(Console& console, ShellState& shell, ProfileProject& project, WorkSettings& work);

}  // namespace tavik
