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
    bool quiet = false;    // --quiet: a batch run says only what it wrote, warnings and errors
};

// Splits a non-empty command tail (letters a-z upper-cased, leading blanks removed).
CommandLine parseCommandLine(std::string_view tail);

// The same from a name and a key given as separate arguments (Shift-JIS): the
// name is one name whatever blanks it holds.
CommandLine commandLineOf(std::string_view name, std::string_view key);

// What the arguments ask for. Every argument that begins with "-" (up to a
// "--", after which all are names) is an option, never a project name.
enum class CommandAction {
    Run,      // full screen, or a batch run of `commandLine`
    Help,     // -h, --help
    Version,  // --version
    Init,     // --init [DIR] [--paper SIZE]
    New,      // --new NAME [TEMPLATE]
    Usage     // bad arguments: `error`, the usage, status 2
};

struct Arguments {
    CommandAction action = CommandAction::Run;
    CommandLine commandLine;     // Run: the project and key (fileName empty: full screen)
    bool batch = false;          // Run: a project was named
    std::string directory;       // Init: DIR ("" for the default); New: unused
    std::string paper;           // Init: --paper SIZE ("" when not given)
    std::string newName;         // New: NAME as given (Shift-JIS)
    std::string newTemplate;     // New: TEMPLATE ("" for the default)
    std::string error;           // Usage: one line, "tavik: ..."
};

// The plot keys a batch run accepts: F Y J D H P V W, none, and S and N
// (which the command line turns into none).
bool isBatchPlotKey(std::string_view upperCasedKey);

// Reads argv (system encoding, turned into Shift-JIS). Fails (Usage) on an
// unknown option, a missing value, an argument Shift-JIS cannot hold, extra
// arguments, or a plot key that is not one of isBatchPlotKey.
Arguments parseArguments(int argc, char** argv);

// The usage lines of tavik (ending in a line end).
const char* tavikUsage();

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
bool applyCommandLine(ShellState& shell, std::string& dataDirectory, const CommandLine& commandLine,
                      std::string& message);

}  // namespace tavik
