#include "common/command_args.h"

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace tavik {

bool argumentToInternal(const char* arg, std::string& out) {
    if (localeUsesShiftJis()) {
        out = arg;
        return true;
    }
    TextConversion t = utf8ToSjis(arg);
    out = t.text;
    return t.ok;
}

std::string shownOnTerminal(const std::string& sjisText) {
    return localeUsesShiftJis() ? sjisText : toUtf8(sjisText);
}

namespace {

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string findPlotFile(const std::string& path) {
    std::string input = fileExistsNoCase(path) ? findPathNoCase(path) : std::string();
    if (input.empty() && !endsWithNoCase(path, ".hpl") && fileExistsNoCase(path + ".hpl"))
        input = findPathNoCase(path + ".hpl");
    return input;
}

std::string withExtension(std::string_view path, std::string_view extension) {
    std::string dir = directoryPart(path);
    std::string name = namePart(path);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return dir + name + std::string(extension);
}

int optionValue(int argc, char** argv, int& i, std::string_view option, std::string& out) {
    std::string_view a = argv[i];
    if (a == option) {
        if (i + 1 >= argc) return -1;
        out = argv[++i];
        return 1;
    }
    if (a.size() > option.size() && a.substr(0, option.size()) == option && a[option.size()] == '=') {
        out = std::string(a.substr(option.size() + 1));
        return 1;
    }
    return 0;
}

int badArgumentsExit(const char* program, void (*printUsage)(std::FILE*), const char* what, const char* arg) {
    std::fprintf(stderr, "%s: %s%s\n", program, what, arg);
    printUsage(stderr);
    return 2;
}

int failureExit(const char* program, const std::string& sjisLine) {
    std::fprintf(stderr, "%s: %s\n", program, shownOnTerminal(sjisLine).c_str());
    return 1;
}

}  // namespace tavik
