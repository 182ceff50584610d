// End to end on the real binary in tmux: SAMPLE (a copy in a data directory
// of its own) is opened through the load dialog, one setting is changed on
// the settings screen, and the project is saved over itself. The saved file
// set differs from the original in that one value only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/e2e_support.h"

namespace fs = std::filesystem;

using namespace tavik::e2e;

TEST(EditorsEndToEnd, OpenSampleChangeOneSettingAndSave) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(EditorSession::binary()));
    // A scratch directory of its own, removed afterwards; the screens are
    // looked at for up to 10 seconds.
    EditorSession session("editors1", 10);
    const fs::path& data = session.data;
    session.copySample();
    const auto before = tavik::test::snapshot(data);
    Tmux& t = session.tmux;
    ASSERT_TRUE(session.start()) << t.screen();

    // The load dialog lists SAMPLE; Return and y load it.
    ASSERT_EQ(session.openSample(), "");
    // The vertical scale 100 -> 250, END? yes.
    ASSERT_EQ(changeTheScaleAndLeave(t), "");
    // The save dialog starts on the loaded file: Return, y, and no overwrite
    // question follows.
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"書き込むデータ名はこれでいいですか･･･  SAMPLE ?")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(session.exitStatus(), "0\n") << t.screen();

    auto after = tavik::test::snapshot(data);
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
