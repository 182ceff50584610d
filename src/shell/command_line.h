// The command tail: a data file base name (".td" may be given) and an
// optional plotting-menu key after a blank.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

struct ShellState;

// The arguments joined by blanks, as DOS handed the program its command tail,
// in Shift-JIS.
std::string commandTail(int argc, char** argv);

struct CommandLine {
    std::string fileName;  // upper-cased, ".TD" removed, blanks trimmed
    std::string option;    // the rest, leading blanks removed; "S" and "N" become ""
};

// Splits a non-empty command tail (letters a-z upper-cased, leading blanks removed).
CommandLine parseCommandLine(std::string_view tail);

// Parses the tail and looks the file up as name + ".td" in the current
// directory (whatever its case). When it exists, fills commandLineFile,
// commandLineOption and sets directStart; otherwise returns false with the
// message line "   NAME が見つかりません。 " (Shift-JIS).
bool applyCommandLine(ShellState& shell, std::string_view tail, std::string& message);

// The same for the start of a batch run, which takes its files relative to
// the current directory: `dataDirectory` becomes empty, or the directory part
// of the name when one was given ("data/abc": data directory "data/", file
// ABC).
bool applyCommandLine(ShellState& shell, std::string& dataDirectory, std::string_view tail, std::string& message);

}  // namespace tavik
