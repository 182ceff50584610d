// Names and paths as the DOS-era program spells them, on a Linux file
// system: "\" beside "/", names looked up ignoring the case of their ASCII
// letters, Shift-JIS inside the program and UTF-8 at the system calls.
#pragma once

#include <string>
#include <string_view>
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

// True when `a` and `b` are the same name ignoring the case of their ASCII
// letters, compared one Shift-JIS character at a time: the second byte of a
// double-byte character is never taken for a letter, so "ア" (83 41) and
// "ヂ" (83 61) are two names, and "表" (95 5C) holds no separator.
bool sameNameNoCase(std::string_view a, std::string_view b);

// `name` without its last `suffix` (".td") in any case of its ASCII letters,
// when something stands before it; otherwise `name` as it is.
std::string withoutSuffixNoCase(std::string_view name, std::string_view suffix);

// Names of the entries of a directory ("" = current directory), unsorted.
std::vector<std::string> listDirectory(std::string_view directory);

// Removes a file (found case-insensitively). Returns false when it did not
// exist or could not be removed.
bool removeFileNoCase(std::string_view path);


}  // namespace tavik
