// tavik on a Shift-JIS terminal: under a Shift-JIS locale (ja_JP.SJIS, made
// by `make deps`) the screen is sent and the keys are read in Shift-JIS.
// The terminal is luit, the converter xterm's -lc option runs, inside tmux:
// what tmux shows must be the same screen as on a UTF-8 terminal, and Kanji
// typed there must reach the field.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e_support.h"

namespace tavik {
namespace {

using namespace e2e;

using test::u8s;

// A home whose work.mem names `data` as the data directory.
void makeHome(const fs::path& home, const fs::path& data) {
    fs::create_directories(home);
    fs::create_directories(data);
    const fs::path source(TAVIK_SOURCE_DIR);
    for (const auto& e : fs::directory_iterator(source / "examples" / "home"))
        fs::copy_file(e.path(), home / e.path().filename());
    std::string work = readFile(home / "work.mem");
    work = data.string() + "/" + work.substr(work.find("\r\n"));
    std::ofstream(home / "work.mem", std::ios::binary) << work;
}

TEST(ShiftJisTerminal, ScreenAndTypedKanjiFollowTheLocale) {
    ASSERT_TRUE(tmuxAvailable());
    ASSERT_EQ(run("command -v luit >/dev/null").status, 0) << "luit (x11-utils) is needed: make deps";
    ASSERT_EQ(run("locale -a | grep -qix 'ja_JP.sjis'").status, 0) << "the ja_JP.SJIS locale is needed: make deps";
    Scratch scratch("sjis-terminal");
    const fs::path home = scratch.root / "home", data = scratch.root / "data";
    makeHome(home, data);
    const std::string tavik = shellQuoted(fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik");
    const std::string env = "cd " + shellQuoted(scratch.root) + " && TAVIK=" + shellQuoted(home) + " ";

    // The start-up screen on a UTF-8 terminal, for comparison.
    std::string utf8Screen;
    {
        Tmux t({.name = "utf8-screen", .utf8 = true});
        ASSERT_TRUE(t.start(env + "LC_ALL=C.UTF-8 " + tavik + "; sleep 30"));
        ASSERT_TRUE(t.waitFor(u8"FULL PASS"));
        utf8Screen = t.screen();
    }
    EXPECT_NE(utf8Screen.find(u8s(u8"データドライブ設定")), std::string::npos) << utf8Screen;

    Tmux t({.name = "sjis-screen", .utf8 = true});
    ASSERT_TRUE(t.start(env + "LANG=ja_JP.SJIS LC_ALL=ja_JP.SJIS luit -encoding SJIS -- " + tavik + "; sleep 30"));
    ASSERT_TRUE(t.waitFor(u8"FULL PASS")) << t.screen();
    // Every row as on the UTF-8 terminal: no mojibake, no label pushing
    // its field to the right.
    EXPECT_EQ(t.screen(), utf8Screen);
    const std::string directoryRow = u8s(u8"              DATA ﾃﾞｨﾚｸﾄﾘ : ");
    EXPECT_NE(t.screen().find(directoryRow + data.string() + "/"), std::string::npos) << t.screen();

    // 漢ｱ: the Shift-JIS bytes 8a bf b1 from the terminal become the field's
    // text, a double-byte and a single-byte character.
    t.type(u8s(u8"漢ｱ"));
    EXPECT_TRUE(t.waitFor(directoryRow + u8s(u8"漢ｱ") + " ")) << t.screen();
}

}  // namespace
}  // namespace tavik
