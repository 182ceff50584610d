// The start-up settings screen (データドライブ設定): shows the data directory,
// the work file and the plotter device for checking and editing; f1 stores
// them in work.mem.
#pragma once

#include <string>

#include "plot/work_settings.h"

namespace tavik {

struct Console;

// Returns true when the user leaves with Return or f10 (the edited values are
// kept for this run), false on ESC: the program then ends. A `notice` (the
// first run's word that it made the home directory) is shown on the message
// row until the screen is redrawn.
bool startupSettingsScreen(Console& console, WorkSettings& settings, const std::string& versionText,
                           const std::string& notice = {});

// The data directory as typed, made a prefix: blanks around it removed, a
// separator appended unless it already ends in "\", "/" or ":" (a drive), and
// a lone "\" (or nothing) meaning the current directory ("").
std::string dataDirectoryPrefix(std::string_view typed);

}  // namespace tavik
