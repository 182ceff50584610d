// A real xterm of 80 x 24 on a virtual X display (Xvfb) of a test's own, the
// keys typed through the X server (xdotool). What xterm was sent is followed
// through its log (-l), which only tells when a screen has arrived; the
// window's pixels (ImageMagick's import) tell what it shows.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "support/file_bytes.h"
#include "support/scratch_dir.h"
#include "support/shell_command.h"

namespace tavik::test {

inline bool commandInstalled(const char* command) {
    return run(std::string("command -v ") + command + " >/dev/null 2>&1").status == 0;
}

// Which of Xvfb, xterm, xdotool and import is missing; empty when none is.
inline std::string missingXtermTool() {
    for (const char* tool : {"Xvfb", "xterm", "xdotool", "import"})
        if (!commandInstalled(tool)) return tool;
    return "";
}

struct XtermSession {
    ScratchDir scratch;
    std::filesystem::path root = scratch.root, log = root / "xterm.log";
    std::string display;
    int xvfbPid = 0, xtermPid = 0;
    std::string window;
    std::string why;  // why startXterm failed

    explicit XtermSession(const std::string& name = "xterm") : scratch(name) {}
    ~XtermSession() {
        if (xtermPid > 0) ::kill(xtermPid, SIGTERM);
        if (xvfbPid > 0) ::kill(xvfbPid, SIGTERM);
    }
    XtermSession(const XtermSession&) = delete;
    XtermSession& operator=(const XtermSession&) = delete;

    std::string x(const std::string& command) const { return "DISPLAY=" + display + " " + command; }

    // Xvfb on a display number of its own choice.
    bool startDisplay() {
        const std::filesystem::path number = root / "display";
        CommandResult r = run("Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>" + shellQuoted(number) +
                              " >/dev/null 2>&1 & echo $!");
        xvfbPid = std::atoi(r.out.c_str());
        // Given a minute: a machine running the sanitizer suite in parallel
        // can be slow to start an X server and its first client.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string n = readFile(number);
            if (!n.empty() && n.back() == '\n') {
                display = ":" + n.substr(0, n.size() - 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // xterm at its default size, 80 x 24, running `shellCommand`.
    // False with `why` (xterm's own words when it ended) when no window came.
    bool startXterm(const std::string& shellCommand) {
        CommandResult r = run(x("LANG=C.UTF-8 xterm -geometry 80x24 -l -lf " + shellQuoted(log) + " -e sh -c " +
                                shellQuoted(shellCommand) + " >/dev/null 2>" + shellQuoted(root / "xterm.err") +
                                " & echo $!"));
        xtermPid = std::atoi(r.out.c_str());
        // The window once it is mapped: keys go to the window that has the focus.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window.empty() && std::chrono::steady_clock::now() < deadline) {
            CommandResult w =
                run(x("xdotool search --onlyvisible --pid " + std::to_string(xtermPid) + " 2>/dev/null | head -1"));
            if (!w.out.empty()) window = w.out.substr(0, w.out.find('\n'));
            else if (::kill(xtermPid, 0) != 0) break;  // xterm has ended
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (window.empty()) {
            why = ::kill(xtermPid, 0) != 0 ? "xterm ended: " + readFile(root / "xterm.err")
                                           : "no window of xterm within a minute";
            return false;
        }
        run(x("xdotool windowfocus --sync " + window + " 2>/dev/null"));
        return true;
    }
    std::size_t logSize() const {
        std::error_code ec;
        auto n = std::filesystem::file_size(log, ec);
        return ec ? 0 : static_cast<std::size_t>(n);
    }
    // Waits until xterm has been sent `text` after the first `from` bytes.
    bool waitForSent(const std::string& text, std::size_t from) const {
        for (int k = 0; k < 400; ++k) {
            std::string all = readFile(log);
            if (all.size() > from && all.find(text, from) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // xdotool's key names (Return, Escape, F10, ctrl+g ...), blank-separated.
    void key(const std::string& keys) const { run(x("xdotool key --delay 50 " + keys)); }
    void type(const std::string& text) const { run(x("xdotool type --delay 50 " + shellQuoted(text))); }
    // The window's pixels as raw RGB.
    std::string pixels() const { return run(x("import -window " + window + " rgb:- 2>/dev/null")).out; }
    // The pixels once they stop changing.
    std::string settledPixels() const {
        std::string last = pixels();
        for (int k = 0; k < 40; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::string now = pixels();
            if (now == last) return now;
            last = now;
        }
        return last;
    }
};

}  // namespace tavik::test
