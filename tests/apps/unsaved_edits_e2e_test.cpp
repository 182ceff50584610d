// End to end on the real binary in tmux: an edit of SAMPLE that the save
// dialog declined, a plot of it to a file (the screen naming what was
// written), then Esc on the main menu asks before the edit is dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

using namespace tavik::e2e;

TEST(UnsavedEditsEndToEnd, EscOnTheMenuAsksBeforeTheEditIsLost) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    EditorSession session("unsaved", 10);
    const fs::path& data = session.data;
    session.copySample();
    const auto before = tavik::test::snapshot(data);
    Tmux& t = session.tmux;
    ASSERT_TRUE(session.start()) << t.screen();

    ASSERT_EQ(session.openSample(), "");
    // The vertical scale 100 -> 250, END? yes.
    ASSERT_EQ(changeTheScaleAndLeave(t), "");
    t.keys("Escape");  // 記録しない
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();

    // A plot uses the edit, and names the files it wrote.
    t.keys("x");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"Plotting(S:")) << t.screen();
    t.keys("f");
    ASSERT_TRUE(t.waitFor(u8"Hit any key !!")) << t.screen();
    ASSERT_TRUE(t.waitFor("HP-GL: " + (data / "SAMPLE.hpl").string())) << t.screen();
    EXPECT_TRUE(t.waitFor((data / "SAMPLE.png").string())) << t.screen();
    // tmux shows no images: the line after the preview's says where it can be seen.
    EXPECT_TRUE(t.waitFor(u8"絵を画面に出せる端末: xterm -ti vt340, mlterm, foot, WezTerm, kitty")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();

    // Esc: the question, naming the project and its keys; n goes back.
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"保存されていない変更があります: SAMPLE")) << t.screen();
    EXPECT_TRUE(t.waitFor(u8"y : 保存せずに終了      s : 保存してから終了      それ以外 : 戻る")) << t.screen();
    t.keys("n");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"保存されていない変更があります: SAMPLE")) << t.screen();
    t.keys("y");
    EXPECT_EQ(session.exitStatus(), "0\n") << t.screen();

    // The project's files as they were; the plot beside them.
    auto after = tavik::test::snapshot(data);
    for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name;
    EXPECT_TRUE(after.count("SAMPLE.hpl"));
}
