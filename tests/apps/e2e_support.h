// Helpers shared by the end-to-end tests of the real binaries: shell
// commands with their output, shell quoting, whole files, a temporary
// directory that removes itself, and a tmux server of a test's own.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace tavik::e2e {

namespace fs = std::filesystem;

// What a shell command wrote to its standard output, and its exit status
// (-1 when it could not be started or did not exit normally). Its standard
// error goes wherever the command sends it ("2>&1" in the command keeps it).
struct CommandResult {
    std::string out;
    int status = -1;
};

inline CommandResult run(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen(command.c_str(), "r");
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
inline std::string shellQuoted(const fs::path& p) { return shellQuoted(p.string()); }

// The whole file as bytes; empty when it cannot be read.
inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether `line` stands in `text` as a whole line, wherever it stands.
inline bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The example project SAMPLE copied into `dir` and plotted there to
// SAMPLE.hpl by the real tavik in batch, with the example home. The exit
// status; `log` gets what it printed.
inline int plotSampleInto(const fs::path& dir, std::string& log) {
    const fs::path source(TAVIK_SOURCE_DIR);
    for (const auto& e : fs::directory_iterator(source / "examples" / "data"))
        if (e.path().stem() == "SAMPLE" && e.path().extension() != ".hpl" && e.path().extension() != ".png")
            fs::copy_file(e.path(), dir / e.path().filename());
    const fs::path tavik = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
    return run("cd " + shellQuoted(dir) + " && TAVIK=" + shellQuoted(source / "examples" / "home") + " " +
                   shellQuoted(tavik) + " SAMPLE F </dev/null 2>&1",
               log);
}

// A fresh directory /tmp/tavik-<name>-XXXXXX, removed with all it holds
// when the Scratch goes.
struct Scratch {
    fs::path root;
    explicit Scratch(const std::string& name = "e2e") {
        std::string tmpl = "/tmp/tavik-" + name + "-XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
        root = tmpl;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

inline bool tmuxAvailable() { return run("command -v tmux >/dev/null 2>&1").status == 0; }

struct TmuxOptions {
    std::string name = "e2e";  // the socket is tavik-<name>-<pid>-<n>
    std::string session = "t";
    bool utf8 = false;                // LANG=C.UTF-8 and tmux -u
    bool quietStart = true;           // new-session's error messages are dropped
    bool quietCapture = false;        // capture-pane's error messages are dropped
    int waitTries = 100;              // waitFor looks this many times ...
    std::chrono::milliseconds waitStep{100};  // ... this far apart
};

// A tmux server of its own, one 80 x 25 window; the server is killed when
// the Tmux goes.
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
        return run(tmux + "new-session -d -x 80 -y 25 -s " + options.session + " " + shellQuoted(shellCommand) +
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

}  // namespace tavik::e2e
