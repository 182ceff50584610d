// The recovery set: the project in memory, written when the program is hung
// up or terminated with unsaved changes, and offered when that project is
// opened next. One hidden file beside the set, ".NAME.td.recover", that no
// file dialog lists as a project: a header line, the time it was written,
// then each member's extension and length and its bytes as the save would
// write them.
#pragma once

#include <string>

#include "project/data_files.h"

namespace tavik {

struct ProfileProject;

// True when the project differs from the set it was loaded from or last
// saved as (or was never loaded): what a save would write is not what is
// on disk.
bool hasUnsavedChanges(const ProfileProject& project);

std::string recoveryPath(const std::string& dataDirectory, const std::string& name);

// Writes the recovery set of a named project. False with a message when it
// cannot (no name, a text the files cannot carry, a write failure).
bool writeRecoverySet(const ProfileProject& project, std::string& message);

// Reads the recovery set of `name`: its members and when it was written
// ("YYYY-MM-DD HH:MM:SS", local time). False when there is none, or it is
// not whole.
bool readRecoverySet(const std::string& dataDirectory, const std::string& name, ProjectFileContents& files,
                     std::string& writtenAt);

void removeRecoverySet(const std::string& dataDirectory, const std::string& name);

}  // namespace tavik
