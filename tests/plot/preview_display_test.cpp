// The preview shown inline on a real terminal (a pseudo-terminal here).
#include "plot/preview_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <chrono>
#include <cstdlib>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/inline_image.h"
#include "platform/terminal_console.h"
#include "support/pty.h"

namespace tavik {
namespace {

// Holds both ends of a pseudo-terminal: the program under test reads and writes the slave, while
// the test reads from the master what a terminal would receive.
class PreviewOnTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        winsize ws{25, 80, 640, 400};  // 8 x 16 pixel cells: no size query
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        // Without O_NONBLOCK a read from the master would hang once the program's output is used
        // up, and the tests that expect no output could not finish.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        rasterPoint(preview, 10, 10, 4);
    }
    // The tests pick the image protocol through TAVIK_IMAGES, which belongs to the process, so it
    // is cleared before the next test.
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
    // Throws away the start-up output and the first screen, so that the next drain returns the
    // picture's bytes alone.
    drain();

    ASSERT_TRUE(showPreview(console, preview));
    std::string sent = drain();
    // The cursor is saved, moved to row 2 and the sixel data begun there, which leaves the message
    // in row 1 readable. The literal is split before the 7 because a hex escape takes in all hex
    // digits that follow it.
    ASSERT_EQ(sent.rfind("\x1b" "7\x1b[2;1H\x1bP0;1;0q", 0), 0u) << sent.substr(0, 30);
    EXPECT_TRUE(sent.ends_with("\x1b\\\x1b" "8"));
    flushScreen(console);  // the wait for the key: nothing changed, nothing sent
    EXPECT_EQ(drain(), "");

    // Sixel pixels become part of the screen and have no delete command. Hiding must therefore
    // make the next flush redraw everything, even cells whose text has not changed.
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
    // A kitty image is removed by its own delete command, and hidePreview sends it without waiting
    // for a flush.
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
    // Sixel is forced here, so the refusal comes from the backend, which has no terminal to draw
    // on.
    EXPECT_FALSE(showPreview(headless, preview));
}

// The terminal is asked: replies come in before the queries are read here,
// as a fast terminal's would.
class AskingTerminal : public PreviewOnTerminal {
protected:
    void SetUp() override {
        // The base opens the slave, so it must run before the ioctl that overwrites the window
        // size.
        PreviewOnTerminal::SetUp();
        winsize ws{25, 80, 0, 0};  // no pixel size: it is asked too
        ioctl(slave, TIOCSWINSZ, &ws);
        const char* term = getenv("TERM");
        savedTerm = term ? term : "";
        // Tells an unset TERM from an empty one, so that TearDown can restore either state
        // exactly.
        hadTerm = term != nullptr;
        unsetenv("TAVIK_IMAGES");
        unsetenv("KITTY_WINDOW_ID");
        unsetenv("TERM_PROGRAM");
        setenv("TERM", "xterm", 1);
    }
    void TearDown() override {
        if (hadTerm) setenv("TERM", savedTerm.c_str(), 1);
        else unsetenv("TERM");
        PreviewOnTerminal::TearDown();
    }
    // Bytes written to the master reach the program as if typed. A failed ASSERT in here returns
    // from this helper only; the test goes on.
    void reply(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    std::string savedTerm;
    bool hadTerm = false;
};

TEST_F(AskingTerminal, SixelTerminalIsFoundByItsDeviceAttributes) {
    TerminalConsole terminal(slave, slave);
    std::string error;
    ASSERT_TRUE(terminal.start(error)) << error;
    drain();
    // A key typed just before the answers is kept.
    reply("x\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;22c");
    // The size reply gives height before width, so 6;13;6t means cells 13 high and 6 wide. The 4
    // in the attribute list stands for sixel.
    ImageSupport s = terminal.imageSupport();
    EXPECT_EQ(s.protocol, InlineImageProtocol::Sixel);
    EXPECT_EQ(s.cellWidth, 6);
    EXPECT_EQ(s.cellHeight, 13);
    std::string asked = drain();
    EXPECT_NE(asked.find("\x1b_Gi=31,"), std::string::npos);
    // The device attributes query goes last: terminals answer in order, so its reply shows that no
    // earlier answer is still on its way.
    EXPECT_TRUE(asked.ends_with("\x1b[16t\x1b[14t\x1b[c")) << asked;
    EXPECT_EQ(terminal.readKey(false), "x");
    // Asked once: the second time nothing is sent.
    s = terminal.imageSupport();
    EXPECT_EQ(s.protocol, InlineImageProtocol::Sixel);
    EXPECT_EQ(s.cellHeight, 13);
    EXPECT_EQ(drain(), "");

    // The picture is fitted to 80 x 23 cells of 6 x 13 pixels.
    Console console(terminal);
    printText(console, "Hit any key !!");
    ASSERT_TRUE(showPreview(console, preview));
    // The area is 480 x 299 pixels. At 299 high the 640 x 400 picture is 478.4 wide, cut to 478,
    // so the height sets the scale.
    std::string sent = drain();
    EXPECT_NE(sent.find("\x1b[2;1H\x1bP0;1;0q\"1;1;478;299#"), std::string::npos);
    terminal.stop();
}

TEST_F(AskingTerminal, KittyAnswerAndTextAreaSize) {
    TerminalConsole terminal(slave, slave);
    std::string error;
    ASSERT_TRUE(terminal.start(error)) << error;
    drain();
    reply("\x1b_Gi=31;OK\x1b\\\x1b[4;500;800t\x1b[?62;22c");
    ImageSupport s = terminal.imageSupport();
    EXPECT_EQ(s.protocol, InlineImageProtocol::Kitty);
    EXPECT_EQ(s.cellWidth, 10);  // 800 / 80
    EXPECT_EQ(s.cellHeight, 20);  // 500 / 25
    Console console(terminal);
    // Scaled to the 460 pixels of 23 rows, the 640 x 400 picture is 736 wide; that is 73.6 columns
    // of 10, rounded up to 74.
    ASSERT_TRUE(showPreview(console, preview));
    // 80 x 23 cells of 10 x 20: 736 x 460 pixels over 74 x 23 cells.
    EXPECT_NE(drain().find("\x1b[2;1H\x1b_Ga=T,f=100,q=2,C=1,c=74,r=23,i="), std::string::npos);
    terminal.stop();
}

TEST_F(AskingTerminal, SilentTerminalFallsBackToTheEnvironmentInTime) {
    for (const char* term : {"xterm", "mlterm"}) {
        setenv("TERM", term, 1);
        TerminalConsole terminal(slave, slave);
        // Set before imageSupport, which does the waiting. The limit of 1000 ms checked below
        // leaves a slow machine ample room above these 100.
        terminal.imageQueryTimeoutMs = 100;
        std::string error;
        ASSERT_TRUE(terminal.start(error)) << error;
        drain();
        auto before = std::chrono::steady_clock::now();
        ImageSupport s = terminal.imageSupport();
        auto waited = std::chrono::steady_clock::now() - before;
        EXPECT_LT(waited, std::chrono::milliseconds(1000)) << term;
        EXPECT_EQ(s.protocol, std::string(term) == "mlterm" ? InlineImageProtocol::Sixel : InlineImageProtocol::None)
            << term;
        // Neither the window size nor a reply gave pixels, so the cell size stays 0, meaning
        // unknown.
        EXPECT_EQ(s.cellWidth, 0) << term;
        // What a terminal might have shown of the queries is drawn over.
        Console console(terminal);
        flushScreen(console);
        EXPECT_NE(drain().find("\x1b[2J"), std::string::npos) << term;
        terminal.stop();
    }
}

TEST_F(AskingTerminal, ForcedChoiceIsNotAsked) {
    setenv("TAVIK_IMAGES", "none", 1);
    // The cell size comes from the window size alone, 480 / 80 = 6 and 325 / 25 = 13, and is
    // filled in even when the protocol is None.
    winsize ws{25, 80, 480, 325};
    ioctl(slave, TIOCSWINSZ, &ws);
    TerminalConsole terminal(slave, slave);
    std::string error;
    ASSERT_TRUE(terminal.start(error)) << error;
    drain();
    ImageSupport s = terminal.imageSupport();
    EXPECT_EQ(s.protocol, InlineImageProtocol::None);
    EXPECT_EQ(s.cellWidth, 6);
    EXPECT_EQ(s.cellHeight, 13);
    EXPECT_EQ(drain(), "");  // nothing asked
    terminal.stop();
}

}  // namespace
}  // namespace tavik
