// A change made to a saved project by a command-line tool (an import): the
// same rules as an editing session of the program, in one sequence.
//
//   1. lock   the project's edit lock is taken before anything is read; a
//             project open elsewhere, or whose lock cannot be had at all, is
//             not touched;
//   2. load   the set is loaded as the program loads it before its editors
//             (the fix-ups included), and what was read is remembered;
//   3. change the tool changes `update.project` in memory;
//   4. check  the item layout and storage rows are brought up to date as the
//             settings screen does before it saves, and a set that changed
//             on disk since step 2 (a copy that opened it without the lock,
//             another program) is not written over;
//   5. save   the whole set is written (all or nothing), the lock given up.
//
// Each refusal comes with one line for the user (Shift-JIS) and leaves every
// file as it was.
#pragma once

#include <string>

#include "platform/file_lock.h"
#include "project/profile_project.h"

namespace tavik {

enum class UpdateResult {
    Done,
    InUse,     // another copy holds the project (the line says who and since when)
    NoLock,    // the lock cannot be taken here (the line says why)
    Failed,    // no such project, a file that cannot be read, a failed save
    Changed    // the set changed on disk since it was loaded (the line names the files)
};

struct ProjectUpdate {
    ProfileProject project;
    FileLock lock;
};

// Loads the project at `path` (NAME or NAME.td, with its directory) as the
// program does before its editors, its messages to the loader's screen
// dropped. False with the line to show.
bool loadProjectQuietly(ProfileProject& project, const std::string& path, std::string& message);

// Steps 1 and 2.
UpdateResult beginProjectUpdate(ProjectUpdate& update, const std::string& path, std::string& message);

// Steps 1 and 2 for a project that is not there yet, `update.project`
// already made in memory (from a template) with its data directory and
// name: the lock is taken for that name, a set of which any file exists is
// refused, and the files are remembered as absent, so that step 4 refuses
// one that another program made in the meantime.
UpdateResult beginNewProjectUpdate(ProjectUpdate& update, std::string& message);

// Steps 4 and 5. The lock is given up whatever the result.
UpdateResult finishProjectUpdate(ProjectUpdate& update, std::string& message);

}  // namespace tavik
