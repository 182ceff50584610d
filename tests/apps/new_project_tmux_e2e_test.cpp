// A newcomer's first project on the real binary in tmux: a new project from
// the sewer template (the load dialog's N), three stations typed in the
// grid, saved, opened again and plotted to a file from the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

using namespace tavik::e2e;

namespace {

std::vector<std::string> rowsOf(const std::string& screen) {
    std::istringstream shown(screen);
    std::vector<std::string> rows;
    for (std::string r; std::getline(shown, r);) rows.push_back(r);
    return rows;
}

TEST(NewProjectTmux, FromTheSewerTemplateThreeStationsSavedReopenedAndPlotted) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    EditorSession session("newproj", 30);
    Tmux& t = session.tmux;
    ASSERT_TRUE(session.start()) << t.screen();

    // The menu names the new project's key; the load dialog too.
    ASSERT_TRUE(t.waitFor("FULL PASS")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"N   : 新規作成")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"[N]新規作成")) << t.screen();
    t.keys("n");
    ASSERT_TRUE(t.waitFor(u8"新規データの作成")) << t.screen();
    ASSERT_TRUE(t.waitFor("SEWER")) << t.screen();
    t.type("line1");
    t.keys("Enter");

    // The template's settings, not a screen of zeros.
    ASSERT_TRUE(t.waitFor(u8"縦断図作成data  :LINE1")) << t.screen();
    ASSERT_TRUE(t.waitFor("100.000")) << t.screen();
    ASSERT_TRUE(t.waitFor("500.000")) << t.screen();

    // Three stations: the count, then the grid of the station table.
    t.keys("F10");
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    t.keys("Enter");
    t.type("3");
    t.keys("Enter Left F10");
    ASSERT_TRUE(t.waitFor(u8"DATA種 =  16      DATA数 =   3")) << t.screen();
    const char* stations[3][4] = {{"No.0", "1", "0", "10.5"}, {"No.1", "2", "30", "10.8"}, {"No.2", "3", "60", "11.2"}};
    for (int i = 0; i < 3; ++i) {
        const char* const* s = stations[i];
        t.type(s[0]);
        t.keys("Enter Enter");  // the pipe number stays empty
        for (int k = 1; k < 4; ++k) {
            t.type(s[k]);
            t.keys("Enter");
        }
        if (i < 2) t.keys("Down Left Left Left Left Left");  // back to the first column
    }
    ASSERT_TRUE(t.waitFor("11.200")) << t.screen();
    {
        std::vector<std::string> rows = rowsOf(t.screen());
        ASSERT_GE(rows.size(), 5u);
        EXPECT_EQ(rows[2].substr(0, 44), "  1 No.0                  1    0.00   10.500");
        EXPECT_EQ(rows[3].substr(0, 44), "  2 No.1                  2   30.00   10.800");
        EXPECT_EQ(rows[4].substr(0, 44), "  3 No.2                  3   60.00   11.200");
    }
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    t.keys("Escape");

    // From the settings screen: END, yes, on to the save dialog.
    auto toTheSaveDialog = [&] {
        ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(t.waitFor("EEEEEEEE")) << t.screen();
        t.keys("y");
        ASSERT_TRUE(t.waitFor(u8"データの記憶")) << t.screen();
    };
    // Saved under its own name: the current entry, yes.
    toTheSaveDialog();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"書き込むデータ名はこれでいいですか･･･  LINE1 ?")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    const std::string td = readFile(session.data / "LINE1.td");
    EXPECT_NE(td.find("\"No.0    \""), std::string::npos) << td;
    EXPECT_NE(td.find("\"No.2    \""), std::string::npos) << td;

    // Opened again: the project is listed and loads with its three stations.
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"データの読み込み")) << t.screen();
    ASSERT_TRUE(t.waitFor("LINE1")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"読み込むデータ名はこれでいいですか")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"縦断図作成data  :LINE1")) << t.screen();
    t.keys("F10");
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    ASSERT_TRUE(t.waitFor("   1:   3")) << t.screen();
    t.keys("Escape");
    toTheSaveDialog();
    t.keys("Escape");  // not saved again

    // Plotted to a file from the menu.
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("x Enter");
    ASSERT_TRUE(t.waitFor(" Plotting(")) << t.screen();
    t.keys("f");
    ASSERT_TRUE(t.waitFor("Hit any key !!")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(session.exitStatus(), "0\n") << t.screen();

    // The plot is the saved project's: a batch plot of it gives the same bytes.
    const std::string shown = readFile(session.data / "LINE1.hpl");
    ASSERT_GT(shown.size(), 10000u);
    fs::rename(session.data / "LINE1.hpl", session.root / "interactive.hpl");
    const std::string batch = "cd " + shellQuoted(session.data) + " && TAVIK=" + shellQuoted(session.home) + " " +
                              shellQuoted(EditorSession::binary()) + " line1 f </dev/null >/dev/null 2>&1; echo $?";
    EXPECT_EQ(run(batch).out, "0\n");
    EXPECT_EQ(readFile(session.data / "LINE1.hpl"), shown);
}

}  // namespace
