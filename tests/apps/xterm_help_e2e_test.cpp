// End to end in a real xterm of 80 x 24 on a virtual X display (Xvfb), the
// keys typed through the X server (xdotool): SAMPLE opened, the station grid
// reached, a cell half typed, the help key pressed and the page left with
// Esc. The window's pixels after Esc are those before the help key, and the
// typing goes on in the same cell. What xterm was sent is followed through
// its log (-l), which only tells when a screen has arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "apps/e2e_support.h"
#include "support/xterm.h"

namespace fs = std::filesystem;

using namespace tavik::e2e;

namespace {

// The xterm's session with the editors' home and data directories.
struct HelpSession : tavik::test::XtermSession {
    fs::path home = root / "home", data = root / "data";
    HelpSession() : XtermSession("xterm-help") { tavik::test::makeEditorHome(home, data); }
};

}  // namespace

TEST(XtermEndToEnd, TheGridsHelpPageOpensAndClosesWithTheScreenIntact) {
    if (std::string tool = tavik::test::missingXtermTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed (make deps installs it)";
    HelpSession s;
    tavik::test::copyExampleSample(s.data);
    const fs::path binary = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";

    ASSERT_TRUE(s.startDisplay());
    ASSERT_TRUE(s.startXterm("cd " + shellQuoted(s.root) + " && TAVIK=" + shellQuoted(s.home) + " " +
                             shellQuoted(binary) + "; echo $? > rc; sleep 30"))
        << "xterm's window did not appear: " << s.why;
    ASSERT_TRUE(s.waitForSent("FULL PASS", 0)) << readFile(s.log);  // started at 80 x 24, not refused

    // Each key once the screen before it has been drawn in full.
    auto step = [&](const std::string& key, const std::string& sent) {
        s.settledPixels();
        std::size_t from = s.logSize();
        s.key(key);
        return s.waitForSent(sent, from);
    };
    ASSERT_TRUE(step("Return", "PLOTTING"));
    ASSERT_TRUE(step("Return", "SAMPLE"));  // the load dialog's list
    ASSERT_TRUE(step("Return", " ? "));  // the question after the name
    ASSERT_TRUE(step("y", "100.000"));
    ASSERT_TRUE(step("F10", "-25"));  // the counts screen's pen/count row
    ASSERT_TRUE(step("F10", "KAN"));  // the station grid
    s.settledPixels();
    std::size_t at = s.logSize();
    s.key("Right");
    s.type("12");
    ASSERT_TRUE(s.waitForSent("2", at));  // only what changed is sent: the 2
    const std::string before = s.settledPixels();
    ASSERT_FALSE(before.empty());

    at = s.logSize();
    s.key("ctrl+g");
    ASSERT_TRUE(s.waitForSent("INR", at));  // the page of a text item names the structure codes
    ASSERT_TRUE(s.waitForSent("Esc / Ctrl-G", at));
    EXPECT_NE(s.settledPixels(), before);

    s.key("Escape");
    std::string after;
    for (int k = 0; k < 50 && after != before; ++k) after = s.settledPixels();
    EXPECT_TRUE(after == before) << "the grid is not as it was before the help page";

    // The half-typed cell goes on: 123 stored, shown in the cell.
    at = s.logSize();
    s.type("3");
    s.key("Return");
    ASSERT_TRUE(s.waitForSent("3", at));
    at = s.logSize();
    s.key("Left");
    ASSERT_TRUE(s.waitForSent("123", at)) << readFile(s.log).substr(at);
}
