// The first run of an installed tavik: the per-user home directory at the
// end of the home search, and making a home directory from the installed
// defaults (tavik --init, or the first full-screen run).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/user_dirs.h"

namespace tavik {

struct HomeCreation {
    bool ok = false;
    std::vector<std::string> created;  // file paths written (Shift-JIS)
    std::vector<std::string> kept;     // file paths that were there already
    std::string error;                 // one line when !ok (Shift-JIS)
};

// Makes `directory` (and its parents) and copies every file of kHomeFiles
// from `defaults` that is missing there; an existing file (in any case) is
// never replaced.
HomeCreation createHomeDirectory(std::string_view defaults, std::string_view directory);

// The line a run that found no home adds after its failure line, naming
// `tavik --init` (Shift-JIS).
std::string initHintLine(std::string_view perUserHome);

// The line the first full-screen run shows on the start-up settings screen
// after it made the per-user home (Shift-JIS, fits the screen's message row).
std::string createdHomeNotice();

// tavik --init [DIR] [--paper SIZE]: `directory` (Shift-JIS) is DIR, "" for
// the per-user home. With a paper (A0..A4) waku.mem then holds that paper's
// frame, written as a plotter's answer is. Prints what it made and where;
// returns the exit status (0 made or already complete, 1 failed, 2 an
// unknown paper).
int initCommand(std::string_view directory, std::string_view paper);

}  // namespace tavik
