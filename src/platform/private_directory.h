// The program's own scratch directories beside a file.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

// A new directory of this process's own beside `path` (".NAME.XXXXXX"),
// with its trailing "/"; removePrivateDirectory removes it and its files.
bool makePrivateDirectory(std::string_view path, std::string& directory, std::string& error);
void removePrivateDirectory(std::string_view directory);
// Removes the private directories of `path` (".NAME.XXXXXX", as
// makePrivateDirectory names them) that a run killed before it removed its
// own left behind: only directories whose own time and every file's in them
// are older than `seconds`, by the same rule as removeStaleTemporaries.
void removeStalePrivateDirectories(std::string_view path, int seconds);

}  // namespace tavik
