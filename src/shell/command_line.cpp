#include "shell/command_line.h"

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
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

CommandLine parseCommandLine(std::string_view rawTail) {
    std::string tail = sjisToUpper(trimLeadingBlanks(rawTail));
    CommandLine cl;
    std::size_t blank = tail.find(' ');
    if (blank == std::string::npos) {
        cl.fileName = tail;
    } else {
        cl.fileName = tail.substr(0, blank);
        cl.option = trimLeadingBlanks(std::string_view(tail).substr(blank + 1));
    }
    if (cl.option == "S" || cl.option == "N") cl.option.clear();
    // Only an extension at the end is removed: "ABC.TD" is ABC, while a name
    // that merely contains ".TD" elsewhere ("A.TDX") is kept whole.
    if (cl.fileName.size() >= 3 && cl.fileName.compare(cl.fileName.size() - 3, 3, ".TD") == 0)
        cl.fileName.erase(cl.fileName.size() - 3);
    cl.fileName = trimBlanks(cl.fileName);
    return cl;
}

bool applyCommandLine(ShellState& shell, std::string_view tail, std::string& message) {
    CommandLine cl = parseCommandLine(tail);
    if (cl.fileName.empty() || !fileExistsNoCase(cl.fileName + ".td")) {
        message = "   " + cl.fileName + sjis(u8" が見つかりません。 ");
        return false;
    }
    shell.commandLineFile = cl.fileName;
    shell.commandLineOption = cl.option;
    shell.directStart = true;
    return true;
}

bool applyCommandLine(ShellState& shell, std::string& dataDirectory, std::string_view tail, std::string& message) {
    if (!applyCommandLine(shell, tail, message)) return false;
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
