// Two copies of the program in tmux on one project: the second is told at
// open who has it open and since when, may go back or open it all the same;
// opened all the same, its save asks before overwriting what the first
// saved meanwhile (default no).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using namespace tavik::e2e;

TmuxOptions copyTmux(const char* name) {
    using namespace std::chrono_literals;
    return {.name = name, .session = "e2e", .utf8 = true, .quietStart = false, .quietCapture = true,
            .waitTries = 400, .waitStep = 25ms};
}

// Waits until the file is there with something in it (the shell's echo
// creates it before writing).
bool waitForFile(const fs::path& path, int tries = 400) {
    for (int k = 0; k < tries; ++k) {
        std::error_code e;
        if (fs::exists(path) && fs::file_size(path, e) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

struct Copy {
    Tmux t;
    fs::path rc;
    Copy(const char* name, const fs::path& root, const fs::path& home) : t(copyTmux(name)), rc(root / (std::string(name) + ".rc")) {
        const fs::path binary = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
        t.start("cd " + shellQuoted(root.string()) + " && TAVIK=" + shellQuoted(home.string()) + " " +
                shellQuoted(binary.string()) + "; echo $? > " + shellQuoted(rc.string()) + "; sleep 60");
    }
    // Start-up screen, menu, load dialog: SAMPLE chosen.
    void openSample() {
        ASSERT_TRUE(t.waitFor(u8"FULL PASS")) << t.screen();
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor(u8"データの読み込み")) << t.screen();
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor(u8"読み込むデータ名はこれでいいですか･･･ SAMPLE ?")) << t.screen();
        t.keys("y");
    }
    // The vertical scale set to `value`, then ESC, END? yes, save over SAMPLE.
    void setScaleAndSave(const std::string& value) {
        t.keys("Down Down");
        t.type(value);
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("   " + value + ".000")) << t.screen();
        save();
    }
    void save() {
        t.keys("Escape");
        ASSERT_TRUE(t.waitFor(u8"EEEEEEEE")) << t.screen();
        t.keys("y");
        ASSERT_TRUE(t.waitFor(u8"データの記憶")) << t.screen();
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor(u8"書き込むデータ名はこれでいいですか･･･  SAMPLE ?")) << t.screen();
        t.keys("y");
    }
    void end() {
        ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(waitForFile(rc)) << t.screen();
        EXPECT_EQ(readFile(rc), "0\n");
    }
};

std::string scaleLine(const std::string& td) {
    std::size_t at = td.find("\r\n", td.find("\r\n", td.find("\r\n") + 2) + 2);  // after line 3
    return td.substr(at + 2, td.find("\r\n", at + 2) - at - 2);
}

}  // namespace

TEST(TwoCopiesEndToEnd, TheSecondIsToldAtOpenAndItsSaveAsksBeforeOverwriting) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    const fs::path root = fs::path(TAVIK_BINARY_DIR) / "e2e-two-copies";
    fs::remove_all(root);
    const fs::path home = root / "home", data = root / "data";
    fs::create_directories(home);
    fs::create_directories(data);
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, data / f);
    {
        std::ofstream waku(home / "waku.mem", std::ios::binary);
        waku << " 0            0             16000         10000\r\n";
        std::ofstream work(home / "work.mem", std::ios::binary);
        work << data.string() << "/\r\ntemp_fil.tmp\r\nnul\r\n";
        for (int pen = 1; pen <= 9; ++pen) work << "pen " << pen << " " << pen << "\r\n";
    }
    ASSERT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    100.000    500.000      7.000");

    Copy a("copyA", root, home);
    a.openSample();
    ASSERT_TRUE(a.t.waitFor(u8"縦断図作成data  :SAMPLE")) << a.t.screen();
    EXPECT_TRUE(fs::exists(data / ".SAMPLE.td.lock"));

    // A third copy is told and goes back to the menu.
    {
        Copy c("copyC", root, home);
        c.openSample();
        ASSERT_TRUE(c.t.waitFor(u8"から編集中です。")) << c.t.screen();
        const std::string told = c.t.screen();
        EXPECT_NE(told.find("SAMPLE "), std::string::npos) << told;
        EXPECT_NE(told.find("pid "), std::string::npos) << told;
        c.t.keys("n");
        c.end();
    }

    // The second copy opens it all the same.
    Copy b("copyB", root, home);
    b.openSample();
    ASSERT_TRUE(b.t.waitFor(u8"から編集中です。")) << b.t.screen();
    b.t.keys("y");
    ASSERT_TRUE(b.t.waitFor(u8"縦断図作成data  :SAMPLE")) << b.t.screen();

    // A saves first, without any question.
    a.setScaleAndSave("250");
    a.end();
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    250.000    500.000      7.000");

    // B's save is asked about; any key but y keeps A's save and goes back to editing.
    b.setScaleAndSave("300");
    ASSERT_TRUE(b.t.waitFor(u8"ほかで変更されています")) << b.t.screen();
    EXPECT_NE(b.t.screen().find("SAMPLE.td"), std::string::npos) << b.t.screen();
    b.t.keys("Enter");
    ASSERT_TRUE(b.t.waitFor(u8"縦断図の設定")) << b.t.screen();
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    250.000    500.000      7.000");
    // Asked again, y overwrites.
    b.save();
    ASSERT_TRUE(b.t.waitFor(u8"ほかで変更されています")) << b.t.screen();
    b.t.keys("y");
    b.end();
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    300.000    500.000      7.000");
    // No lock, journal or temporary left beside the set.
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path().filename();
}
