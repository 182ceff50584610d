// End to end in a real xterm of 80 x 24 on a virtual X display (Xvfb), the
// keys typed through the X server (xdotool): SAMPLE opened, the station grid
// reached, a cell half typed, the help key pressed and the page left with
// Esc. The window's pixels after Esc are those before the help key, and the
// typing goes on in the same cell. What xterm was sent is followed through
// its log (-l), which only tells when a screen has arrived.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

using namespace tavik::e2e;

namespace {

bool installed(const char* command) { return run(std::string("command -v ") + command + " >/dev/null 2>&1").status == 0; }

struct XtermSession {
    Scratch scratch{"xterm-help"};
    fs::path root = scratch.root, home = root / "home", data = root / "data", log = root / "xterm.log";
    std::string display;
    int xvfbPid = 0, xtermPid = 0;
    std::string window;

    ~XtermSession() {
        if (xtermPid > 0) ::kill(xtermPid, SIGTERM);
        if (xvfbPid > 0) ::kill(xvfbPid, SIGTERM);
    }
    std::string x(const std::string& command) const { return "DISPLAY=" + display + " " + command; }

    // Xvfb on a display number of its own choice.
    bool startDisplay() {
        const fs::path number = root / "display";
        CommandResult r = run("Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>" + shellQuoted(number) +
                              " >/dev/null 2>&1 & echo $!");
        xvfbPid = std::atoi(r.out.c_str());
        for (int k = 0; k < 200; ++k) {
            std::string n = readFile(number);
            if (!n.empty() && n.back() == '\n') {
                display = ":" + n.substr(0, n.size() - 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    bool startXterm(const std::string& shellCommand) {
        CommandResult r = run(x("LANG=C.UTF-8 xterm -geometry 80x24 -l -lf " + shellQuoted(log) + " -e sh -c " +
                                shellQuoted(shellCommand) + " >/dev/null 2>&1 & echo $!"));
        xtermPid = std::atoi(r.out.c_str());
        // The window once it is mapped: keys go to the window that has the focus.
        for (int k = 0; k < 200 && window.empty(); ++k) {
            CommandResult w =
                run(x("xdotool search --onlyvisible --pid " + std::to_string(xtermPid) + " 2>/dev/null | head -1"));
            if (!w.out.empty()) window = w.out.substr(0, w.out.find('\n'));
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (window.empty()) return false;
        run(x("xdotool windowfocus --sync " + window + " 2>/dev/null"));
        return true;
    }
    std::size_t logSize() const {
        std::error_code ec;
        auto n = fs::file_size(log, ec);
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

}  // namespace

TEST(XtermEndToEnd, TheGridsHelpPageOpensAndClosesWithTheScreenIntact) {
    for (const char* tool : {"Xvfb", "xterm", "xdotool", "import"})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed (make deps installs it)";
    XtermSession s;
    fs::create_directories(s.home);
    fs::create_directories(s.data);
    writeFile(s.home / "waku.mem", " 0            0             16000         10000\r\n");
    std::string work = s.data.string() + "/\r\ntemp_fil.tmp\r\nnul\r\n";
    for (int pen = 1; pen <= 9; ++pen) work += "pen " + std::to_string(pen) + " " + std::to_string(pen) + "\r\n";
    writeFile(s.home / "work.mem", work);
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, s.data / f);
    const fs::path binary = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";

    ASSERT_TRUE(s.startDisplay());
    ASSERT_TRUE(s.startXterm("cd " + shellQuoted(s.root) + " && TAVIK=" + shellQuoted(s.home) + " " +
                             shellQuoted(binary) + "; echo $? > rc; sleep 30"));
    ASSERT_TRUE(s.waitForSent("FULL PASS", 0)) << readFile(s.log);  // started at 80 x 24, not refused

    // Each key once the screen before it has been drawn in full.
    auto step = [&](const std::string& key, const std::string& sent) {
        s.settledPixels();
        std::size_t from = s.logSize();
        s.key(key);
        return s.waitForSent(sent, from);
    };
    ASSERT_TRUE(step("Return", "PLOTTING"));
    ASSERT_TRUE(step("Return", "SAMPLE"));  // the load dialog's list
    ASSERT_TRUE(step("Return", " ? "));  // the question after the name
    ASSERT_TRUE(step("y", "100.000"));
    ASSERT_TRUE(step("F10", "-25"));  // the counts screen's pen/count row
    ASSERT_TRUE(step("F10", "KAN"));  // the station grid
    s.settledPixels();
    std::size_t at = s.logSize();
    s.key("Right");
    s.type("12");
    ASSERT_TRUE(s.waitForSent("2", at));  // only what changed is sent: the 2
    const std::string before = s.settledPixels();
    ASSERT_FALSE(before.empty());

    at = s.logSize();
    s.key("ctrl+g");
    ASSERT_TRUE(s.waitForSent("INR", at));  // the page of a text item names the structure codes
    ASSERT_TRUE(s.waitForSent("Esc / Ctrl-G", at));
    EXPECT_NE(s.settledPixels(), before);

    s.key("Escape");
    std::string after;
    for (int k = 0; k < 50 && after != before; ++k) after = s.settledPixels();
    EXPECT_TRUE(after == before) << "the grid is not as it was before the help page";

    // The half-typed cell goes on: 123 stored, shown in the cell.
    at = s.logSize();
    s.type("3");
    s.key("Return");
    ASSERT_TRUE(s.waitForSent("3", at));
    at = s.logSize();
    s.key("Left");
    ASSERT_TRUE(s.waitForSent("123", at)) << readFile(s.log).substr(at);
}
