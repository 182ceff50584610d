// The command-line pieces of the table commands (tavxml): the
// project NAME[.td] loaded as the program loads it before its editors run,
// and saved again after an import.
#pragma once

#include <string>

namespace tavik {

struct ProfileProject;

// Loads the project `path` names (NAME or NAME.td, found whatever its case)
// and normalises it, the loader's echo going nowhere. False with a one-line
// message (Shift-JIS) when there is no such project or it cannot be read.
bool loadNamedProject(const std::string& path, ProfileProject& p, std::string& message);

// Saves a project changed by an import as the settings screen saves it: not
// while the project is open for editing in tavik (its lock held by another
// process), the item layout brought up to date and the kind changes applied,
// then every member through the journaled save. False with a one-line
// message (Shift-JIS) when it was not saved.
bool saveImportedProject(ProfileProject& p, std::string& message);

}  // namespace tavik
