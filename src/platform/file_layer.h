// The file layer's own helpers, shared by its parts (names, whole-file
// writes, the set commit, private directories, the test hooks). Not for
// callers outside src/platform.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <string_view>

namespace tavik::file_layer {

// Paths are Shift-JIS inside the program; the file system speaks UTF-8.
// Plain ASCII (every DOS-era 8.3 name) is the same in both.
std::string osPath(std::string_view sjisPath);
// A name from the file system as the program sees it.
std::string programName(std::string_view osName);

// True when the exact spelling exists (anything, even a dangling link).
bool existsExact(const std::string& p);

// "<path><what>: <the system's reason>", in Japanese like every screen of
// the program, the reason in the locale's language (Japanese under ja_JP).
std::string reason(const char8_t* what, const std::string& path, int err);

// The test hooks: a counted operation that is the one set to fail, and one
// file-system call of a save (where a test may stop the process).
bool faultHit(int& counter, int failAt);
void step();
// The fuzzing hook's file of that exact path, or nullptr.
std::string* inMemory(std::string_view path);
bool memoryInUse();

// The test hook's record of the disk (planPowerLoss): a new file made, a
// file's bytes flushed, a directory's names flushed.
void fileCreated(const std::string& path);
void fileFlushed(const std::string& path);
void directoryFlushed(const std::string& dir);
// fsync of a file open as `fd` (named `path`), and of a directory; counted
// and reported to the record. False with errno on failure.
bool flushFile(int fd, const std::string& path);
bool flushDirectory(const std::string& dir);

// A fresh name beside `path` for a temporary file (".NAME.tmpNNN").
std::string tempNameFor(const std::string& path);
// True when `entry` is a temporary file the program made for `member` (a
// name without directory): "." + member + ".tmp" + digits, and that with
// ".old" after it.
bool isTemporaryOf(std::string_view entry, std::string_view member);

// Writes all of `contents` to a new file, with `flush` flushed to the disk
// before it is closed; false + reason on failure, which names `shownAs` (the
// user's file a temporary stands for), else `path`.
bool writeNewFile(const std::string& path, std::string_view contents, bool flush, std::string& error,
                  const std::string& shownAs = {});
// Renames `from` over `to` (counted by the test hook).
bool renameInto(const std::string& from, const std::string& to, std::string& error);
// Puts `from` in the place of `to` by exchanging the two (see whole_file.cpp).
bool exchangeInto(const std::string& from, const std::string& to, std::string& error, const std::string& keepOldAs = {});

// The age rule of the program's own temporaries: last changed more than
// `seconds` before `now`.
inline bool leftBehind(const struct stat& st, std::time_t now, int seconds) { return now - st.st_mtime > seconds; }

}  // namespace tavik::file_layer
