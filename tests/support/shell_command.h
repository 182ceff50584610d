// Shell commands run from the tests, with their output.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <utility>

namespace tavik::test {

// The locale every command of the tests runs in unless it names its own: the
// suite must not depend on the locale of the machine or of whoever runs it.
inline const char* kTestLocale = "C.UTF-8";

// What a shell command wrote to its standard output, and its exit status
// (-1 when it could not be started or did not exit normally). Its standard
// error goes wherever the command sends it ("2>&1" in the command keeps it).
struct CommandResult {
    std::string out;
    int status = -1;
};

// Runs `command` with /bin/sh in the locale kTestLocale (LC_ALL, LANG; no
// LANGUAGE); a command that wants another one says so itself
// ("LC_ALL=ja_JP.SJIS tavik ...").
inline CommandResult run(const std::string& command) {
    CommandResult r;
    const std::string inLocale = std::string("LC_ALL=") + kTestLocale + " LANG=" + kTestLocale +
                                 "; export LC_ALL LANG; unset LANGUAGE; " + command;
    FILE* p = ::popen(inLocale.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The same, the output into `output` (replacing what it held); returns the
// exit status.
inline int run(const std::string& command, std::string& output) {
    CommandResult r = run(command);
    output = std::move(r.out);
    return r.status;
}

// `s` as one word for the shell, whatever it holds.
inline std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
inline std::string shellQuoted(const char* s) { return shellQuoted(std::string(s)); }
inline std::string shellQuoted(const std::filesystem::path& p) { return shellQuoted(p.string()); }

// The first python3 along PATH that can import `module` (python3-ezdxf puts
// ezdxf into the system's python3 only, while PATH may first name another
// one, a pyenv's say), shell-quoted; "python3" when none can, so the command
// fails with python's own message.
inline std::string python3With(const std::string& module) {
    CommandResult r = run("IFS=:; for d in $PATH; do [ -x \"${d:-.}/python3\" ] && \"${d:-.}/python3\" -c " +
                          shellQuoted("import " + module) + " 2>/dev/null && { echo \"${d:-.}/python3\"; break; }; done");
    std::string found = r.out.substr(0, r.out.find('\n'));
    return found.empty() ? std::string("python3") : shellQuoted(found);
}

// Whether `line` stands in `text` as a whole line, wherever it stands.
inline bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace tavik::test
