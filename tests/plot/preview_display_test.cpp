// The preview shown inline on a real terminal (a pseudo-terminal here).
#include "plot/preview_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/terminal_console.h"
#include "support/pty.h"

namespace tavik {
namespace {

class PreviewOnTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        winsize ws{25, 80, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        rasterPoint(preview, 10, 10, 4);
    }
    void TearDown() override {
        unsetenv("TAVIK_IMAGES");
        ::close(master);
        ::close(slave);
    }
    // Everything the program has sent so far.
    std::string drain() { return test::sentSoFar(master, slave, sentAfterMark); }
    int master = -1, slave = -1;
    std::string sentAfterMark;  // what came after the last mark
    Raster preview;
};

TEST_F(PreviewOnTerminal, SixelImageStaysUntilDoneThenTheScreenIsRedrawn) {
    setenv("TAVIK_IMAGES", "sixel", 1);
    TerminalConsole terminal(slave, slave);
    std::string error;
    ASSERT_TRUE(terminal.start(error)) << error;
    Console console(terminal);
    printText(console, "Hit any key !!");
    flushScreen(console);
    drain();

    ASSERT_TRUE(showPreview(console, preview));
    std::string sent = drain();
    ASSERT_EQ(sent.rfind("\x1b" "7\x1b[2;1H\x1bP0;1;0q", 0), 0u) << sent.substr(0, 30);
    EXPECT_TRUE(sent.ends_with("\x1b\\\x1b" "8"));
    flushScreen(console);  // the wait for the key: nothing changed, nothing sent
    EXPECT_EQ(drain(), "");

    hidePreview(console);
    clearScreen(console);
    flushScreen(console);
    EXPECT_NE(drain().find("\x1b[2J"), std::string::npos);  // the whole screen drawn anew
    terminal.stop();
}

TEST_F(PreviewOnTerminal, KittyImageIsDeletedAfterwards) {
    setenv("TAVIK_IMAGES", "kitty", 1);
    TerminalConsole terminal(slave, slave);
    std::string error;
    ASSERT_TRUE(terminal.start(error)) << error;
    Console console(terminal);
    flushScreen(console);
    drain();
    ASSERT_TRUE(showPreview(console, preview));
    EXPECT_NE(drain().find("\x1b[2;1H\x1b_Ga=T,f=100,"), std::string::npos);
    hidePreview(console);
    EXPECT_NE(drain().find("\x1b_Ga=d,d=I,"), std::string::npos);
    terminal.stop();
}

TEST_F(PreviewOnTerminal, NoProtocolOrNoTerminalShowsNothing) {
    setenv("TAVIK_IMAGES", "none", 1);
    TerminalConsole terminal(slave, slave);
    std::string error;
    ASSERT_TRUE(terminal.start(error)) << error;
    Console console(terminal);
    flushScreen(console);
    drain();
    EXPECT_FALSE(showPreview(console, preview));
    EXPECT_EQ(drain(), "");
    terminal.stop();

    setenv("TAVIK_IMAGES", "sixel", 1);
    HeadlessConsole keys;
    Console headless(keys);
    EXPECT_FALSE(showPreview(headless, preview));
}

}  // namespace
}  // namespace tavik
