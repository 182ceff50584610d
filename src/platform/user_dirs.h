// Where the running program is installed and where a user's own settings
// live, and a file created only when it does not exist yet.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

// The directory of the running executable (from /proc/self/exe, symbolic
// links resolved), as the system names it (UTF-8); "" when unknown.
std::string executableDirectory();

// The user's configuration directory: XDG_CONFIG_HOME when it is an absolute
// path, otherwise HOME (or the password entry's home) + "/.config". As the
// system names it; "" when there is no home at all.
std::string userConfigDirectory();

// The user's state directory: XDG_STATE_HOME when it is an absolute path,
// otherwise HOME (or the password entry's home) + "/.local/state". As the
// system names it; "" when there is no home at all.
std::string userStateDirectory();

// The files of a home directory, as installed in share/tavik/home.
inline constexpr const char* kHomeFiles[] = {"waku.mem", "work.mem", "sorvak.ini"};

// The installed defaults: share/tavik/home beside the executable's bin/
// directory (../share/tavik/home), when it holds all of kHomeFiles. A
// Shift-JIS path without a trailing separator; "" when the program is not
// installed (run from its build tree), and then there is no per-user home,
// no first-run creation and no hint: the program behaves as it always did.
std::string installedDefaultsDirectory();
std::string installedDefaultsDirectory(std::string_view executableDirectory);

// The folder of the help pages, found as the home defaults are: share/tavik/help
// beside the executable's bin/ (the build tree has the same layout under its
// top folder). Shift-JIS path without a trailing separator; "" when missing.
std::string installedHelpDirectory();
std::string installedHelpDirectory(std::string_view executableDirectory);

// The user's cache directory for the program, $XDG_CACHE_HOME/tavik when
// XDG_CACHE_HOME is an absolute path, otherwise ~/.cache/tavik; Shift-JIS,
// with a trailing "/"; "" when the user has no home or its name has
// characters Shift-JIS cannot hold. Not created here.
std::string userCacheDirectory();

// The path made absolute against the current directory (Shift-JIS in and
// out, native separators); the path as it is when the current directory
// cannot be named.
std::string absolutePath(std::string_view path);

// True when files can be made in the directory ("" = the current one):
// false for a folder that is read-only to this user or on a read-only file
// system, and for one that does not exist.
bool directoryWritable(std::string_view directory);

// The login name of the user owning the file (a Shift-JIS path) when that is
// not the user the program runs as: a file another user of a shared folder
// left. "" when it is this user's, or when the owner cannot be told.
std::string otherUsersFile(std::string_view path);

// The per-user home directory, $XDG_CONFIG_HOME/tavik (~/.config/tavik by
// default), Shift-JIS, without a trailing separator; "" when the user has no
// home or its name has characters Shift-JIS cannot hold.
std::string perUserHomeDirectory();

// The per-user home for the end of the home search: perUserHomeDirectory()
// for an installed program, "" otherwise.
std::string installedPerUserHome();

// A text from the system (an argument, an environment value) in the
// program's Shift-JIS; false when it has characters Shift-JIS cannot hold.
bool systemTextToInternal(std::string_view text, std::string& out);

// Creates the file `path` (a Shift-JIS path like every path of the program)
// holding `contents`, only when no file of that name exists (in any case):
// the contents go to a temporary file beside it, which is then linked to the
// name, so an existing file is never replaced, not even by a second copy of
// the program doing the same at the same moment. Returns false with a
// one-line reason when it could not write; `existed` tells a file that was
// already there (then nothing is written and the result is true).
bool createFileIfMissing(std::string_view path, std::string_view contents, bool& existed, std::string& error);

// Creates the directory and its parents (Shift-JIS path); true when it exists
// afterwards, otherwise false with a one-line reason.
bool createDirectories(std::string_view path, std::string& error);

}  // namespace tavik
