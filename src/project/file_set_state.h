// What a copy of the program loaded of a project's file set, to tell at save
// time whether another copy (or another program) has changed the files since:
// the check that still works where locks do not (a shared network folder).
// And the lock that tells a second copy the project is open for editing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_lock.h"

namespace tavik {

struct ProfileProject;

// One member of the set as it was on disk: there or not, its size and
// modification time, and (for a member that was read) a digest of its bytes.
struct MemberState {
    std::string extension;  // ".td", ".JG1" .. ".JGE", ".JK"
    bool present = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool digestKnown = false;
    std::uint64_t digest = 0;
};

struct FileSetState {
    std::string prefix;  // dataDirectory + base name, as loaded ("" = nothing loaded)
    std::vector<MemberState> members;
};

// The state of every possible member of the set `prefix` now (each present
// member read for its digest).
FileSetState fileSetStateOf(const std::string& prefix);

// One member's presence, size and time (no digest).
MemberState memberStateOf(const std::string& path, const std::string& extension);

// The extensions of every possible member, in a fixed order.
const std::vector<std::string>& memberExtensions();

// The digest kept for a member's bytes.
std::uint64_t memberDigest(std::string_view bytes);

// The members that a save of `project` would write over and that are not
// what this copy loaded (changed, removed or newly made by someone else), as
// file names for a message. Empty when the project was not loaded from the
// set it is now saved to, or nothing changed.
std::vector<std::string> membersChangedSinceLoad(const ProfileProject& project);

// After a good save: the set on disk is now what this copy holds.
void rememberSavedFiles(ProfileProject& project);

// The lock file of a project: "." + NAME.td + ".lock" beside the set (a
// hidden file that no file dialog lists).
std::string projectLockPath(const std::string& dataDirectory, const std::string& name);

// Takes the project's editing lock for this process (see takeFileLock).
LockResult lockProject(FileLock& lock, const std::string& dataDirectory, const std::string& name, LockHolder& other,
                       std::string& error);

// The one-line message for a project open elsewhere (Shift-JIS):
// "NAME は user (host, pid N) が YYYY-MM-DD HH:MM から編集中です。"
std::string projectInUseMessage(const std::string& name, const LockHolder& holder);

}  // namespace tavik
