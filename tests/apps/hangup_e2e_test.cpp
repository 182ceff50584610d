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

#include "apps/tavik_copy.h"

namespace fs = std::filesystem;

namespace {

using namespace tavik::e2e;

}  // namespace

TEST(HangUpEndToEnd, AnEditPendingAtAHangUpIsOfferedAtTheNextOpen) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("hang-up");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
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
        // The user's own edits: no other user named.
        EXPECT_EQ(offer.find(reinterpret_cast<const char*>(u8" の修正です。n で捨てると")), std::string::npos) << offer;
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

// Every end but SIGKILL takes the lock file with it: interrupt and quit
// (which end the program at once, the edits not kept) as well as a hang-up.
TEST(HangUpEndToEnd, InterruptAndQuitRemoveTheLockFile) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("end-signals");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    const fs::path lockFile = data / ".SAMPLE.td.lock";
    for (auto [sig, name] : {std::pair{SIGINT, "int"}, std::pair{SIGQUIT, "quit"}, std::pair{SIGUSR1, "usr1"}}) {
        SCOPED_TRACE(name);
        Copy a((std::string("signal") + name).c_str(), root, home);
        a.openSample();
        ASSERT_TRUE(a.t.waitFor(u8"縦断図作成data  :SAMPLE")) << a.t.screen();
        ASSERT_TRUE(waitForFile(lockFile));
        const std::string lock = readFile(lockFile);
        const long pid = std::atol(lock.substr(lock.find('\t', lock.find('\t') + 1) + 1).c_str());
        ASSERT_GT(pid, 1) << lock;
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), sig), 0);
        ASSERT_TRUE(waitForFile(a.rc)) << a.t.screen();
        // Ended by the signal itself (the shell says 128 + its number).
        EXPECT_EQ(readFile(a.rc), std::to_string(128 + sig) + "\n");
        EXPECT_FALSE(fs::exists(lockFile));
        EXPECT_FALSE(fs::exists(data / ".SAMPLE.td.recover"));  // the edits are not kept, as before
    }
}

// Where the lock cannot be had (here a directory stands at its name), the
// program says so before it opens the project and asks; any key but y goes
// back to the menu, y opens it; tavcsv refuses to import.
TEST(HangUpEndToEnd, ALockThatCannotBeTakenIsToldBeforeEditing) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("no-lock");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    fs::create_directory(data / ".SAMPLE.td.lock");
    {
        Copy a("nolockA", root, home);
        a.openSample();
        ASSERT_TRUE(a.t.waitFor(u8"をロックできません")) << a.t.screen();
        EXPECT_NE(a.t.screen().find(".SAMPLE.td.lock"), std::string::npos) << a.t.screen();
        EXPECT_NE(a.t.screen().find(reinterpret_cast<const char*>(u8"y : それでも開く")), std::string::npos);
        a.t.keys("n");
        a.end();
    }
    {
        Copy b("nolockB", root, home);
        b.openSample();
        ASSERT_TRUE(b.t.waitFor(u8"をロックできません")) << b.t.screen();
        b.t.keys("y");
        ASSERT_TRUE(b.t.waitFor(u8"縦断図作成data  :SAMPLE")) << b.t.screen();
        b.leaveWithoutSaving();
        b.end();
    }
    const std::string td = readFile(data / "SAMPLE.td");
    std::string out;
    EXPECT_EQ(run("cd " + shellQuoted(data) + " && " + shellQuoted(std::string(TAVIK_BINARY_DIR) + "/bin/tavcsv") +
                      " export SAMPLE && " + shellQuoted(std::string(TAVIK_BINARY_DIR) + "/bin/tavcsv") +
                      " import SAMPLE SAMPLE.csv 2>&1 >/dev/null",
                  out),
              1)
        << out;
    EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"をロックできません")), std::string::npos) << out;
    EXPECT_EQ(readFile(data / "SAMPLE.td"), td);
    EXPECT_TRUE(fs::is_directory(data / ".SAMPLE.td.lock"));
}

// A hang-up keeps an edit; then tavcsv imports into the project. The next
// open says which files changed after the edit and when; restored, the save
// names them and asks, and any key but y keeps the import.
TEST(HangUpEndToEnd, ARestoreOverALaterImportNamesItAndTheSaveAsks) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("restore-later");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    const std::string tavcsv = std::string(TAVIK_BINARY_DIR) + "/bin/tavcsv";
    {
        Copy a("laterA", root, home);
        a.openSample();
        ASSERT_TRUE(a.t.waitFor(u8"縦断図作成data  :SAMPLE")) << a.t.screen();
        a.setScale("250");
        a.hangUp(data);
    }
    std::string out;
    ASSERT_EQ(run("cd " + shellQuoted(data) + " && " + shellQuoted(tavcsv) + " export SAMPLE -o " + shellQuoted(root) +
                      " && sed -i 's/^0.000,12.550/0.000,20.500/' " + shellQuoted(root / "SAMPLE.JG1.csv") + " && " +
                      shellQuoted(tavcsv) + " import SAMPLE " + shellQuoted(root / "SAMPLE.JG1.csv") + " 2>&1",
                  out),
              0)
        << out;
    ASSERT_NE(readFile(data / "SAMPLE.JG1").find("20.500"), std::string::npos);
    {
        Copy b("laterB", root, home);
        b.openSample();
        ASSERT_TRUE(b.t.waitFor(u8"ほかで変更されています")) << b.t.screen();
        const std::string offer = b.t.screen();
        EXPECT_NE(offer.find("SAMPLE.JG1  "), std::string::npos) << offer;
        EXPECT_NE(offer.find(reinterpret_cast<const char*>(u8"に変更")), std::string::npos) << offer;
        EXPECT_NE(offer.find(reinterpret_cast<const char*>(u8"y : 復元する      n : 捨てる")), std::string::npos);
        b.t.keys("y");
        ASSERT_TRUE(b.t.waitFor(u8"縦断図作成data  :SAMPLE")) << b.t.screen();
        ASSERT_TRUE(b.t.waitFor("   250.000")) << b.t.screen();
        b.save();
        ASSERT_TRUE(b.t.waitFor(u8"は読み込んだ後に、ほかで変更されています。")) << b.t.screen();
        EXPECT_NE(b.t.screen().find("SAMPLE.JG1"), std::string::npos) << b.t.screen();
        b.t.keys("Enter");  // no: back to editing
        ASSERT_TRUE(b.t.waitFor(u8"縦断図の設定")) << b.t.screen();
        EXPECT_NE(readFile(data / "SAMPLE.JG1").find("20.500"), std::string::npos);  // the import stands
        // Asked again, y writes the kept edits over it: the user's choice.
        b.save();
        ASSERT_TRUE(b.t.waitFor(u8"ほかで変更されています")) << b.t.screen();
        b.t.keys("y");
        b.end();
    }
    EXPECT_EQ(readFile(data / "SAMPLE.JG1").find("20.500"), std::string::npos);
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    250.000    500.000      7.000");
    EXPECT_FALSE(fs::exists(data / ".SAMPLE.td.recover"));
}

// The data disk full (a small tmpfs, so as root only): SIGTERM keeps the
// edit in the state directory, the next open offers it from there; with no
// state directory either, one line on the terminal says it was kept nowhere.
TEST(HangUpEndToEnd, AFullDiskKeepsTheEditInTheStateDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs as the full disk";
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("full-disk");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    fs::create_directories(root / "keep");
    for (const auto& e : fs::directory_iterator(data)) fs::copy_file(e.path(), root / "keep" / e.path().filename());
    std::string out;
    if (run("mount -t tmpfs -o size=256k tmpfs " + shellQuoted(data) + " 2>&1", out) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << out;
    struct Unmount {
        fs::path at;
        ~Unmount() {
            std::string o;
            run("umount -l " + shellQuoted(at) + " 2>&1", o);
        }
    } unmount{data};
    for (const auto& e : fs::directory_iterator(root / "keep")) fs::copy_file(e.path(), data / e.path().filename());
    run("dd if=/dev/zero of=" + shellQuoted(data / "filler") + " bs=4k 2>&1", out);
    ASSERT_NE(out.find("No space left"), std::string::npos) << out;
    auto editAndTerminate = [&](Copy& c, const std::string& scale) {
        c.openSample();
        ASSERT_TRUE(c.t.waitFor(u8"縦断図作成data  :SAMPLE")) << c.t.screen();
        c.t.keys("Down Down");
        c.t.type(scale);
        c.t.keys("Enter");
        ASSERT_TRUE(c.t.waitFor("   " + scale + ".000")) << c.t.screen();
        // (The lock's note of who holds it did not fit on the disk.)
        std::string pane, child;
        run(c.t.tmux + "list-panes -F '#{pane_pid}'", pane);
        run("pgrep -P " + std::to_string(std::atol(pane.c_str())) + " tavik", child);
        const long pid = std::atol(child.c_str());
        ASSERT_GT(pid, 1) << pane << child;
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
        ASSERT_TRUE(waitForFile(c.rc)) << c.t.screen();
        EXPECT_EQ(readFile(c.rc), "143\n");
    };
    const std::string state = "XDG_STATE_HOME=" + shellQuoted(root / "state") + " ";
    {
        Copy a("fullA", root, home, state);
        editAndTerminate(a, "250");
    }
    EXPECT_FALSE(fs::exists(data / ".SAMPLE.td.recover"));
    int kept = 0;
    for (const auto& e : fs::directory_iterator(root / "state" / "tavik"))
        kept += e.path().filename().string().rfind("SAMPLE.td.", 0) == 0;
    EXPECT_EQ(kept, 1);
    {
        Copy b("fullB", root, home, state);
        b.openSample();
        ASSERT_TRUE(b.t.waitFor(u8"保存されていない修正が残っています")) << b.t.screen();
        b.t.keys("y");
        ASSERT_TRUE(b.t.waitFor("   250.000")) << b.t.screen();
        run("rm " + shellQuoted(data / "filler"), out);  // room again: the save goes through
        b.save();
        b.end();
    }
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    250.000    500.000      7.000");
    EXPECT_TRUE(fs::is_empty(root / "state" / "tavik"));

    // Kept nowhere: the disk full again and the state directory impossible.
    run("dd if=/dev/zero of=" + shellQuoted(data / "filler") + " bs=4k 2>&1", out);
    writeFile(root / "nostate", "a file, not a directory");
    {
        Copy c("fullC", root, home, "XDG_STATE_HOME=" + shellQuoted(root / "nostate") + " ");
        editAndTerminate(c, "300");
        ASSERT_TRUE(c.t.waitFor(u8"保存されていない修正を残せませんでした")) << c.t.screen();
    }
}

// A recovery set that was cut short is named at the open, not passed over:
// any key but n keeps it, n removes it; the project opens as saved.
TEST(HangUpEndToEnd, ADamagedRecoverySetIsNamedAtTheOpen) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("damaged-recovery");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    const fs::path recovery = data / ".SAMPLE.td.recover";
    writeFile(recovery, "");
    for (const char* key : {"Enter", "n"}) {
        SCOPED_TRACE(key);
        Copy a((std::string("damaged") + key).c_str(), root, home);
        a.openSample();
        ASSERT_TRUE(a.t.waitFor(u8"復元できません")) << a.t.screen();
        EXPECT_NE(a.t.screen().find(".SAMPLE.td.recover"), std::string::npos) << a.t.screen();
        EXPECT_NE(a.t.screen().find(reinterpret_cast<const char*>(u8"空です")), std::string::npos) << a.t.screen();
        a.t.keys(key);
        ASSERT_TRUE(a.t.waitFor(u8"縦断図作成data  :SAMPLE")) << a.t.screen();
        EXPECT_EQ(fs::exists(recovery), std::string(key) != "n");
        a.leaveWithoutSaving();
        a.end();
    }
}
