#include "platform/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sjis.h"
#include "support/pty.h"

namespace tavik {
namespace {

// --- Rendering -------------------------------------------------------------

struct Render : ::testing::Test {
    ScreenModel model;
    TerminalView view;
    Render() {
        model.cursorVisible = false;
        renderScreen(model, view);  // the terminal now shows the blank screen
    }
    void put(int row, int column, char byte, bool trail = false, int fg = 7, int bg = 0) {
        model.cells[row - 1][column - 1] = ScreenCell{byte, static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg), trail};
    }
};

TEST_F(Render, NothingChangedSendsNothing) { EXPECT_EQ(renderScreen(model, view), ""); }

TEST_F(Render, FirstRenderClearsAndDrawsEveryCell) {
    TerminalView fresh;
    std::string out = renderScreen(model, fresh);
    EXPECT_EQ(out.substr(0, 26), "\x1b[?25l\x1b[0;37;40m\x1b[2J\x1b[1;1H");
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);  // every row positioned
    EXPECT_TRUE(fresh.valid);
}

TEST_F(Render, OneChangedCellIsPositionedAndColoured) {
    put(3, 5, 'X', false, 6, 0);
    EXPECT_EQ(renderScreen(model, view), "\x1b[33m\x1b[3;5HX\x1b[1;1H");
    put(3, 6, 'Y', false, 6, 3);  // yellow on magenta: only the background changes
    EXPECT_EQ(renderScreen(model, view), "\x1b[45m\x1b[3;6HY\x1b[1;1H");
    put(4, 1, 'Z', false, 2, 4);  // both change
    EXPECT_EQ(renderScreen(model, view), "\x1b[31;42m\x1b[4;1HZ\x1b[1;1H");
    // The cursor needs no move when drawing left it where it belongs.
    model.row = 4;
    model.column = 3;
    put(4, 2, 'W', false, 2, 4);
    EXPECT_EQ(renderScreen(model, view), "\x1b[4;2HW");
}

TEST_F(Render, DoubleByteCharacters) {
    put(1, 1, '\x8a');  // 漢
    put(1, 2, '\xbf', true);
    EXPECT_EQ(renderScreen(model, view), "\x1b[1;1H\xe6\xbc\xa2\x1b[1;1H");
    // Overwriting its second half redraws both cells.
    put(1, 1, ' ');
    put(1, 2, 'a');
    EXPECT_EQ(renderScreen(model, view), "\x1b[1;1H a\x1b[1;1H");
    // A glyph some terminals draw one column wide (○, 81 9B) is drawn over
    // two blanks, and what follows is positioned anew.
    put(2, 1, '\x81');
    put(2, 2, '\x9b', true);
    put(2, 3, 'z');
    EXPECT_EQ(renderScreen(model, view), "\x1b[2;1H  \x1b[2;1H\xe2\x97\x8b\x1b[2;3Hz\x1b[1;1H");
}

// A terminal under a Shift-JIS locale is sent the bytes as they are: 漢 as
// 8a bf (two columns), ｱ as b1, ○ without the blanks a UTF-8 terminal gets.
TEST_F(Render, ShiftJisTerminalGetsShiftJisBytes) {
    put(1, 1, '\x8a');
    put(1, 2, '\xbf', true);
    put(1, 3, '\xb1');
    put(2, 1, '\x81');
    put(2, 2, '\x9b', true);
    put(2, 3, '\x07');  // a control byte is still a blank
    TerminalView utf8View = view;
    EXPECT_EQ(renderScreen(model, view, true), "\x1b[1;1H\x8a\xbf\x1b[1;3H\xb1\x1b[2;1H\x81\x9b\x1b[2;3H \x1b[1;1H");
    EXPECT_EQ(renderScreen(model, utf8View),
              "\x1b[1;1H\xe6\xbc\xa2\x1b[1;3H\xef\xbd\xb1\x1b[2;1H  \x1b[2;1H\xe2\x97\x8b\x1b[2;3H \x1b[1;1H");
}

TEST_F(Render, ControlBytesNeverReachTheTerminal) {
    put(1, 1, '\x1b');
    put(1, 2, '\x07');
    put(1, 3, '\x9b');  // a lone lead byte
    EXPECT_EQ(renderScreen(model, view), "\x1b[1;1H  ?\x1b[1;1H");
}

TEST_F(Render, CursorShapeAndVisibility) {
    model.cursorVisible = true;
    model.cursorStart = 14;
    model.row = 5;
    model.column = 10;
    EXPECT_EQ(renderScreen(model, view), "\x1b[4 q\x1b[5;10H\x1b[?25h");
    model.cursorStart = 8;
    EXPECT_EQ(renderScreen(model, view), "\x1b[2 q");
    // A few cells are drawn with the cursor left on; a larger part hides it
    // meanwhile.
    put(1, 1, 'k');
    EXPECT_EQ(renderScreen(model, view), "\x1b[1;1Hk\x1b[5;10H");
    for (int c = 1; c <= 70; ++c) put(2, c, 'm');
    std::string big = renderScreen(model, view);
    EXPECT_EQ(big.substr(0, 12), "\x1b[?25l\x1b[2;1H");
    EXPECT_EQ(big.substr(big.size() - 13), "\x1b[5;10H\x1b[?25h");
    model.cursorVisible = false;
    EXPECT_EQ(renderScreen(model, view), "\x1b[?25l");
}

// --- A terminal of 24 rows ------------------------------------------------

TEST_F(Render, TwentyFourRowsLeaveOutTheLowestFreeRow) {
    struct Case {
        const char* what;
        std::vector<int> filled;  // rows holding text
        int cursorRow;
        int hidden;
    };
    std::vector<int> all;
    for (int r = 1; r <= 25; ++r) all.push_back(r);
    std::vector<int> allBut12 = all;
    allBut12.erase(allBut12.begin() + 11);
    const Case cases[] = {
        {"a screen that leaves row 25 free", {1, 3, 22, 24}, 3, 25},
        {"row 25 used, 23 free", {1, 22, 24, 25}, 22, 23},
        {"the cursor on the only free row is not left out", {1, 2, 3}, 25, 24},
        {"one free row in the middle", allBut12, 1, 12},
        {"every row used: scrolled by one", all, 25, 1},
        {"every row used, the cursor at the top", all, 1, 25},
    };
    for (const Case& c : cases) {
        ScreenModel m;
        for (int r : c.filled) m.cells[r - 1][0].byte = static_cast<char>('A' + (r - 1) % 26);
        m.row = c.cursorRow;
        EXPECT_EQ(rowHiddenAt24(m), c.hidden) << c.what;
    }
    // A field shown as a coloured blank is not free.
    ScreenModel m;
    m.cells[24][10].bg = 3;
    EXPECT_EQ(rowHiddenAt24(m), 24);
}

TEST_F(Render, TwentyFourRowsDrawTheRowsBelowTheLeftOutOneHigher) {
    // Rows 1..22 a table, 23 free, 24 the key bar, 25 a message; the cursor on 25.
    for (int r = 1; r <= 22; ++r) put(r, 1, static_cast<char>('a' + r % 26));
    put(24, 7, 'K', false, 0, 5);
    put(25, 2, 'M');
    model.row = 25;
    model.column = 3;
    model.cursorVisible = true;
    TerminalView fresh;
    std::string out = renderScreen(model, fresh, false, 24);
    EXPECT_NE(out.find("[22;1Hw"), std::string::npos);               // row 22 where it is
    EXPECT_NE(out.find("[23;1H      [30;46mK"), std::string::npos);  // the key bar one row up
    EXPECT_NE(out.find("[24;1H M"), std::string::npos);               // the message on the last row
    EXPECT_EQ(out.find("[25;"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 13), "\x1b[24;3H\x1b[?25h");  // the cursor with its row
    // Only what changed is sent afterwards, at the row it is shown on.
    model.cells[24][1].byte = 'N';
    EXPECT_EQ(renderScreen(model, fresh, false, 24), "[24;2HN");
    // At 25 rows the same model is drawn as it stands.
    TerminalView tall;
    out = renderScreen(model, tall, false, 25);
    EXPECT_NE(out.find("[25;1H N"), std::string::npos);
    EXPECT_NE(out.find("[24;1H      [30;46mK"), std::string::npos);
}

// The notice for a small terminal: every row within the width, down to 20
// columns, nothing of the text lost while rows remain.
TEST(TooSmallNotice, WrapsToTheWidth) {
    const std::string full = sjis(u8"tavik の画面には 80 x 24 以上の端末が要ります（今は ");
    for (int columns : {79, 60, 40, 21, 20}) {
        for (bool sjisOutput : {false, true}) {
            std::string out = tooSmallNotice(columns, 24, sjisOutput);
            ASSERT_EQ(out.rfind("\x1b[0;37;40m\x1b[2J\x1b[1;1H", 0), 0u);
            std::string joined;
            int rows = 0;
            for (std::size_t at = out.find("\x1b[", 1); at != std::string::npos;) {
                std::size_t h = out.find('H', at);
                std::size_t next = out.find("\x1b[", h);
                std::string line = out.substr(h + 1, next == std::string::npos ? std::string::npos : next - h - 1);
                std::string bytes = sjisOutput ? line : sjis(line);  // Shift-JIS bytes = columns
                EXPECT_LE(static_cast<int>(bytes.size()), columns) << columns << ": " << toUtf8(bytes);
                EXPECT_NE(bytes.front(), ' ');
                joined += bytes;
                ++rows;
                at = next;
            }
            EXPECT_GE(rows, columns <= 40 ? 3 : 2) << columns;
            std::string expected = full + std::to_string(columns) + " x 24" + sjis(u8"）。端末を広げてください。");
            std::string a, b;
            for (char ch : joined) if (ch != ' ') a += ch;
            for (char ch : expected) if (ch != ' ') b += ch;
            EXPECT_EQ(toUtf8(a), toUtf8(b)) << columns;
        }
    }
    // Only as many rows as there are.
    std::string two = tooSmallNotice(20, 2);
    EXPECT_NE(two.find("\x1b[2;1H"), std::string::npos);
    EXPECT_EQ(two.find("\x1b[3;1H"), std::string::npos);
}

// Shrunk while running: the notice, wrapped to the new width.
TEST(TooSmallNotice, ShownWhenTheTerminalShrinks) {
    int master = -1, slave = -1;
    winsize ws{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    {
        TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
        std::string error;
        ASSERT_TRUE(t.start(error)) << error;
        winsize small{10, 20, 0, 0};
        ioctl(slave, TIOCSWINSZ, &small);
        std::string out;
        char buf[8192];
        for (int k = 0; k < 20; ++k) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) out.append(buf, static_cast<std::size_t>(n));
            }
        }
        out.clear();
        ScreenModel m;
        t.present(m);
        for (int k = 0; k < 20; ++k) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) out.append(buf, static_cast<std::size_t>(n));
            }
        }
        EXPECT_EQ(out, tooSmallNotice(20, 10));
        t.stop();
    }
    close(master);
    close(slave);
}

TEST(TerminalColours, AnsiNumbers) {
    // black, blue, red, magenta, green, cyan, yellow, white
    const int expected[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ansiColour(i), expected[i]) << i;
}

// --- A real pseudo-terminal -----------------------------------------------

struct Pty : ::testing::Test {
    int master = -1, slave = -1;
    std::string sentAfterMark;  // what came after the last mark
    void open(unsigned short cols = 80, unsigned short rows = 25) {
        sentAfterMark.clear();
        winsize ws{rows, cols, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() override {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // Everything the program has sent so far.
    std::string drain() { return test::sentSoFar(master, slave, sentAfterMark); }
    void type(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    termios settings() {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

TEST_F(Pty, RawModeKeysAndRestore) {
    open();
    TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    EXPECT_NE(drain().find("\x1b[?1049h"), std::string::npos);
    termios raw = settings();
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_TRUE(raw.c_lflag & ISIG);

    EXPECT_EQ(t.readKey(false), "");
    type("\x1b[A");
    EXPECT_EQ(t.readKey(true), std::string("\0H", 2));
    t.escapeTimeoutMs = 20;
    type("\x1b");
    EXPECT_EQ(t.readKey(true), "\x1b");
    // A sequence whose second half comes in a later read.
    t.escapeTimeoutMs = 5000;
    type("\x1b[2");
    std::thread later([&] {
        EXPECT_TRUE(test::waitUntilTypedIsRead(slave));  // the first half has been read
        type("1~");
    });
    EXPECT_EQ(t.readKey(true), std::string("\0D", 2));  // f10
    later.join();
    // A character with no Shift-JIS form rings the bell and is skipped.
    drain();
    type("\xe2\x82\xac" "a");
    EXPECT_EQ(t.readKey(true), "a");
    EXPECT_EQ(drain(), "\a");

    ScreenModel m;
    m.cells[0][0].byte = 'Q';
    t.present(m);
    EXPECT_NE(drain().find('Q'), std::string::npos);

    t.stop();
    EXPECT_NE(drain().find("\x1b[?1049l"), std::string::npos);
    termios back = settings();
    EXPECT_TRUE(back.c_lflag & ICANON);
    EXPECT_TRUE(back.c_lflag & ECHO);
}

// Keys from a Shift-JIS terminal: 漢ｱ arrives as 8a bf b1, two keys; the
// same bytes from a UTF-8 terminal are no text and are refused.
TEST_F(Pty, ShiftJisTerminalKeys) {
    open();
    {
        TerminalConsole t(slave, slave, true);
        std::string error;
        ASSERT_TRUE(t.start(error)) << error;
        drain();
        type("\x8a\xbf\xb1");
        EXPECT_EQ(t.readKey(true), "\x8a\xbf");
        EXPECT_EQ(t.readKey(true), "\xb1");
        t.stop();
    }
    TerminalConsole t(slave, slave, false);
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    t.escapeTimeoutMs = 20;
    drain();
    type("\x8a\xbf\xb1" "a");
    EXPECT_EQ(t.readKey(true), "a");
    EXPECT_NE(drain().find('\a'), std::string::npos);
    t.stop();
}

// The cursor style is given back only when the program changed it, and as
// the terminal said it was (DECRQSS); a terminal that does not say gets the
// standard default, DECSCUSR 0.
TEST_F(Pty, CursorStyleIsGivenBackAsItWas) {
    struct Case {
        const char* what;
        const char* reply;  // the terminal's answer to the start-up query
        bool shapeShown;    // a visible cursor is drawn, so its shape is set
        const char* restored;  // the DECSCUSR sent at the end, "" for none
    } cases[] = {
        {"steady block user", "\x1bP1$r2 q\x1b\\\x1b[?62;22c", true, "\x1b[2 q"},
        {"blinking bar user", "\x1bP1$r5 q\x1b\\\x1b[?62;22c", true, "\x1b[5 q"},
        {"query not known", "\x1bP0$r\x1b\\\x1b[?62;22c", true, "\x1b[0 q"},
        {"silent terminal", "", true, "\x1b[0 q"},
        {"cursor never shown", "\x1bP1$r2 q\x1b\\\x1b[?62;22c", false, ""},
    };
    for (const Case& c : cases) {
        open();
        std::string seen;
        // The terminal: answers once the query has come.
        std::thread terminal([&] {
            for (int k = 0; k < 100 && seen.find("\x1b[c") == std::string::npos; ++k) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                char buf[4096];
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
            }
            if (*c.reply) type(c.reply);
        });
        TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
        t.startQueryTimeoutMs = 1000;
        std::string error;
        ASSERT_TRUE(t.start(error)) << error;
        terminal.join();
        EXPECT_NE(seen.find("\x1bP$q q\x1b\\\x1b[c"), std::string::npos) << c.what;
        ScreenModel m;
        m.cursorVisible = c.shapeShown;
        t.present(m);
        std::string shown = drain();
        EXPECT_EQ(shown.find("\x1b[4 q") != std::string::npos, c.shapeShown) << c.what;
        t.stop();
        std::string end = drain();
        std::size_t at = end.find(" q");
        EXPECT_EQ(at == std::string::npos ? std::string() : end.substr(at - 3, 5), c.restored) << c.what;
        EXPECT_NE(end.find("\x1b[?1049l"), std::string::npos) << c.what;
        close(master);
        close(slave);
        master = slave = -1;
    }
}

TEST_F(Pty, TooSmallIsRefusedAndTheTerminalLeftAlone) {
    struct Case {
        unsigned short cols, rows;
    };
    for (Case c : {Case{79, 25}, Case{80, 23}, Case{79, 24}}) {
        open(c.cols, c.rows);
        TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
        std::string error;
        EXPECT_FALSE(t.start(error));
        // One line, in the screen's language, with the size it found.
        EXPECT_EQ(error, tooSmallText(c.cols, c.rows));
        EXPECT_NE(error.find(sjis(u8"80 x 24 以上の端末が要ります（今は ") + std::to_string(c.cols) + " x " +
                             std::to_string(c.rows) + sjis(u8"）")),
                  std::string::npos)
            << error;
        EXPECT_EQ(drain(), "");
        EXPECT_TRUE(settings().c_lflag & ICANON);
        close(master);
        close(slave);
        master = slave = -1;
    }
}

// 80 x 24, today's default: taken, and the screen shown less the row it
// leaves free; a window that grows to 25 rows or shrinks back is drawn anew
// for its size.
TEST_F(Pty, TwentyFourRowsShowTheScreenAndFollowAResize) {
    open(80, 24);
    TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    drain();
    ScreenModel m;
    m.cells[0][0].byte = 'T';   // a title on row 1
    m.cells[20][0].byte = 'E';  // the last row of a table
    m.cells[23][5].byte = 'K';  // the key bar on row 24; rows 22, 23, 25 free
    m.row = 21;
    m.column = 2;
    t.present(m);
    std::string shown = drain();
    EXPECT_NE(shown.find("[24;1H     K"), std::string::npos) << shown;  // the key bar, on the last row
    EXPECT_EQ(shown.find("[25;"), std::string::npos) << shown;         // nothing below the window

    // The key bar's row free, something on row 25 instead: row 23 goes.
    m.cells[23][5].byte = ' ';
    m.cells[24][3].byte = 'L';
    t.present(m);
    shown = drain();
    EXPECT_NE(shown.find("[24;4HL"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("[25;"), std::string::npos) << shown;

    winsize bigger{25, 80, 0, 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &bigger), 0);
    raise(SIGWINCH);
    type("y");
    EXPECT_EQ(t.readKey(true), "y");
    shown = drain();
    EXPECT_NE(shown.find("[2J"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[25;1H   L"), std::string::npos) << shown;  // every row where the model has it

    winsize back{24, 80, 0, 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &back), 0);
    raise(SIGWINCH);
    type("z");
    EXPECT_EQ(t.readKey(true), "z");
    shown = drain();
    EXPECT_NE(shown.find("[2J"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[24;1H   L"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("[25;"), std::string::npos) << shown;
    EXPECT_EQ(t.imageSupport().screenRows, 24);
    t.stop();
}

TEST_F(Pty, EndedInputAnswersEscThenGivesUp) {
    open();
    TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    close(master);
    master = -1;
    EXPECT_EQ(t.readKey(true), "\x1b");
    EXPECT_EQ(t.readKey(false), "");
    EXPECT_THROW(
        for (int i = 0; i < 2000; ++i) t.readKey(true), ConsoleInputEnded);
}

// A signal that ends the program first gives the terminal back.
TEST_F(Pty, EndingSignalsRestoreTheTerminal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        open();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
            std::string error;
            if (!t.start(error)) _exit(3);
            char b = 1;
            if (write(ready[1], &b, 1) != 1) _exit(4);
            t.readKey(true);  // blocked here when the signal comes
            _exit(5);
        }
        char b = 0;
        ASSERT_EQ(read(ready[0], &b, 1), 1);
        close(ready[0]);
        close(ready[1]);
        EXPECT_FALSE(settings().c_lflag & ICANON);
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << sig;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_TRUE(settings().c_lflag & ICANON) << sig;
        EXPECT_TRUE(settings().c_lflag & ECHO) << sig;
        std::string out = drain();
        EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << sig;
        close(master);
        close(slave);
        master = slave = -1;
    }
}

// --- Enter and leave, stop and continue, a window that shrinks ---------------

// The bytes written by hand from what the terminal needs: the alternate
// screen, auto-wrap off (writing the last cell never scrolls), mouse button
// reports in the old and the SGR form, white on black, a cleared screen; and
// at the end all of it back in reverse order with the cursor shown. At the
// first start the terminal is asked its cursor style (DECRQSS, ended by a
// device attributes request every terminal answers); the style is set back
// at the end only when the program changed it, to what the terminal said,
// or to its default (0) when it did not say, as this pty does not.
const std::string kEnterBytes = "\x1b[?1049h\x1b[?7l\x1b[?1000h\x1b[?1006h\x1b[0;37;40m\x1b[2J";
const std::string kAskCursorStyle = "\x1bP$q q\x1b\\\x1b[c";
const std::string kLeaveBytes = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
const std::string kLeaveRestoringStyle = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

TEST_F(Pty, EnterAndLeaveSendExactlyTheirBytes) {
    open();
    TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    EXPECT_EQ(drain(), kEnterBytes + kAskCursorStyle);
    t.stop();
    EXPECT_EQ(drain(), kLeaveBytes);
    t.stop();  // a second stop sends nothing
    EXPECT_EQ(drain(), "");
}

// Ctrl-Z (SIGTSTP) gives the terminal back before the program stops; fg
// (SIGCONT) takes it again and the screen is drawn anew at the next read.
TEST_F(Pty, StopGivesTheTerminalBackAndContinueTakesItAgain) {
    open();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A job of its own, as a shell starts one (a stop signal to an
        // orphaned group would be dropped).
        setpgid(0, 0);
        TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
        std::string error;
        if (!t.start(error)) _exit(3);
        ScreenModel m;
        m.cells[4][9].byte = 'Q';
        t.present(m);
        char b = 1;
        if (write(ready[1], &b, 1) != 1) _exit(4);
        t.readKey(true);  // the screen is drawn again here after the continue
        t.readKey(true);
        _exit(5);
    }
    char b = 0;
    ASSERT_EQ(read(ready[0], &b, 1), 1);
    close(ready[0]);
    close(ready[1]);
    drain();
    kill(child, SIGTSTP);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(drain(), kLeaveRestoringStyle);
    EXPECT_TRUE(settings().c_lflag & ICANON);
    EXPECT_TRUE(settings().c_lflag & ECHO);

    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, WCONTINUED), child);
    EXPECT_TRUE(WIFCONTINUED(status));
    // Raw again, the enter bytes, then the whole screen, every row from its
    // first column: row 5 with its Q in column 10.
    const std::string rowFive = "\x1b[5;1H" + std::string(9, ' ') + "Q";
    std::string back = test::sentUntil(master, slave, sentAfterMark, rowFive);
    EXPECT_EQ(back.rfind(kEnterBytes, 0), 0u) << ::testing::PrintToString(back.substr(0, 120));
    EXPECT_NE(back.find(rowFive), std::string::npos);
    EXPECT_FALSE(settings().c_lflag & ICANON);

    kill(child, SIGTERM);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(drain(), kLeaveRestoringStyle);
    EXPECT_TRUE(settings().c_lflag & ICANON);
}

// SIGQUIT (Ctrl-\) ends the program as it would without us, after the
// terminal is given back.
TEST_F(Pty, QuitRestoresTheTerminal) {
    open();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);  // no core file for the test
        TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
        std::string error;
        if (!t.start(error)) _exit(3);
        char b = 1;
        if (write(ready[1], &b, 1) != 1) _exit(4);
        t.readKey(true);
        _exit(5);
    }
    char b = 0;
    ASSERT_EQ(read(ready[0], &b, 1), 1);
    close(ready[0]);
    close(ready[1]);
    drain();
    kill(child, SIGQUIT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    EXPECT_EQ(drain(), kLeaveBytes);
    EXPECT_TRUE(settings().c_lflag & ICANON);
    EXPECT_TRUE(settings().c_lflag & ECHO);
}

// A window made smaller while the program runs shows one line asking for a
// larger one and takes no keys; made large enough again, the screen is drawn
// anew and the keys count again.
TEST_F(Pty, AWindowShrinkingAtRunTimeShowsTheMessageUntilItGrowsAgain) {
    open();
    TerminalConsole t(slave, slave, false);  // a UTF-8 terminal, whatever the locale
    std::string error;
    ASSERT_TRUE(t.start(error)) << error;
    ScreenModel m;
    m.cells[4][9].byte = 'Q';
    t.present(m);
    drain();

    winsize small{20, 70, 0, 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &small), 0);
    raise(SIGWINCH);  // what the terminal sends its foreground job
    type("x");
    ASSERT_TRUE(test::waitUntilTypedArrives(slave));
    EXPECT_EQ(t.readKey(false), "");  // nothing is typed blind: the x is dropped
    EXPECT_TRUE(test::waitUntilTypedIsRead(slave, 0));
    // The notice in the screen's language, wrapped at the window's 70
    // columns by whole characters (the first row is 69 columns wide).
    EXPECT_EQ(drain(), "\x1b[0;37;40m\x1b[2J\x1b[1;1H" +
                           toUtf8(sjis(u8"tavik の画面には 80 x 24 以上の端末が要ります（今は 70 x 20）。端末を")) +
                           "\x1b[2;1H" + toUtf8(sjis(u8"広げてください。")));
    t.present(m);  // the program goes on drawing: nothing is sent meanwhile
    EXPECT_EQ(drain(), "");

    winsize full{25, 80, 0, 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &full), 0);
    raise(SIGWINCH);
    type("y");
    EXPECT_EQ(t.readKey(true), "y");
    std::string redrawn = drain();
    EXPECT_NE(redrawn.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(redrawn.find("\x1b[5;1H" + std::string(9, ' ') + "Q"), std::string::npos);  // every row anew
    t.stop();
}

}  // namespace
}  // namespace tavik
