#include "hpgl/page_printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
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

PaperSize paperFor(double widthMm, double heightMm) {
    struct Sheet {
        const char* name;  // as shown and in a PPD
        const char* pwg;
        int shortMm, longMm;
        const char* otherPpdName;
    };
    static const Sheet kSheets[] = {
        {"A0", "iso_a0", 841, 1189, nullptr},  {"A1", "iso_a1", 594, 841, nullptr},
        {"A2", "iso_a2", 420, 594, nullptr},   {"A3", "iso_a3", 297, 420, nullptr},
        {"A4", "iso_a4", 210, 297, nullptr},   {"B1", "jis_b1", 728, 1030, "JISB1"},
        {"B2", "jis_b2", 515, 728, "JISB2"},   {"B3", "jis_b3", 364, 515, "JISB3"},
        {"B4", "jis_b4", 257, 364, "JISB4"},
    };
    const double shortSide = std::min(widthMm, heightMm), longSide = std::max(widthMm, heightMm);
    PaperSize paper;
    for (const Sheet& s : kSheets) {
        if (std::fabs(shortSide - s.shortMm) <= 1 && std::fabs(longSide - s.longMm) <= 1) {
            const std::string size = std::to_string(s.shortMm) + "x" + std::to_string(s.longMm) + "mm";
            paper.media = std::string(s.pwg) + "_" + size;
            paper.shown = std::string(s.name) + " (" + std::to_string(s.shortMm) + " x " + std::to_string(s.longMm) + " mm)";
            paper.ppdNames = {s.name};
            if (s.otherPpdName) paper.ppdNames.emplace_back(s.otherPpdName);
            return paper;
        }
    }
    // A custom sheet as the page lies: CUPS turns it as the printer needs.
    const long w = std::max(1L, std::lround(widthMm)), h = std::max(1L, std::lround(heightMm));
    paper.media = "Custom." + std::to_string(w) + "x" + std::to_string(h) + "mm";
    paper.shown = std::to_string(w) + " x " + std::to_string(h) + " mm";
    paper.ppdNames = {"Custom.WIDTHxHEIGHT"};
    return paper;
}

bool paperListed(std::string_view out, const PaperSize& paper) {
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string_view::npos) end = out.size();
        std::string_view line = out.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with("PageSize/")) continue;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        std::string_view sizes = line.substr(colon + 1);
        for (std::size_t i = 0; i < sizes.size();) {
            std::size_t j = sizes.find(' ', i);
            if (j == std::string_view::npos) j = sizes.size();
            std::string_view name = sizes.substr(i, j - i);
            if (name.starts_with("*")) name.remove_prefix(1);
            for (const std::string& n : paper.ppdNames)
                if (!name.empty() && name == n) return true;
            i = j + 1;
        }
        return false;
    }
    return true;
}

bool printerStoppedIn(std::string_view out, std::string_view printer) {
    const std::string line = "printer " + std::string(printer) + " disabled";
    std::size_t at = out.find(line);
    return at != std::string_view::npos && (at == 0 || out[at - 1] == '\n');
}

bool sendToPrinter(const std::string& printer, const std::string& title, const std::string& file,
                   const PaperSize& paper, PrintNotes& notes, std::string& error) {
    std::string out;
    if (captureOutput({"lpoptions", "-p", printer, "-l"}, out)) notes.paperMissing = !paperListed(out, paper);
    out.clear();
    if (captureOutput({"lpstat", "-p", printer}, out)) notes.stopped = printerStoppedIn(out, printer);
    ProcessResult r = runProcess({"lp", "-d", printer, "-t", title, "-o", "media=" + paper.media, file});
    if (r.succeeded) return true;
    error = r.message;
    if (r.started && r.exitStatus > 0) error += " (exit status" + generalNumber(static_cast<double>(r.exitStatus)) + ")";
    return false;
}

}  // namespace tavik
