// End to end on the real binary in tmux at 80 x 24, the size today's
// terminals open with: every screen on the way from the start-up settings to
// the data grid and back is there, with its key line on the window; the
// grid's help page opens over a half-typed cell and Esc brings the cell back
// as it was; a window grown to 25 rows and shrunk again follows at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

using namespace tavik::e2e;

namespace {

std::vector<std::string> linesOf(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string u8s(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// The window's last row holds `text` (the window has 24 rows).
bool lastRowHas(const Tmux& t, const std::string& text) {
    std::vector<std::string> lines = linesOf(t.screen());
    return lines.size() == 24 && lines[23].find(text) != std::string::npos;
}

}  // namespace

TEST(ScreensAt24Rows, EveryScreenWithItsKeyLineAndTheGridsHelpPage) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    EditorSession session("rows24", 10, 24);
    session.copySample();
    const auto before = tavik::test::snapshot(session.data);
    Tmux& t = session.tmux;
    ASSERT_TRUE(session.start()) << t.screen();

    // Started, not refused; the help key named on the last row of the
    // start-up screen and the main menu, then SAMPLE opened.
    ASSERT_TRUE(t.waitFor(u8"f･10:実行")) << t.screen();
    EXPECT_TRUE(lastRowHas(t, u8s(u8"Ctrl-G : ヘルプ"))) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    EXPECT_TRUE(lastRowHas(t, u8s(u8"Ctrl-G : ヘルプ"))) << t.screen();
    t.keys("Home");  // HOME CLR: back to the start-up screen, from where SAMPLE is opened
    ASSERT_TRUE(t.waitFor(u8"FULL PASS")) << t.screen();
    ASSERT_EQ(session.openSample(), "");
    // The settings screen: its last field row and the key line with the
    // keys' names under it.
    ASSERT_TRUE(t.waitFor(u8"管番号　　№       0.400")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"次頁")) << t.screen();
    {
        std::vector<std::string> lines = linesOf(t.screen());
        ASSERT_EQ(lines.size(), 24u) << t.screen();
        EXPECT_NE(lines[0].find(u8s(u8"縦断図の設定")), std::string::npos) << t.screen();
        EXPECT_NE(lines[22].find(u8s(u8"化粧   設定   次頁")), std::string::npos) << t.screen();
        EXPECT_NE(lines[23].find("F10"), std::string::npos) << t.screen();
    }

    // The band items (f9), back, the decorations (f8), back.
    t.keys("F9");
    ASSERT_TRUE(t.waitFor(u8"縦断項目")) << t.screen();
    EXPECT_TRUE(lastRowHas(t, "F10")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();
    t.keys("F8");
    ASSERT_TRUE(t.waitFor(u8"化粧データ種類数")) << t.screen();
    EXPECT_TRUE(lastRowHas(t, "F10")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();

    // The counts screen, then the station grid.
    t.keys("F10");
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"計画高番号")) << t.screen();
    EXPECT_TRUE(lastRowHas(t, "F10")) << t.screen();
    t.keys("F10");
    ASSERT_TRUE(t.waitFor(u8"DATA数 =  26")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8" 20 KAN")) << t.screen();  // the 20th table row
    {
        std::vector<std::string> lines = linesOf(t.screen());
        ASSERT_EQ(lines.size(), 24u);
        EXPECT_NE(lines[0].find(u8s(u8"DATA種 =  16")), std::string::npos) << t.screen();
        EXPECT_NE(lines[22].find(u8s(u8"挿入")), std::string::npos) << t.screen();
        EXPECT_NE(lines[23].find("F10"), std::string::npos) << t.screen();
    }

    // Half a pipe number typed, then the help key: the page of a text item.
    t.keys("Right");
    t.type("12");
    ASSERT_TRUE(t.waitFor(u8"No.0     12")) << t.screen();
    const std::string typed = t.screen();
    t.keys("C-g");
    ASSERT_TRUE(t.waitFor(u8"ヘルプ：データの表")) << t.screen();
    EXPECT_TRUE(t.waitFor(u8"INR")) << t.screen();
    EXPECT_TRUE(lastRowHas(t, "Esc")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"No.0     12")) << t.screen();
    EXPECT_EQ(t.screen(), typed);
    // The typing goes on in the same field.
    t.type("3");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"No.0     123")) << t.screen();

    // 25 rows: the whole screen as it stands; 24 again: as before.
    ASSERT_TRUE(t.resize(80, 25));
    ASSERT_TRUE(t.waitFor(u8"ﾍﾙﾌﾟ^G")) << t.screen();
    {
        std::vector<std::string> lines = linesOf(t.screen());
        ASSERT_EQ(lines.size(), 25u) << t.screen();
        EXPECT_NE(lines[23].find(u8s(u8"挿入")), std::string::npos) << t.screen();
        EXPECT_NE(lines[24].find("F10"), std::string::npos) << t.screen();
    }
    ASSERT_TRUE(t.resize(80, 24));
    for (int k = 0; k < 200 && !lastRowHas(t, "F10"); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(lastRowHas(t, "F10")) << t.screen();
    ASSERT_TRUE(t.resize(80, 23));
    ASSERT_TRUE(t.waitFor(u8"80 x 24 以上の端末が要ります（今は 80 x 23）")) << t.screen();
    ASSERT_TRUE(t.resize(80, 24));
    ASSERT_TRUE(t.waitFor(u8" 20 KAN")) << t.screen();

    // Out without saving: the files are as they were.
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"EEEEEEEE")) << t.screen();
    t.keys("n");
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();
    auto after = tavik::test::snapshot(session.data);
    after.erase(".SAMPLE.td.lock");  // the open project's lock, while it runs
    EXPECT_EQ(after, before);
}
