// The real tavik binary: inside tmux (a real terminal) and with no terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(TAVIK_BINARY_DIR) + "/bin/tavik";
const fs::path kHome = fs::path(TAVIK_TEST_DATA) / "shell" / "home";

struct Result {
    std::string out;
    int status = -1;
};

Result run(const std::string& command) {
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Scratch {
    fs::path root;
    Scratch() {
        char tmpl[] = "/tmp/tavik-e2e-XXXXXX";
        root = mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(root); }
};

// A tmux server of our own (its own socket), one 80 x 25 window.
struct Tmux {
    // One socket per session: a server being killed by the previous test
    // must never be the one the next test talks to.
    static inline int sessions = 0;
    std::string socket = "tavik-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    std::string tmux = "tmux -L " + socket + " -f /dev/null ";
    bool start(const std::string& shellCommand) {
        return run(tmux + "new-session -d -x 80 -y 25 -s t " + quoted(shellCommand) + " 2>&1").status == 0;
    }
    ~Tmux() { run(tmux + "kill-server 2>/dev/null"); }
    std::string screen(bool escapes = false) { return run(tmux + "capture-pane -p " + (escapes ? "-e " : "") + "-t t").out; }
    void keys(const std::string& k) { run(tmux + "send-keys -t t " + k); }
    // Waits (at most ten seconds) until the screen shows `text`.
    bool waitFor(const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            usleep(100 * 1000);
        }
        return false;
    }
    // The background colour (SGR 40-47, -1 for the default) under the first
    // occurrence of `text` on the screen.
    int backgroundOf(const std::string& text) {
        std::string s = screen(true);
        std::string plain;
        std::vector<int> bg;
        int current = -1;
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
                std::size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
                if (j < s.size() && s[j] == 'm') {
                    std::string params = s.substr(i + 2, j - i - 2);
                    if (params.empty()) current = -1;
                    std::size_t p = 0;
                    while (p <= params.size() && !params.empty()) {
                        std::size_t e = params.find(';', p);
                        int v = std::atoi(params.substr(p, e == std::string::npos ? std::string::npos : e - p).c_str());
                        if (v == 0 || v == 49) current = -1;
                        if (v >= 40 && v <= 47) current = v;
                        if (e == std::string::npos) break;
                        p = e + 1;
                    }
                }
                i = j + 1;
                continue;
            }
            plain += s[i];
            bg.push_back(current);
            ++i;
        }
        std::size_t at = plain.find(text);
        return at == std::string::npos ? -2 : bg[at];
    }
};

bool tmuxAvailable() { return run("command -v tmux >/dev/null 2>&1").status == 0; }

TEST(ShellEndToEnd, InTmuxSettingsMenuToggleAndEnd) {
    ASSERT_TRUE(tmuxAvailable()) << "tmux is needed (make deps installs it)";
    Scratch dir;
    Tmux t;
    const std::string command = "cd " + quoted(dir.root.string()) + " && TAVIK=" + quoted("/nonexistent;" + kHome.string()) +
                                " " + quoted(kBinary) + "; echo EXIT=$?; " +
                                "if stty -a | tr ' ;' '\\n\\n' | grep -qx -e -icanon -e -echo -e -icrnl -e -opost; then echo RAW; "
                                "else echo SANE; fi; sleep 60";
    ASSERT_TRUE(t.start(command));
    ASSERT_TRUE(t.waitFor("データドライブ設定")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find("DATA ﾃﾞｨﾚｸﾄﾘ : data\\"), std::string::npos) << s;
    EXPECT_NE(s.find("*.mem        : " + kHome.string() + "/"), std::string::npos) << s;

    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("作業選択")) << t.screen();
    EXPECT_EQ(t.backgroundOf("DATA の修正"), 45);  // magenta
    EXPECT_NE(t.backgroundOf(" PLOTTING "), 45);

    t.keys("x");
    bool moved = false;
    for (int i = 0; i < 100 && !moved; ++i) {
        moved = t.backgroundOf(" PLOTTING ") == 45;
        if (!moved) usleep(100 * 1000);
    }
    EXPECT_TRUE(moved) << t.screen(true);
    EXPECT_NE(t.backgroundOf("DATA の修正"), 45);

    t.keys("Escape");
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    ASSERT_TRUE(t.waitFor("SANE")) << t.screen();
    s = t.screen();
    EXPECT_EQ(s.find("作業選択"), std::string::npos) << s;  // the alternate screen is gone
}

TEST(ShellEndToEnd, InTmuxAStartUpFailureLeavesOnlyItsMessage) {
    ASSERT_TRUE(tmuxAvailable());
    Scratch dir;
    Tmux t;
    ASSERT_TRUE(t.start("cd " + quoted(dir.root.string()) + " && clear && TAVIK=" + quoted(dir.root.string()) +
                        " PATH=/nonexistent " + quoted(kBinary) + "; echo EXIT=$?; sleep 60"));
    ASSERT_TRUE(t.waitFor("EXIT=1")) << t.screen();
    std::string s = t.screen();
    std::size_t end = s.find_last_not_of('\n');
    EXPECT_EQ(s.substr(0, end + 1), "  waku.mem ファイルが見つかりません\nEXIT=1");
}

TEST(ShellEndToEnd, StartUpFailuresWithoutATerminal) {
    Scratch dir;
    fs::create_directory(dir.root / "nowork");
    fs::copy_file(kHome / "WAKU.MEM", dir.root / "nowork" / "waku.mem");
    const std::string cd = "cd " + quoted(dir.root.string()) + " && ";
    struct Case {
        std::string env;
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"TAVIK= PATH=/nonexistent:" + quoted(dir.root.string()), "", "  waku.mem ファイルが見つかりません\n"},
        {"TAVIK=" + quoted((dir.root / "nowork").string()), "", "work.mem  ファイルが見つかりません。\n"},
        {"TAVIK=" + quoted(kHome.string()), " nosuch.td y", "   NOSUCH が見つかりません。 \n"},
    };
    for (const Case& c : cases) {
        Result r = run(cd + "env " + c.env + " " + quoted(kBinary) + c.args + " </dev/null 2>&1");
        EXPECT_EQ(r.out, c.message) << c.env;
        EXPECT_EQ(r.status, 1) << c.env;
    }
}

// A batch run with no terminal ends by itself and writes plain lines only.
TEST(ShellEndToEnd, BatchRunWithoutATerminalNeverHangsOrEscapes) {
    Scratch dir;
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, dir.root / f);
    const std::string cd = "cd " + quoted(dir.root.string()) + " && TAVIK=" + quoted(kHome.string()) + " ";
    for (const std::string& input : {std::string("</dev/null"), std::string("<&-")}) {
        Result r = run(cd + quoted(kBinary) + " sample f " + input + " 2>&1 | cat");
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << input;
        EXPECT_EQ(r.out.rfind("ＴＡＶＩＫ Ver　2.36  & HPL 6SAMPLE\n", 0), 0u) << r.out.substr(0, 200);
    }
    // An interactive start with no terminal shows the settings screen as
    // lines and ends at the first wait (ESC).
    Result r = run(cd + quoted(kBinary) + " </dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("データドライブ設定  defolt 以外 FULL PASSを入力する事\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

}  // namespace
