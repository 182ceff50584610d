// The program's main line after the start-up: the re-entry point, the main
// menu loop and its two works.
#pragma once

namespace tavik {

struct Console;
struct ProfileProject;
struct ShellState;
struct WorkSettings;

// Runs until the user ends the program (or a batch run has plotted) and
// returns the exit status.
int runShell(Console& console, ShellState& shell, WorkSettings& work, ProfileProject& project);

// Data correction: choose and load a file (or make a new one from a template,
// from the load dialog's N or straight away with `newProject`), normalise it,
// then the editors (interactive) or the plot (batch). Returns true when the
// program goes on, false when it is to end with `exitStatus`.
bool dataCorrection(Console& console, ShellState& shell, WorkSettings& work, ProfileProject& project,
                    int& exitStatus, bool newProject = false);

}  // namespace tavik
