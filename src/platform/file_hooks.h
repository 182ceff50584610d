// The file layer's test and fuzzing hooks: real file operations made to
// fail at the n-th call, or the process stopped there, and files held in
// memory for the fuzz targets. Never set by the program itself.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavik {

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
    // Every file-system call of a set's commit or of finishing a stopped
    // one (create, write, close, sync, link, rename, remove) and every
    // whole-file read, counted; at call number stopAt the process raises
    // stopSignal there (a test child that is killed, or hung up, in the
    // middle of a save).
    int stopAt = 0;
    int stopSignal = 9;
    int calls = 0;
    // Every flush to the disk (fsync of a file or of a directory), counted.
    int flushes = 0;
};
FileFaults& fileFaults();
void resetFileFaults();
// A power loss at file call `atCall` (counted as stopAt counts them) for
// the files of `directory`: from now on the file layer keeps a record of
// what of that directory is on the disk. The files there now are taken as
// on it; a file's bytes reach it with the file's fsync, the directory's
// names (new, renamed, removed) with the directory's fsync. At the call the
// directory is put back to the record (each name the disk holds, with the
// bytes of its file's last fsync, empty where it never had one; everything
// else thrown away) and the process killed with SIGKILL. resetFileFaults
// ends the record.
void planPowerLoss(std::string_view directory, int atCall);

// Counts one write of a file the program streams itself (the plot file) as a
// write of the hook; true when it is the one set to fail.
bool writeFaultHit();

}  // namespace tavik
