// One copy of tavik running in a tmux window of its own, on a project in a
// scratch directory: the start-up, load and save steps the end-to-end tests
// of copies running side by side (the editing lock, hang-ups) walk through.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "apps/e2e_support.h"

namespace tavik::e2e {

namespace copy_fs = std::filesystem;

// A home (a small frame, the data directory, plots to the null device) and
// a data directory with SAMPLE, in a scratch directory of the test's own,
// removed with it.
struct SampleProject {
    test::ScratchDir dir;
    copy_fs::path root = dir.root, home = root / "home", data = root / "data";
    explicit SampleProject(const std::string& name) : dir(name) {
        copy_fs::create_directories(home);
        copy_fs::create_directories(data);
        for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
            copy_fs::copy_file(copy_fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, data / f);
        std::string work = data.string() + "/\r\ntemp_fil.tmp\r\nnul\r\n";
        for (int pen = 1; pen <= 9; ++pen) work += "pen " + std::to_string(pen) + " " + std::to_string(pen) + "\r\n";
        test::writeFile(home / "waku.mem", " 0            0             16000         10000\r\n");
        test::writeFile(home / "work.mem", work);
    }
};

inline TmuxOptions copyTmux(const char* name) {
    using namespace std::chrono_literals;
    return {.name = name, .session = "e2e", .utf8 = true, .quietStart = false, .quietCapture = true,
            .waitTries = 400, .waitStep = 25ms};
}

// Waits until the file is there with something in it (the shell's echo
// creates it before writing).
inline bool waitForFile(const copy_fs::path& path, int tries = 400) {
    for (int k = 0; k < tries; ++k) {
        std::error_code e;
        if (copy_fs::exists(path) && copy_fs::file_size(path, e) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// Waits until the file is gone.
inline bool waitForGone(const copy_fs::path& path, int tries = 400) {
    for (int k = 0; k < tries; ++k) {
        if (!copy_fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// One copy of the program started in `root` with the home `home`; its exit
// status is written to <name>.rc there. `runAs` goes before the program's
// name (a command that runs it as another user, say).
struct Copy {
    Tmux t;
    copy_fs::path rc;
    Copy(const char* name, const copy_fs::path& root, const copy_fs::path& home, const std::string& runAs = "")
        : t(copyTmux(name)), rc(root / (std::string(name) + ".rc")) {
        const copy_fs::path binary = copy_fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
        t.start("cd " + shellQuoted(root.string()) + " && TAVIK=" + shellQuoted(home.string()) + " " + runAs +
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
    // The vertical scale set to `value` on the settings screen.
    void setScale(const std::string& value) {
        t.keys("Down Down");
        t.type(value);
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("   " + value + ".000")) << t.screen();
    }
    // The vertical scale set to `value`, then ESC, END? yes, save over SAMPLE.
    void setScaleAndSave(const std::string& value) {
        setScale(value);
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
    // ESC, END? yes, and the save dialog left with ESC: nothing written.
    void leaveWithoutSaving() {
        t.keys("Escape");
        ASSERT_TRUE(t.waitFor(u8"EEEEEEEE")) << t.screen();
        t.keys("y");
        ASSERT_TRUE(t.waitFor(u8"データの記憶")) << t.screen();
        t.keys("Escape");
    }
    // The terminal goes (the tmux server killed: SIGHUP) while SAMPLE in
    // `data` is open with edits: its recovery set is written and its lock
    // given up.
    void hangUp(const copy_fs::path& data) {
        run(t.tmux + "kill-server 2>/dev/null");
        ASSERT_TRUE(waitForFile(data / ".SAMPLE.td.recover"));
        ASSERT_TRUE(waitForGone(data / ".SAMPLE.td.lock"));
    }
    void end() {
        ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(waitForFile(rc)) << t.screen();
        EXPECT_EQ(readFile(rc), "0\n");
    }
};

// The fourth line of a main file (the vertical scale).
inline std::string scaleLine(const std::string& td) {
    std::size_t at = td.find("\r\n", td.find("\r\n", td.find("\r\n") + 2) + 2);  // after line 3
    return td.substr(at + 2, td.find("\r\n", at + 2) - at - 2);
}

}  // namespace tavik::e2e
