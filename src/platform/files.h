// Files as the DOS-era program names them, on a Linux file system.
//
// - "\" is accepted as a directory separator beside "/".
// - A name is looked up case-insensitively in its directory when the exact
//   spelling is missing; an existing file is always rewritten under the
//   spelling found on disk, so no second copy appears.
// - Every file the program rewrites is written to a temporary file in the same
//   directory and renamed over the old one only when complete.
// - Paths are Shift-JIS like every text of the program; they are converted
//   to UTF-8 (the file system's encoding) only at the system calls, and
//   listed names are converted back.
// - Tests can make the n-th read, write or rename fail (a hook on the real
//   file operations, not a fake file system).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavik {

// The path with every "\" turned into "/".
std::string nativePath(std::string_view path);

// The path as the system calls take it (UTF-8), for code that opens files
// or hands paths to other programs itself.
std::string systemPath(std::string_view path);

// The directory part of a path including its last separator ("" for none).
std::string directoryPart(std::string_view path);
// The name after the last separator.
std::string namePart(std::string_view path);

// The spelling on disk of `path` (after nativePath): the exact name when it
// exists, otherwise the single entry of its directory that matches the name
// ignoring case (directories along the way are matched the same way).
// Empty when there is no such file or directory.
std::string findPathNoCase(std::string_view path);

// True when findPathNoCase finds a regular file.
bool fileExistsNoCase(std::string_view path);

// The path to write to: the existing spelling when the file exists in any
// case, otherwise the given path (native separators).
std::string pathForWriting(std::string_view path);

// Names of the entries of a directory ("" = current directory), unsorted.
std::vector<std::string> listDirectory(std::string_view directory);

// Reads a whole file. On failure returns false and a one-line reason.
bool readWholeFile(std::string_view path, std::string& contents, std::string& error);

// Writes `contents` to a temporary file beside `path` and renames it into
// place. On failure the old file is untouched, the temporary file removed and
// a one-line reason returned.
bool writeFileAtomically(std::string_view path, std::string_view contents, std::string& error);

// The same for a file the program rebuilds whenever it is needed (the preview
// image): replaced whole just the same, but without waiting for the disk.
bool replaceRebuiltFile(std::string_view path, std::string_view contents, std::string& error);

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
// it later (recoverFileSet) finishes the renames, or undoes them when the
// journal says the commit was being undone. The signals that end the
// program (SIGHUP, SIGTERM, SIGINT, SIGQUIT) are held off while the renames
// run and take effect right after. Commits and recoveries in one directory
// take turns (an flock on the directory), and each commit first finishes an
// earlier one that was stopped and removes the set's stale temporaries.
class AtomicFileSet {
public:
    void add(std::string path, std::string contents);
    bool commit(std::string& error);
    // False: the new files are not flushed to the disk before the old ones
    // are replaced (for files that are rebuilt from others).
    bool flushFirst = true;
    // The record of intent ("" = none: a single file, whose rename is
    // already all or nothing).
    std::string journal;
    // Further members of the set (not written this time) whose stale
    // temporary files are removed as well.
    std::vector<std::string> siblings;
    const std::vector<std::pair<std::string, std::string>>& files() const { return files_; }

private:
    std::vector<std::pair<std::string, std::string>> files_;
};

// A new, empty file beside `path` under a fresh temporary name (the kind a
// set's recovery removes), opened for writing: for a file written piece by
// piece and renamed into place when complete (moveIntoPlace). Returns the
// descriptor, or -1 with a reason.
int createTemporaryBeside(std::string_view path, std::string& temporary, std::string& error);

// Renames `from` over `to` (counted as a rename by the test hook).
bool moveIntoPlace(std::string_view from, std::string_view to, std::string& error);
// The same for a file the program rebuilds whenever it is needed (a plot
// file, the preview): not waiting for the disk (see exchangeInto). With
// `keepOldAs`, the old file is kept under that name (when no file has it)
// instead of being removed, for claimSpareBeside.
bool moveRebuiltIntoPlace(std::string_view from, std::string_view to, std::string& error,
                          std::string_view keepOldAs = {});

// Removes the program's own temporary files of `path` (".NAME.tmpNNN",
// ".NAME.tmpNNN.old") that are older than `seconds`: what a run that was
// killed while writing the file left behind (a run still writing one is
// never that old).
void removeStaleTemporaries(std::string_view path, int seconds);

// How old a temporary file (or private directory) of the program must be to
// count as left behind by a run that was killed: no running plot leaves one
// untouched that long.
constexpr int kStaleTemporarySeconds = 600;

// A file kept by moveRebuiltIntoPlace, taken over under a fresh temporary
// name beside `path` (a rename: of two processes only one gets it) and
// opened for writing over its old bytes. -1 when there is none.
int claimSpareBeside(std::string_view path, std::string_view spare, std::string& temporary);

// A new directory of this process's own beside `path` (".NAME.XXXXXX"),
// with its trailing "/"; removePrivateDirectory removes it and its files.
bool makePrivateDirectory(std::string_view path, std::string& directory, std::string& error);
void removePrivateDirectory(std::string_view directory);
// Removes the private directories of `path` (".NAME.XXXXXX", as
// makePrivateDirectory names them) that a run killed before it removed its
// own left behind: only directories whose own time and every file's in them
// are older than `seconds`, by the same rule as removeStaleTemporaries.
void removeStalePrivateDirectories(std::string_view path, int seconds);

// The journal of a set whose main file is `mainFile`: "." + its name +
// ".journal" in the same directory (a hidden file, never listed as data).
std::string journalPathFor(std::string_view mainFile);

// Before a set is read: a journal left by a stopped commit (found whatever
// its case) is carried out to its end, or undone, and the stale temporary
// files of the members (the program's own ".NAME.tmpNNN" and
// ".NAME.tmpNNN.old" files) are removed. Does nothing, and touches nothing,
// when there is neither. False with a reason when a journal was found but
// could not be carried out (the set may then be mixed and must not be read).
bool recoverFileSet(std::string_view journal, const std::vector<std::string>& members, std::string& error);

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

// recoverFileSet for every journal of a directory (before it is listed).
void recoverDirectory(std::string_view directory);

// Removes a file (found case-insensitively). Returns false when it did not
// exist or could not be removed.
bool removeFileNoCase(std::string_view path);

// A hook for fuzzing: files held in memory, by exact path (after
// nativePath). While installed, a path found in it is looked up, read and
// replaced (writeFileAtomically) there, with no file-system call; other
// paths go to the disk as always. nullptr removes it.
struct MemoryFiles {
    std::vector<std::pair<std::string, std::string>> files;  // path, contents
    std::string* find(std::string_view path);
};
void useMemoryFiles(MemoryFiles* files);

// The test hook. Counting starts at the last reset; a value n > 0 makes the
// n-th operation of that kind fail as an I/O error would.
struct FileFaults {
    int failReadAt = 0;
    int failWriteAt = 0;
    int failRenameAt = 0;
    int reads = 0;
    int writes = 0;
    int renames = 0;
    // The hard link that keeps an old file while a set is replaced (as on a
    // file system without hard links).
    int failLinkAt = 0;
    int links = 0;
    // Every file-system call of a set's commit or recovery (create, write,
    // close, sync, link, rename, remove) and every whole-file read, counted;
    // at call number stopAt the
    // process raises stopSignal there (a test child that is killed, or hung
    // up, in the middle of a save).
    int stopAt = 0;
    int stopSignal = 9;
    int calls = 0;
};
FileFaults& fileFaults();
void resetFileFaults();
// Counts one write of a file the program streams itself (the plot file) as a
// write of the hook; true when it is the one set to fail.
bool writeFaultHit();

}  // namespace tavik
