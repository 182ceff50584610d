#include "hpgl/page_printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "console/format_patterns.h"
#include "platform/process.h"
#include "platform/sjis.h"

extern char** environ;

namespace tavik {
namespace {

// Runs argv[0] from PATH with the C locale (so that lpstat's answer is not
// translated), standard input and error on /dev/null, and returns what it
// wrote on standard output; false when it could not run or did not exit 0.
bool captureOutput(const std::vector<std::string>& argv, std::string& output) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v = *e;
        if (v.starts_with("LC_ALL=") || v.starts_with("LANG=") || v.starts_with("LANGUAGE=") ||
            v.starts_with("LC_MESSAGES="))
            continue;
        env.emplace_back(v);
    }
    env.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    char buffer[4096];
    while (true) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            // lpstat says one line; more than that is not its answer.
            if (output.size() < (1u << 16)) output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string defaultDestinationIn(std::string_view out) {
    constexpr std::string_view kPrefix = "system default destination:";
    std::size_t at = out.find(kPrefix);
    if (at == std::string_view::npos || (at > 0 && out[at - 1] != '\n')) return "";
    std::string_view rest = out.substr(at + kPrefix.size());
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    std::size_t a = rest.find_first_not_of(" \t");
    if (a == std::string_view::npos) return "";
    std::size_t b = rest.find_last_not_of(" \t");
    std::string name(rest.substr(a, b - a + 1));
    // A destination name has no blanks or slashes; anything else is not one.
    if (name.find_first_of(" \t/") != std::string::npos) return "";
    return name;
}

std::string defaultPrinter() {
    std::string out;
    if (!captureOutput({"lpstat", "-d"}, out)) return "";
    return defaultDestinationIn(out);
}

bool sendToPrinter(const std::string& printer, const std::string& title, const std::string& file, std::string& error) {
    ProcessResult r = runProcess({"lp", "-d", printer, "-t", title, file});
    if (r.succeeded) return true;
    error = r.message;
    if (r.started && r.exitStatus > 0) error += " (exit status" + generalNumber(static_cast<double>(r.exitStatus)) + ")";
    return false;
}

}  // namespace tavik
