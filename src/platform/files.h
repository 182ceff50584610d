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
class AtomicFileSet {
public:
    void add(std::string path, std::string contents);
    bool commit(std::string& error);
    // False: the new files are not flushed to the disk before the old ones
    // are replaced (for files that are rebuilt from others).
    bool flushFirst = true;
    const std::vector<std::pair<std::string, std::string>>& files() const { return files_; }

private:
    std::vector<std::pair<std::string, std::string>> files_;
};

// Removes a file (found case-insensitively). Returns false when it did not
// exist or could not be removed.
bool removeFileNoCase(std::string_view path);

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
};
FileFaults& fileFaults();
void resetFileFaults();
// Counts one write of a file the program streams itself (the plot file) as a
// write of the hook; true when it is the one set to fail.
bool writeFaultHit();

}  // namespace tavik
