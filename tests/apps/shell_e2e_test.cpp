// The real tavik binary: inside tmux (a real terminal) and with no terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const std::string kBinary = std::string(TAVIK_BINARY_DIR) + "/bin/tavik";
const fs::path kHome = fs::path(TAVIK_TEST_DATA) / "shell" / "home";

// The background colour (SGR 40-47, -1 for the default) under the first
// occurrence of `text` on the screen.
int backgroundOf(const Tmux& t, const std::string& text) {
    std::string s = t.screen(true);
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

TEST(ShellEndToEnd, InTmuxSettingsMenuToggleAndEnd) {
    ASSERT_TRUE(tmuxAvailable()) << "tmux is needed (make deps installs it)";
    Scratch dir;
    Tmux t;
    const std::string command = "cd " + shellQuoted(dir.root.string()) + " && TAVIK=" + shellQuoted("/nonexistent;" + kHome.string()) +
                                " " + shellQuoted(kBinary) + "; echo EXIT=$?; " +
                                "if stty -a | tr ' ;' '\\n\\n' | grep -qx -e -icanon -e -echo -e -icrnl -e -opost; then echo RAW; "
                                "else echo SANE; fi; sleep 60";
    ASSERT_TRUE(t.start(command));
    ASSERT_TRUE(t.waitFor("データドライブ設定")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find("DATA ﾃﾞｨﾚｸﾄﾘ : data\\"), std::string::npos) << s;
    EXPECT_NE(s.find("*.mem        : " + kHome.string() + "/"), std::string::npos) << s;

    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("作業選択")) << t.screen();
    EXPECT_EQ(backgroundOf(t, "DATA の修正"), 45);  // magenta
    EXPECT_NE(backgroundOf(t, " PLOTTING "), 45);

    t.keys("x");
    bool moved = false;
    for (int i = 0; i < 100 && !moved; ++i) {
        moved = backgroundOf(t, " PLOTTING ") == 45;
        if (!moved) usleep(100 * 1000);
    }
    EXPECT_TRUE(moved) << t.screen(true);
    EXPECT_NE(backgroundOf(t, "DATA の修正"), 45);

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
    ASSERT_TRUE(t.start("cd " + shellQuoted(dir.root.string()) + " && clear && TAVIK=" + shellQuoted(dir.root.string()) +
                        " PATH=/nonexistent " + shellQuoted(kBinary) + "; echo EXIT=$?; sleep 60"));
    ASSERT_TRUE(t.waitFor("EXIT=1")) << t.screen();
    std::string s = t.screen();
    std::size_t end = s.find_last_not_of('\n');
    EXPECT_EQ(s.substr(0, end + 1), "  waku.mem ファイルが見つかりません\nEXIT=1");
}

// As on a user's terminal: Ctrl-Z stops the program and gives the shell its
// terminal back, fg brings the screen back; a window made too small shows one
// line until it is large enough again.
TEST(ShellEndToEnd, InTmuxCtrlZFgAndAWindowThatShrinks) {
    ASSERT_TRUE(tmuxAvailable());
    Scratch dir;
    Tmux t;
    ASSERT_TRUE(t.start("cd " + shellQuoted(dir.root.string()) + " && TAVIK=" + shellQuoted(kHome.string()) +
                        " PS1='prompt$ ' exec sh -i"));
    ASSERT_TRUE(t.waitFor("prompt$")) << t.screen();
    t.type(shellQuoted(kBinary));
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("データドライブ設定")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("作業選択")) << t.screen();

    t.keys("C-z");
    ASSERT_TRUE(t.waitFor("Stopped")) << t.screen();
    EXPECT_EQ(t.screen().find("作業選択"), std::string::npos) << t.screen();  // the shell's screen again
    t.type("stty -a | tr ' ;' '\\n\\n' | grep -x -e -icanon -e icanon; fg; echo DONE=$?");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("作業選択")) << t.screen();

    ASSERT_TRUE(t.resize(70, 20));
    ASSERT_TRUE(t.waitFor("80 x 24 以上の端末が要ります（今は 70 x 20）")) << t.screen();
    ASSERT_TRUE(t.resize(80, 25));
    ASSERT_TRUE(t.waitFor("作業選択")) << t.screen();
    EXPECT_EQ(t.screen().find("広げてください"), std::string::npos) << t.screen();

    t.keys("Escape");
    ASSERT_TRUE(t.waitFor("DONE=0")) << t.screen();
    // While it was stopped, the shell had the terminal in its own canonical
    // mode (what stty printed then stands on the shell's screen).
    EXPECT_TRUE(hasLine(t.screen(), "icanon")) << t.screen();
}

TEST(ShellEndToEnd, StartUpFailuresWithoutATerminal) {
    Scratch dir;
    fs::create_directory(dir.root / "nowork");
    fs::copy_file(kHome / "WAKU.MEM", dir.root / "nowork" / "waku.mem");
    const std::string cd = "cd " + shellQuoted(dir.root.string()) + " && ";
    struct Case {
        std::string env;
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"TAVIK= PATH=/nonexistent:" + shellQuoted(dir.root.string()), "", "  waku.mem ファイルが見つかりません\n"},
        {"TAVIK=" + shellQuoted((dir.root / "nowork").string()), "", "work.mem  ファイルが見つかりません。\n"},
        {"TAVIK=" + shellQuoted(kHome.string()), " nosuch.td y", "   NOSUCH が見つかりません。 \n"},
    };
    for (const Case& c : cases) {
        CommandResult r = run(cd + "env " + c.env + " " + shellQuoted(kBinary) + c.args + " </dev/null 2>&1");
        EXPECT_EQ(r.out, c.message) << c.env;
        EXPECT_EQ(r.status, 1) << c.env;
    }
}

// What the program prints without a terminal follows the caller's locale: a
// Japanese workstation under Shift-JIS gets Shift-JIS bytes, one under UTF-8
// gets UTF-8. (Every other run of these tests names C.UTF-8.)
TEST(ShellEndToEnd, WithoutATerminalTheLocaleChoosesShiftJisOrUtf8) {
    Scratch dir;
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, dir.root / f);
    // "  waku.mem ファイルが見つかりません" and "ＴＡＶＩＫ Ver　2.36  & HPL 6" in
    // Shift-JIS, byte by byte (フ 8374, ァ 8340, イ 8343, ル 838B, が 82AA,
    // 見 8CA9, つ 82C2, か 82A9, り 82E8, ま 82DC, せ 82B9, ん 82F1; Ｔ 8273,
    // Ａ 8260, Ｖ 8275, Ｉ 8268, Ｋ 826A, the ideographic blank 8140).
    const std::string noFrameSjis =
        "  waku.mem \x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\n";
    const std::string bannerSjis = "\x82\x73\x82\x60\x82\x75\x82\x68\x82\x6a Ver\x81\x40" "2.36  & HPL 6SAMPLE\n";
    const std::string noFrameUtf8 = "  waku.mem ファイルが見つかりません\n";
    const std::string bannerUtf8 = "ＴＡＶＩＫ Ver　2.36  & HPL 6SAMPLE\n";
    struct Case {
        const char* locale;
        const std::string& noFrame;
        const std::string& banner;
    };
    const Case cases[] = {
        {"ja_JP.SJIS", noFrameSjis, bannerSjis},
        {"ja_JP.UTF-8", noFrameUtf8, bannerUtf8},
        {"C.UTF-8", noFrameUtf8, bannerUtf8},
    };
    const std::string cd = "cd " + shellQuoted(dir.root.string()) + " && ";
    for (const Case& c : cases) {
        CommandResult r = run(cd + "env LC_ALL=" + c.locale + " TAVIK=" + shellQuoted(dir.root.string()) +
                              " PATH=/nonexistent " + shellQuoted(kBinary) + " </dev/null 2>&1");
        EXPECT_EQ(r.out, c.noFrame) << c.locale;
        EXPECT_EQ(r.status, 1) << c.locale;
        r = run(cd + "env LC_ALL=" + c.locale + " TAVIK=" + shellQuoted(kHome.string()) + " " + shellQuoted(kBinary) +
                " sample f </dev/null 2>&1");
        EXPECT_EQ(r.status, 0) << c.locale << r.out;
        EXPECT_EQ(r.out.rfind(c.banner, 0), 0u) << c.locale << r.out.substr(0, 200);
    }
}

// A batch run with no terminal ends by itself and writes plain lines only.
TEST(ShellEndToEnd, BatchRunWithoutATerminalNeverHangsOrEscapes) {
    Scratch dir;
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, dir.root / f);
    const std::string cd = "cd " + shellQuoted(dir.root.string()) + " && TAVIK=" + shellQuoted(kHome.string()) + " ";
    for (const std::string& input : {std::string("</dev/null"), std::string("<&-")}) {
        CommandResult r = run(cd + shellQuoted(kBinary) + " sample f " + input + " 2>&1 | cat");
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << input;
        EXPECT_EQ(r.out.rfind("ＴＡＶＩＫ Ver　2.36  & HPL 6SAMPLE\n", 0), 0u) << r.out.substr(0, 200);
    }
    // An interactive start with no terminal shows the settings screen as
    // lines and ends at the first wait (ESC).
    CommandResult r = run(cd + shellQuoted(kBinary) + " </dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("データドライブ設定  defolt 以外 FULL PASSを入力する事\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

}  // namespace
