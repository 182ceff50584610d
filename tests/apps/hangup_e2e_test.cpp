// Hang-ups in tmux: the terminal closed (or SIGTERM) with an edit pending
// keeps the edit as the project's recovery set; the next open offers it
// with the time it was written; restored it is there and goes once saved,
// declined it is gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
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


bool waitForGone(const fs::path& path, int tries = 400) {
    for (int k = 0; k < tries; ++k) {
        if (!fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

}  // namespace

TEST(HangUpEndToEnd, AnEditPendingAtAHangUpIsOfferedAtTheNextOpen) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    const fs::path root = fs::path(TAVIK_BINARY_DIR) / "e2e-hang-up";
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
    const std::string original = readFile(data / "SAMPLE.td");
    const fs::path recovery = data / ".SAMPLE.td.recover";
    auto editScale = [](Copy& c, const std::string& value) {
        c.t.keys("Down Down");
        c.t.type(value);
        c.t.keys("Enter");
        ASSERT_TRUE(c.t.waitFor("   " + value + ".000")) << c.t.screen();
    };

    // The terminal goes (tmux gone: SIGHUP) with the scale edited to 250.
    {
        Copy a("hangupA", root, home);
        a.openSample();
        ASSERT_TRUE(a.t.waitFor(u8"縦断図作成data  :SAMPLE")) << a.t.screen();
        editScale(a, "250");
        a.t.keys("Down");  // on to the next field; nothing saved
        run(a.t.tmux + "kill-server 2>/dev/null");
        ASSERT_TRUE(waitForFile(recovery));
        ASSERT_TRUE(waitForGone(data / ".SAMPLE.td.lock"));
    }
    EXPECT_EQ(readFile(data / "SAMPLE.td"), original);  // nothing saved over the set

    // Opened again: offered with its time; restored, the edit is there, and
    // the recovery set goes once the project is saved.
    {
        Copy b("hangupB", root, home);
        b.openSample();
        ASSERT_TRUE(b.t.waitFor(u8"保存されていない修正が残っています")) << b.t.screen();
        const std::string offer = b.t.screen();
        // "(2026-12-21 03:10:11 に書かれたもの)": when it was written.
        EXPECT_TRUE(std::regex_search(offer, std::regex(R"(\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )"))) << offer;
        EXPECT_NE(offer.find(reinterpret_cast<const char*>(u8"に書かれたもの)")), std::string::npos) << offer;
        b.t.keys("y");
        ASSERT_TRUE(b.t.waitFor(u8"縦断図作成data  :SAMPLE")) << b.t.screen();
        ASSERT_TRUE(b.t.waitFor("   250.000")) << b.t.screen();
        EXPECT_TRUE(fs::exists(recovery));  // until saved
        b.save();
        b.end();
    }
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    250.000    500.000      7.000");
    EXPECT_FALSE(fs::exists(recovery));

    // SIGTERM with an edit pending: kept too; declined at the next open, it
    // is gone and the saved project opens as it is.
    {
        Copy c("hangupC", root, home);
        c.openSample();
        ASSERT_TRUE(c.t.waitFor(u8"縦断図作成data  :SAMPLE")) << c.t.screen();
        editScale(c, "300");
        const std::string lock = readFile(data / ".SAMPLE.td.lock");
        const long pid = std::atol(lock.substr(lock.find('\t', lock.find('\t') + 1) + 1).c_str());
        ASSERT_GT(pid, 1) << lock;
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
        ASSERT_TRUE(waitForFile(recovery));
        ASSERT_TRUE(waitForFile(c.rc)) << c.t.screen();
        EXPECT_EQ(readFile(c.rc), "143\n");  // ended by the signal, after keeping the edit
    }
    {
        Copy d("hangupD", root, home);
        d.openSample();
        ASSERT_TRUE(d.t.waitFor(u8"保存されていない修正が残っています")) << d.t.screen();
        d.t.keys("n");
        ASSERT_TRUE(d.t.waitFor(u8"縦断図作成data  :SAMPLE")) << d.t.screen();
        ASSERT_TRUE(d.t.waitFor("   250.000")) << d.t.screen();
        EXPECT_FALSE(fs::exists(recovery));
        d.t.keys("Escape");
        ASSERT_TRUE(d.t.waitFor(u8"EEEEEEEE")) << d.t.screen();
        d.t.keys("n");  // back to editing
        ASSERT_TRUE(d.t.waitFor(u8"縦断図の設定")) << d.t.screen();
        // Nothing edited: a hang-up now keeps nothing.
        run(d.t.tmux + "kill-server 2>/dev/null");
        ASSERT_TRUE(waitForGone(data / ".SAMPLE.td.lock"));
    }
    EXPECT_FALSE(fs::exists(recovery));
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    250.000    500.000      7.000");
}
