// End to end on the real binary in tmux: SAMPLE (a copy in a data directory
// of its own) is opened through the load dialog, one setting is changed on
// the settings screen, and the project is saved over itself. The saved file
// set differs from the original in that one value only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using namespace tavik::e2e;

// One tmux server of its own, one 80 x 25 window running the program in
// UTF-8; the screens are looked at for up to 10 seconds.
TmuxOptions editorsTmux() {
    using namespace std::chrono_literals;
    return {.name = "editors1", .session = "e2e", .utf8 = true, .quietStart = false, .quietCapture = true,
            .waitTries = 400, .waitStep = 25ms};
}

std::map<std::string, std::string> filesOf(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir)) m[e.path().filename().string()] = readFile(e.path());
    return m;
}

bool waitForFile(const fs::path& path, int tries = 400) {
    for (int k = 0; k < tries; ++k) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

}  // namespace

TEST(EditorsEndToEnd, OpenSampleChangeOneSettingAndSave) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    const fs::path binary = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
    ASSERT_TRUE(fs::exists(binary));
    const fs::path root = fs::path(TAVIK_BINARY_DIR) / "e2e-editors1";
    fs::remove_all(root);
    const fs::path home = root / "home", data = root / "data";
    fs::create_directories(home);
    fs::create_directories(data);
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, data / f);
    const auto before = filesOf(data);
    {
        std::ofstream waku(home / "waku.mem", std::ios::binary);
        waku << " 0            0             16000         10000\r\n";
        std::ofstream work(home / "work.mem", std::ios::binary);
        work << data.string() << "/\r\ntemp_fil.tmp\r\nnul\r\n";
        for (int pen = 1; pen <= 9; ++pen) work << "pen " << pen << " " << pen << "\r\n";
    }

    Tmux t(editorsTmux());
    const fs::path rc = root / "rc";
    t.start("cd " + shellQuoted(root.string()) + " && TAVIK=" + shellQuoted(home.string()) + " " + shellQuoted(binary.string()) +
            "; echo $? > " + shellQuoted(rc.string()) + "; sleep 60");

    ASSERT_TRUE(t.waitFor(u8"FULL PASS")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Enter");
    // The load dialog lists SAMPLE; Return and y load it.
    ASSERT_TRUE(t.waitFor(u8"データの読み込み")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"SAMPLE")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"読み込むデータ名はこれでいいですか･･･ SAMPLE ?")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"縦断図作成data  :SAMPLE")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"   100.000")) << t.screen();

    // The vertical scale (first cell of the third line): 100 -> 250.
    t.keys("Down Down");
    t.type("250");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"   250.000")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"EEEEEEEE")) << t.screen();
    t.keys("y");
    // The save dialog starts on the loaded file: Return, y, and no overwrite
    // question follows.
    ASSERT_TRUE(t.waitFor(u8"データの記憶")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"書き込むデータ名はこれでいいですか･･･  SAMPLE ?")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(waitForFile(rc)) << t.screen();
    EXPECT_EQ(readFile(rc), "0\n");

    auto after = filesOf(data);
    ASSERT_EQ(after.size(), before.size());
    std::string expectedTd = before.at("SAMPLE.td");
    const std::string oldLine = "\r\n    100.000    500.000      7.000\r\n";
    const std::size_t at = expectedTd.find(oldLine);
    ASSERT_NE(at, std::string::npos);
    expectedTd.replace(at, oldLine.size(), "\r\n    250.000    500.000      7.000\r\n");
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after.at(name), name == "SAMPLE.td" ? expectedTd : bytes) << name;
    }
}
