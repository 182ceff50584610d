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

#include "apps/tavik_copy.h"

namespace fs = std::filesystem;

namespace {

using namespace tavik::e2e;

}  // namespace

TEST(TwoCopiesEndToEnd, TheSecondIsToldAtOpenAndItsSaveAsksBeforeOverwriting) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("two-copies");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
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
