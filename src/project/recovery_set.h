// The recovery set: the project in memory, written when the program is hung
// up or terminated with unsaved changes, and offered when that project is
// opened next. One hidden file beside the set, ".NAME.td.recover", that no
// file dialog lists as a project; where it cannot be written there (a full
// disk, a read-only folder) it goes to the user's state directory
// ($XDG_STATE_HOME/tavik, ~/.local/state/tavik by default) as
// "NAME.td.<16 hex digits>.recover", the digits standing for the project's
// full path.
//
// The file: a header line, the time it was written, the project's full path,
// the state of each member of the set the edits were made on ("was" lines:
// size, modification time, digest), then each member's extension and length
// and its bytes as the save would write them, and "end". A set written
// before the "was" lines existed is still read (without them).
#pragma once

#include <string>
#include <vector>

#include "project/data_files.h"
#include "project/file_set_state.h"

namespace tavik {

struct ProfileProject;

// True when the project differs from the set it was loaded from or last
// saved as (or was never loaded): what a save would write is not what is
// on disk.
bool hasUnsavedChanges(const ProfileProject& project);

// Beside the project, and in the user's state directory ("" when the user
// has no home).
std::string recoveryPath(const std::string& dataDirectory, const std::string& name);
std::string stateRecoveryPath(const std::string& dataDirectory, const std::string& name);

// Writes the recovery set of a named project, beside it or else in the state
// directory. False with a message naming both failures when it could be kept
// nowhere (no name, a text the files cannot carry, write failures).
bool writeRecoverySet(const ProfileProject& project, std::string& message);

struct RecoverySet {
    ProjectFileContents files;
    std::string writtenAt;  // "YYYY-MM-DD HH:MM:SS", local time
    std::string path;       // the file it was read from
    std::string writtenBy;  // the user whose edits they are, when another user's ("" for this user's)
    bool hasBase = false;   // the state of the set it was made on is known
    FileSetState base;
};

enum class RecoveryFound { None, Whole, Damaged };

// The recovery set of `name` (beside it, else in the state directory; the
// later one when both are there). Damaged: a file is there but cannot be
// used (empty, cut, not such a set); `set.path` names it and `damage` says
// what is wrong.
RecoveryFound findRecoverySet(const std::string& dataDirectory, const std::string& name, RecoverySet& set,
                              std::string& damage);

// A member of the set that is not what the recovery set was made on.
struct LaterChange {
    std::string name;  // as on disk
    std::string when;  // its modification time "YYYY-MM-DD HH:MM:SS"; "" when it was removed
    bool operator==(const LaterChange&) const = default;
};

// The members a restore of `set` would write over that changed on disk since
// the edits it holds were made on them (empty for a set without the record).
std::vector<LaterChange> changesSinceRecoverySet(const RecoverySet& set, const std::string& dataDirectory,
                                                 const std::string& name);

// Removes the recovery sets of `name` (both places).
void removeRecoverySet(const std::string& dataDirectory, const std::string& name);
// Removes one recovery set file.
void removeRecoveryFile(const std::string& path);

}  // namespace tavik
