// A set of files replaced together (a project's .td, .JG1 ... and .JK),
// all or nothing, with a journal that lets a later run finish a save that
// was stopped part way. The rules it keeps are in file_set_commit.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavik {

// A set of files replaced together: every file is first written completely to
// a temporary file; only when all are written are they renamed into place.
// When a write fails nothing is renamed. When a rename fails part way, the
// files renamed so far are put back as they were (from hard links kept for
// the purpose; a file that did not exist before is removed) and the failure
// is reported.
//
// With a journal (a record of intent beside the set) the set is replaced all
// or nothing even when the process is killed or the power fails part way:
// the journal names every temporary file and its target, reaches the disk
// before the first rename and is removed after the last one; whoever finds
// it later (finishStoppedSave) finishes the renames, or undoes them when the
// journal says the commit was being undone. The signals that end the
// program (SIGHUP, SIGTERM, SIGINT, SIGQUIT) are held off while the renames
// run and take effect right after. Commits, and the finishing of stopped
// ones, in one directory take turns (an flock on the directory), and each
// commit first finishes an earlier one that was stopped and removes the
// set's stale temporaries. The rules, numbered, head file_set_commit.cpp.
class AtomicFileSet {
public:
    void add(std::string path, std::string contents);
    bool commit(std::string& error);
    // False: the new files are not flushed to the disk at all, and each is
    // put in place by exchange, over a regular file only (for files that
    // are rebuilt from others).
    bool flushFirst = true;
    // The record of intent ("" = none: a single file, whose rename is
    // already all or nothing).
    std::string journal;
    // Further members of the set (not written this time) whose stale
    // temporary files are removed as well.
    std::vector<std::string> siblings;
    // Run once the set holds its directory's turn and its stopped save is
    // finished, before anything is written (rule C13): false refuses the
    // commit with `error`, nothing written. A save that must not write over
    // a set changed since it was read checks here, where no other commit
    // can come between the check and the renames.
    std::function<bool(std::string& error)> beforeWriting;
    const std::vector<std::pair<std::string, std::string>>& files() const { return files_; }

private:
    std::vector<std::pair<std::string, std::string>> files_;
};

// The journal of a set whose main file is `mainFile`: "." + its name +
// ".journal" in the same directory (a hidden file, never listed as data).
std::string journalPathFor(std::string_view mainFile);

// Before a set is read: a journal left by a stopped commit (found whatever
// its case) is carried out to its end, or undone, and the stale temporary
// files of the members (the program's own ".NAME.tmpNNN" and
// ".NAME.tmpNNN.old" files) are removed. Does nothing, and touches nothing,
// when there is neither. False with a one-line reason when a journal was
// found but could not be carried out (the set may then be mixed and must
// not be read), or was not carried out because it is damaged or of an
// unknown kind: then nothing at all is renamed or removed.
bool finishStoppedSave(std::string_view journal, const std::vector<std::string>& members, std::string& error);

// Held while the members of a set are read: a commit in the same directory
// waits for it to end, and it waits for a commit under way, so a reader
// never sees a set half renamed. (A shared flock on the directory: nothing
// is created; where the file system has no such locks it does nothing.)
class SetReadTurn {
public:
    explicit SetReadTurn(std::string_view directory);
    ~SetReadTurn();
    SetReadTurn(const SetReadTurn&) = delete;
    SetReadTurn& operator=(const SetReadTurn&) = delete;

private:
    int fd_ = -1;
};

// finishStoppedSave for every journal of a directory (before it is listed).
void finishStoppedSavesIn(std::string_view directory);

}  // namespace tavik
