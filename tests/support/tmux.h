// A tmux server of a test's own (a real terminal for the real binary), and the
// set-up of the editor end-to-end runs on it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "support/file_bytes.h"
#include "support/scratch_dir.h"
#include "support/shell_command.h"

namespace tavik::test {

inline bool tmuxAvailable() { return run("command -v tmux >/dev/null 2>&1").status == 0; }

struct TmuxOptions {
    std::string name = "e2e";  // the socket is tavik-<name>-<pid>-<n>
    std::string session = "t";
    bool utf8 = false;                // LANG=C.UTF-8 and tmux -u
    bool quietStart = true;           // new-session's error messages are dropped
    bool quietCapture = false;        // capture-pane's error messages are dropped
    int waitTries = 100;              // waitFor looks this many times ...
    std::chrono::milliseconds waitStep{100};  // ... this far apart
    int rows = 25;                    // the window's size
};

// A tmux server of its own, one window of 80 x `rows` (25 unless told); the server is killed when
// the Tmux goes. The server, and so what runs in its window, has the locale
// of run() (kTestLocale).
struct Tmux {
    // One socket per session: a server being killed by the previous test
    // must never be the one the next test talks to.
    static inline int sessions = 0;
    TmuxOptions options;
    std::string socket;
    std::string tmux;

    explicit Tmux(TmuxOptions o = {})
        : options(std::move(o)),
          socket("tavik-" + options.name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions)),
          tmux(std::string(options.utf8 ? "LANG=C.UTF-8 tmux -u" : "tmux") + " -L " + socket + " -f /dev/null ") {}
    ~Tmux() { run(tmux + "kill-server 2>/dev/null"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts the window running `shellCommand`; whether tmux did.
    bool start(const std::string& shellCommand) {
        return run(tmux + "new-session -d -x 80 -y " + std::to_string(options.rows) + " -s " + options.session + " " + shellQuoted(shellCommand) +
                   (options.quietStart ? " 2>&1" : ""))
                   .status == 0;
    }
    // The window's text (with `escapes`, its colours as SGR sequences too).
    std::string screen(bool escapes = false) const {
        return run(tmux + "capture-pane -p " + (escapes ? "-e " : "") + "-t " + options.session +
                   (options.quietCapture ? " 2>/dev/null" : ""))
            .out;
    }
    void keys(const std::string& tmuxKeys) const { run(tmux + "send-keys -t " + options.session + " " + tmuxKeys); }
    // `text` typed as it stands (no key names).
    void type(const std::string& text) const {
        run(tmux + "send-keys -t " + options.session + " -l " + shellQuoted(text));
    }
    // The window made `columns` x `rows` while the program runs.
    bool resize(int columns, int rows) const {
        return run(tmux + "resize-window -t " + options.session + " -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows) + " 2>&1")
                   .status == 0;
    }

    // Waits until the screen shows `text` (the program answers each key in
    // its own time; this only synchronises, it measures nothing).
    bool waitFor(const std::string& text) const {
        for (int k = 0; k < options.waitTries; ++k) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(options.waitStep);
        }
        return false;
    }
    bool waitFor(std::u8string_view utf8) const { return waitFor(std::string(utf8.begin(), utf8.end())); }
};

// Waits, up to `seconds`, until the file holds a whole line (a shell creates
// it before it writes to it).
inline bool waitForLine(const std::filesystem::path& path, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::string text = readFile(path);
        if (!text.empty() && text.back() == '\n') return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

// The home of the editor end-to-end runs: `home` with waku.mem (a 16000 x
// 10000 frame) and work.mem naming `data` and pens 1..9; both made.
inline void makeEditorHome(const std::filesystem::path& home, const std::filesystem::path& data) {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(data);
    writeFile(home / "waku.mem", " 0            0             16000         10000\r\n");
    std::string work = data.string() + "/\r\ntemp_fil.tmp\r\nnul\r\n";
    for (int pen = 1; pen <= 9; ++pen) work += "pen " + std::to_string(pen) + " " + std::to_string(pen) + "\r\n";
    writeFile(home / "work.mem", work);
}

// SAMPLE's five files copied from the examples into `data`.
inline void copyExampleSample(const std::filesystem::path& data) {
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        std::filesystem::copy_file(std::filesystem::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, data / f);
}

// The full-screen program in tmux, as the editor end-to-end tests run it: a
// scratch directory of its own with home/ (waku.mem with a 16000 x 10000
// frame, work.mem naming data/ and pens 1..9) and data/; the program started
// in the scratch directory with TAVIK=home; its exit status written to rc.
// The screens are looked at every 25 ms for up to `waitSeconds`.
struct EditorSession {
    ScratchDir scratch;
    std::filesystem::path root = scratch.root, home = root / "home", data = root / "data", rc = root / "rc";
    Tmux tmux;

    EditorSession(const std::string& name, int waitSeconds, int rows = 25)
        : scratch(name), tmux(TmuxOptions{.name = name, .session = "e2e", .utf8 = true, .quietStart = false,
                                          .quietCapture = true, .waitTries = waitSeconds * 40,
                                          .waitStep = std::chrono::milliseconds(25), .rows = rows}) {
        makeEditorHome(home, data);
    }
    static std::filesystem::path binary() { return std::filesystem::path(TAVIK_BINARY_DIR) / "bin" / "tavik"; }
    // Starts the program; whether tmux did.
    bool start() {
        return tmux.start("cd " + shellQuoted(root) + " && TAVIK=" + shellQuoted(home) + " " + shellQuoted(binary()) +
                          "; echo $? > " + shellQuoted(rc) + "; sleep 60");
    }
    // SAMPLE's five files copied from the examples into data/.
    void copySample() const { copyExampleSample(data); }
    // From the start-up screen through the main menu and the load dialog
    // (Return on SAMPLE, y) to SAMPLE's settings screen. Empty when it got
    // there, else what it waited for in vain and the screen it saw.
    std::string openSample() {
        const std::u8string_view steps[][2] = {
            {u8"FULL PASS", u8"Enter"},
            {u8"作業選択", u8"Enter"},
            {u8"データの読み込み", u8""},
            {u8"SAMPLE", u8"Enter"},
            {u8"読み込むデータ名はこれでいいですか･･･ SAMPLE ?", u8"y"},
            {u8"縦断図の設定", u8""},
            {u8"縦断図作成data  :SAMPLE", u8""},
        };
        for (const auto& [wanted, key] : steps) {
            if (!tmux.waitFor(wanted)) return "waited for " + std::string(wanted.begin(), wanted.end()) + ":\n" + tmux.screen();
            if (!key.empty()) tmux.keys(std::string(key.begin(), key.end()));
        }
        return "";
    }
    // Waits until the program has ended; its exit status as the shell wrote
    // it ("0\n"), empty when it did not end in time.
    std::string exitStatus() { return waitForLine(rc) ? readFile(rc) : std::string(); }
};

}  // namespace tavik::test
