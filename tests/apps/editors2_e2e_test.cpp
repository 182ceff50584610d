// End to end on the real binary in tmux: a profile entered from nothing
// (settings, data counts and formats, three stations, one ground line), saved
// under a new name, then plotted in a batch run to an HP-GL file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

using namespace tavik::e2e;
using tavik::test::crlf;

TEST(Editors2EndToEnd, EnterSaveAndPlotANewProfile) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    const fs::path binary = EditorSession::binary();
    ASSERT_TRUE(fs::exists(binary));
    // A scratch directory of its own, removed afterwards; the screens are
    // looked at for up to 30 seconds.
    EditorSession session("editors2", 30);
    const fs::path &home = session.home, &data = session.data;
    Tmux& t = session.tmux;
    ASSERT_TRUE(session.start()) << t.screen();

    // Start-up settings, then the main menu: data correction.
    ASSERT_TRUE(t.waitFor("FULL PASS")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Enter");
    // No data file yet: decline the load and start from nothing.
    ASSERT_TRUE(t.waitFor(u8"データの読み込み")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();

    // Settings: one ground line, scales 1/100 and 1/500, datum 8 m, COMMAND 3.
    t.keys("Enter Enter");
    t.type("1");
    t.keys("Enter Enter Enter Enter");
    t.type("100");
    t.keys("Enter");
    t.type("500");
    t.keys("Enter");
    t.type("8");
    t.keys("Enter Down Down Down Down Right Right");
    t.type("3");
    t.keys("Enter");

    // Data counts: profile pen 1 with 3 stations, ground line 1 pen 2 with 2 points.
    t.keys("F10");
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    t.type("1");
    t.keys("Enter");
    t.type("3");
    t.keys("Enter");
    t.type("2");
    t.keys("Enter");
    t.type("2");
    t.keys("Enter");
    // Formats (line 3 of the item grid): the two texts six wide, the numbers 9.3.
    t.keys("Down Down Down");
    for (const char* f : {"6", "6", "9.3", "9.3", "9.3"}) {
        t.type(f);
        t.keys("Enter");
    }
    t.keys("Up");  // from line 1 of the first block back to the pen/count row

    // The station grid: name, -, -, cumulative distance, height.
    t.keys("F10");
    ASSERT_TRUE(t.waitFor(u8"DATA種 =")) << t.screen();
    const char* stations[3][3] = {{"No.1", "0", "10"}, {"No.2", "20", "11"}, {"No.3", "40", "10.5"}};
    for (auto& s : stations) {
        t.type(s[0]);
        t.keys("Enter Enter Enter");
        t.type(s[1]);
        t.keys("Enter");
        t.type(s[2]);
        t.keys("Enter");
    }
    ASSERT_TRUE(t.waitFor("   10.500")) << t.screen();
    {
        // What the terminal shows of the grid: counts, then one row per station.
        std::istringstream shown(t.screen());
        std::vector<std::string> rows;
        for (std::string r; std::getline(shown, r);) rows.push_back(r);
        ASSERT_GE(rows.size(), 5u);
        EXPECT_EQ(rows[0], std::string(9, ' ') + reinterpret_cast<const char*>(u8"DATA種 =   5      DATA数 =   3"));
        EXPECT_EQ(rows[2], "  1 No.1              0.000     0.000    10.000");
        EXPECT_EQ(rows[3], "  2 No.2              0.000    20.000    11.000");
        EXPECT_EQ(rows[4], "  3 No.3              0.000    40.000    10.500");
    }
    t.keys("Escape");

    // Ground line 1: two points.
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    t.keys("Right Right F10");
    ASSERT_TRUE(t.waitFor(u8"DATA種 =")) << t.screen();
    for (const char* v : {"0", "9", "40", "9.5"}) {
        t.type(v);
        t.keys("Enter");
    }
    ASSERT_TRUE(t.waitFor("9.5")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"データ数入力")) << t.screen();
    t.keys("Escape");

    // Leave the settings, END? yes, save under a new name, leave the menu.
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor("EEEEEEEE")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"データの記憶")) << t.screen();
    t.type("road1");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"書き込むデータ名はこれでいいですか")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(session.exitStatus(), "0\n") << t.screen();

    // The file set: the main file and ground line 1; no decoration file.
    const std::string td = crlf({
        "Tavik DATA  Ver 2.1",
        "      0.000      5.000      1.000",
        "      0.000      0.000      0.000",
        "    100.000    500.000      8.000",
        "      0.000      0.000      0.000",
        "      0.000      0.000      0.000",
        "      0.000      0.000      0.000",
        "      0.000      0.000      0.000",
        "      0.000      0.000      3.000",
        "      0.000      0.000      0.000",
        "      0.000      0.000      0.000",
        "    1    3    2    2",
        "       0       0       1       1       1",
        "   0   0   0   0   0   0   0   0   0   0",
        "&    &",
        "&    &",
        "#####.###",
        "#####.###",
        "#####.###",
        "\"No.1  \" \"      \"     0.000     0.000    10.000 ",
        "\"No.2  \" \"      \"     0.000    20.000    11.000 ",
        "\"No.3  \" \"      \"     0.000    40.000    10.500 ",
    });
    EXPECT_EQ(readFile(data / "ROAD1.td"), td);
    EXPECT_EQ(readFile(data / "ROAD1.JG1"), crlf({"     0.000     9.000", "    40.000     9.500"}));
    EXPECT_FALSE(fs::exists(data / "ROAD1.JK"));

    // Batch plot to a file, from the data directory.
    const std::string batch = "cd " + shellQuoted(data.string()) + " && TAVIK=" + shellQuoted(home.string()) + " " +
                              shellQuoted(binary.string()) + " road1 f </dev/null >/dev/null 2>&1; echo $?";
    EXPECT_EQ(run(batch).out, "0\n");
    // COMMAND 3: no band frame, the first station at plotter x 0 and the datum
    // level at y 0; 1/500 along the line (20 m = 4 cm = 1600 units), 1/100
    // upward (1 m = 1 cm = 400 units). Single-pen mode: every pen selection
    // is "SP 1;".
    auto line = [](const char* from, const char* to) {
        return std::vector<std::string>{"PA;", std::string("PU") + from + ";", std::string("PD") + to + ";", "PU;"};
    };
    std::vector<std::string> expected{
        // The frame of waku.mem, each corner a blank and a 14-place field.
        "IW" + std::string(11, ' ') + "0.000" + std::string(10, ' ') + "0.000" + std::string(6, ' ') + "16000.000" +
            std::string(6, ' ') + "10000.000;",
        "SP 1;",  // the profile pen
    };
    auto add = [&](const std::vector<std::string>& lines) { expected.insert(expected.end(), lines.begin(), lines.end()); };
    // The profile line: a pen selection before each segment.
    add({"SP 1;"});
    add(line("       0,     800", "    1600,    1200"));
    add({"SP 1;"});
    add(line("    1600,    1200", "    3200,    1000"));
    // Ground line 1 (pen code 2), measured from station 1.
    add({"SP 1;"});
    add(line("       0,     400", "    3200,     600"));
    // Each named station: the pen for its column, then its station line from
    // the datum up to its height.
    for (auto [x, y] : {std::pair{"       0", "     800"}, {"    1600", "    1200"}, {"    3200", "    1000"}}) {
        add({"SP 1;", "SP 1;"});
        add(line((std::string(x) + ",       0").c_str(), (std::string(x) + "," + y).c_str()));
    }
    add({"SP 0;", "NR;"});
    EXPECT_EQ(readFile(data / "ROAD1.hpl"), crlf(expected));
}
