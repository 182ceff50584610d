#include "shell/command_line.h"

#include <vector>

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"
#include "shell/shell_state.h"

namespace tavik {
namespace {

std::string trimBlanks(std::string_view s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

std::string trimLeadingBlanks(std::string_view s) {
    std::size_t a = s.find_first_not_of(' ');
    return a == std::string_view::npos ? "" : std::string(s.substr(a));
}

}  // namespace

std::string commandTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    // The arguments come in the locale's encoding; the program works in Shift-JIS.
    return localeUsesShiftJis() ? tail : utf8ToSjis(tail).text;
}

namespace {

// The name and option as the command line leaves them: "S" and "N" are no
// option, a ".TD" at the end of the name is cut, blanks around it go.
CommandLine normalised(std::string fileName, std::string option) {
    CommandLine cl;
    cl.fileName = std::move(fileName);
    cl.option = std::move(option);
    if (cl.option == "S" || cl.option == "N") cl.option.clear();
    // Only an extension at the end is removed: "ABC.TD" is ABC, while a name
    // that merely contains ".TD" elsewhere ("A.TDX") is kept whole.
    if (cl.fileName.size() >= 3 && cl.fileName.compare(cl.fileName.size() - 3, 3, ".TD") == 0)
        cl.fileName.erase(cl.fileName.size() - 3);
    cl.fileName = trimBlanks(cl.fileName);
    return cl;
}

bool isOption(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

}  // namespace

CommandLine parseCommandLine(std::string_view rawTail) {
    std::string tail = sjisToUpper(trimLeadingBlanks(rawTail));
    std::size_t blank = tail.find(' ');
    if (blank == std::string::npos) return normalised(tail, "");
    return normalised(tail.substr(0, blank), trimLeadingBlanks(std::string_view(tail).substr(blank + 1)));
}

CommandLine commandLineOf(std::string_view name, std::string_view key) {
    return normalised(sjisToUpper(trimLeadingBlanks(name)), trimBlanks(sjisToUpper(key)));
}

bool isBatchPlotKey(std::string_view k) {
    static const char* const kKeys[] = {"", "F", "Y", "J", "D", "H", "P", "V", "W", "S", "N"};
    for (const char* known : kKeys)
        if (k == known) return true;
    return false;
}

const char* tavikUsage() {
    return "usage: tavik [--quiet] [NAME[.td] [KEY]]\n"
           "       tavik --new NAME [TEMPLATE]\n"
           "       tavik --init [DIR] [--paper A0|A1|A2|A3|A4]\n"
           "       tavik -h | --help | --version\n";
}

Arguments parseArguments(int argc, char** argv) {
    Arguments a;
    std::vector<std::string> names;  // the arguments that are not options
    bool optionsEnded = false;
    bool init = false, makeNew = false, help = false, version = false;
    bool paperGiven = false;
    auto bad = [&](std::string line) {
        a.action = CommandAction::Usage;
        a.error = "tavik: " + std::move(line);
        return a;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !isOption(arg)) {
            std::string text;
            if (!systemTextToInternal(arg, text))
                return bad("the argument has characters Shift-JIS cannot hold: " + arg);
            names.push_back(text);
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--quiet" || arg == "-q") {
            a.commandLine.quiet = true;
        } else if (arg == "--init") {
            init = true;
        } else if (arg == "--new") {
            makeNew = true;
        } else if (arg == "--paper" || arg.rfind("--paper=", 0) == 0) {
            if (arg == "--paper") {
                if (i + 1 >= argc) return bad("--paper needs a paper size (A0, A1, A2, A3 or A4)");
                a.paper = argv[++i];
            } else {
                a.paper = arg.substr(8);
            }
            paperGiven = true;
        } else {
            return bad("unknown option " + arg);
        }
    }
    if (help) {
        a.action = CommandAction::Help;
        return a;
    }
    if (version) {
        a.action = CommandAction::Version;
        return a;
    }
    if (init && makeNew) return bad("--init and --new cannot be given together");
    if (paperGiven && !init) return bad("--paper goes with --init");
    if (init) {
        if (names.size() > 1) return bad("--init takes one directory at most");
        a.action = CommandAction::Init;
        if (!names.empty()) a.directory = names[0];
        return a;
    }
    if (makeNew) {
        if (names.empty()) return bad("--new needs the name of the new project");
        if (names.size() > 2) return bad("--new takes a name and a template at most");
        a.action = CommandAction::New;
        a.newName = names[0];
        if (names.size() == 2) a.newTemplate = names[1];
        return a;
    }
    if (names.empty()) return a;  // full screen
    std::string key;
    for (std::size_t i = 1; i < names.size(); ++i) key += (i > 1 ? " " : "") + names[i];
    const std::string upperKey = trimBlanks(sjisToUpper(key));
    if (!isBatchPlotKey(upperKey))
        return bad("unknown plot key " + (localeUsesShiftJis() ? upperKey : toUtf8(upperKey)) +
                   " (the keys are F, Y, J, D, H, P, V, or none)");
    const bool quiet = a.commandLine.quiet;
    a.commandLine = commandLineOf(names[0], key);
    a.commandLine.quiet = quiet;
    a.batch = true;
    return a;
}

namespace {

bool applyParsed(ShellState& shell, const CommandLine& cl, std::string& message) {
    if (cl.fileName.empty() || !fileExistsNoCase(cl.fileName + ".td")) {
        message = "   " + cl.fileName + sjis(u8" が見つかりません。 ");
        return false;
    }
    shell.commandLineFile = cl.fileName;
    shell.commandLineOption = cl.option;
    shell.directStart = true;
    return true;
}

}  // namespace

bool applyCommandLine(ShellState& shell, std::string_view tail, std::string& message) {
    return applyParsed(shell, parseCommandLine(tail), message);
}

bool applyCommandLine(ShellState& shell, std::string& dataDirectory, std::string_view tail, std::string& message) {
    return applyCommandLine(shell, dataDirectory, parseCommandLine(tail), message);
}

bool applyCommandLine(ShellState& shell, std::string& dataDirectory, const CommandLine& commandLine,
                      std::string& message) {
    if (!applyParsed(shell, commandLine, message)) return false;
    // A name given with a directory ("data/abc") is read from that
    // directory: it becomes the data directory, as spelled on disk, and the
    // file name is the base name alone.
    dataDirectory.clear();
    std::string dir = directoryPart(shell.commandLineFile);
    if (!dir.empty()) {
        std::string onDisk = dir == "/" ? dir : findPathNoCase(dir.substr(0, dir.size() - 1));
        dataDirectory = onDisk.empty() ? dir : (onDisk.back() == '/' ? onDisk : onDisk + "/");
        shell.commandLineFile = namePart(shell.commandLineFile);
    }
    return true;
}

}  // namespace tavik
