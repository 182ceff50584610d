#include "shell/startup_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.h"
#include "platform/sjis.h"
#include "shell/tavik_main.h"
#include "shell_test_support.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

struct StartupScreen : ::testing::Test {
    test::ScriptConsole keys;
    Console con{keys};
    WorkSettings w;
    StartupScreen() {
        w.homeDirectory = "home/";
        w.dataDirectory = "data\\";
        w.workFileName = "temp_fil.tmp";
        w.plotterDevice = "/dev/ttyUSB0";
    }
    bool run(std::vector<std::string> typed) {
        keys.pushKeys(typed);
        return startupSettingsScreen(con, w, kVersionText);
    }
    std::string text(int row, int column, std::size_t n) { return screenRowText(con, row).substr(column - 1, n); }
    const ScreenCell& cell(int row, int column) { return con.screen.cells[row - 1][column - 1]; }
};

TEST_F(StartupScreen, Layout) {
    // Look at the screen while the first field waits for its key.
    struct Peek : test::ScriptConsole {
        std::vector<ScreenModel> models;
        void present(const ScreenModel& m) override { models.push_back(m); }
    } peek;
    Console c(peek);
    peek.pushKey(keys::kEsc);
    EXPECT_FALSE(startupSettingsScreen(c, w, kVersionText));
    ASSERT_EQ(peek.models.size(), 1u);
    c.screen = peek.models[0];
    auto at = [&](int row, int column, std::size_t n) { return screenRowText(c, row).substr(column - 1, n); };
    auto fg = [&](int row, int column) { return int(c.screen.cells[row - 1][column - 1].fg); };
    auto bg = [&](int row, int column) { return int(c.screen.cells[row - 1][column - 1].bg); };
    EXPECT_EQ(at(2, 20, 53), sjis(u8"データドライブ設定  defolt 以外 FULL PASSを入力する事"));
    EXPECT_EQ(fg(2, 20), kWhite);
    EXPECT_EQ(at(5, 20, 40), sjis(u8"  ＴＡＶＩＫ   Ver 2.36  & HPL 6        "));
    EXPECT_EQ(fg(5, 20), kBlack);
    EXPECT_EQ(bg(5, 59), kRed);
    EXPECT_EQ(bg(5, 60), kBlack);
    EXPECT_EQ(at(20, 45, 25), sjis(u8"f･1 :データドライブの記憶"));
    EXPECT_EQ(at(21, 45, 9), sjis(u8"f･10:実行"));
    EXPECT_EQ(at(22, 45, 9), sjis(u8"CR  :実行"));
    EXPECT_EQ(fg(22, 45), kBlue);
    EXPECT_EQ(bg(22, 45), kBlack);
    EXPECT_EQ(at(10, 15, 15), sjis(u8"DATA ﾃﾞｨﾚｸﾄﾘ : "));
    EXPECT_EQ(fg(10, 15), kRed);
    EXPECT_EQ(at(11, 15, 27), "WORK File    : temp_fil.tmp");
    EXPECT_EQ(fg(11, 30), kYellow);
    EXPECT_EQ(at(12, 15, 27), "RS232C   AS  : /dev/ttyUSB0");
    EXPECT_EQ(at(14, 15, 20), "*.mem        : home/");
    EXPECT_EQ(fg(14, 30), kCyan);
    // Field 1 is being edited: black on magenta, 30 columns, underline cursor.
    EXPECT_EQ(at(10, 30, 31), "data\\" + std::string(25, ' ') + " ");
    EXPECT_EQ(fg(10, 30), kBlack);
    EXPECT_EQ(bg(10, 30), kMagenta);
    EXPECT_EQ(bg(10, 59), kMagenta);
    EXPECT_EQ(bg(10, 60), kBlack);
    EXPECT_EQ(c.screen.row, 10);
    EXPECT_EQ(c.screen.column, 60);  // after the drawn field
    EXPECT_EQ(c.screen.cursorStart, 14);
}

TEST_F(StartupScreen, DataDirectoryEdits) {
    struct Case {
        std::vector<std::string> typed;
        const char* result;
    };
    const Case cases[] = {
        {{"A", ":"}, "A:"},
        {{"d", "i", "r"}, "dir\\"},
        {{"s", "u", "b", "/"}, "sub/"},
        {{" ", "x", " "}, "x\\"},
        {{" "}, ""},          // cleared: the current directory
        {{"\\"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> typed = c.typed;
        typed.push_back(keys::kReturn);
        w.dataDirectory = "old\\";
        EXPECT_TRUE(run(typed));
        EXPECT_EQ(w.dataDirectory, c.result);
    }
    EXPECT_EQ(dataDirectoryPrefix(sjis(u8"表")), sjis(u8"表") + "\\");  // its second byte is no separator
}

TEST_F(StartupScreen, FieldMovesAndEndingKeys) {
    // Down twice to field 3; Down there does nothing, so "x" goes to the
    // plotter device; Up twice to field 1, where Up does nothing; f10 leaves.
    EXPECT_TRUE(run({keys::kDown, keys::kDown, keys::kDown, "x", keys::kUp, keys::kUp, keys::kUp, keys::function(2),
                     keys::function(10)}));
    EXPECT_EQ(w.plotterDevice, "x");
    EXPECT_EQ(w.dataDirectory, "data\\");
    EXPECT_EQ(w.workFileName, "temp_fil.tmp");
    EXPECT_EQ(keys.pendingKeys(), 0u);
    // Blanks around a value are removed.
    EXPECT_TRUE(run({keys::kDown, " ", "w", ".", "t", " ", keys::kReturn}));
    EXPECT_EQ(w.workFileName, "w.t");
    EXPECT_FALSE(run({keys::kDown, keys::kEsc}));
}

TEST_F(StartupScreen, F1StoresTheSettingsAndRedraws) {
    test::ScratchDirectory scratch;
    fs::create_directory("home");
    test::writeFile("home/work.mem",
                    "a\r\nb\r\nc\r\nP1   1\r\nP2   2\r\nP3   3\r\nP4   4\r\nP5   5\r\nP6   6\r\nP7   7\r\nP8   8\r\nP9   9\r\n");
    EXPECT_TRUE(run({"n", "e", "w", keys::function(1), keys::kDown, keys::kDown, "/", "d", "e", "v", keys::kReturn}));
    EXPECT_EQ(test::readFile("home/work.mem"),
              "new\\\r\ntemp_fil.tmp\r\n/dev/ttyUSB0\r\nP1   1\r\nP2   2\r\nP3   3\r\nP4   4\r\nP5   5\r\nP6   6\r\nP7   7\r\n"
              "P8   8\r\nP9   9\r\n");
    EXPECT_EQ(w.plotterDevice, "/dev");  // edited after the rewrite, kept for this run only
    EXPECT_EQ(text(10, 30, 4), "new\\");
}

TEST_F(StartupScreen, FailedF1IsReportedOnTheScreen) {
    test::ScratchDirectory scratch;  // no work.mem in home/
    EXPECT_TRUE(run({keys::function(1), keys::kReturn}));
    EXPECT_NE(text(16, 15, 60).find("home/work.mem"), std::string::npos) << text(16, 15, 60);
    EXPECT_EQ(cell(16, 15).fg, kRed);
}

}  // namespace
}  // namespace tavik
