// The console on a real terminal (xterm, VT220-compatible, the Linux console,
// tmux, ...): raw keyboard input through the key decoder, the 80 x 25 model
// shown on the alternate screen by sending only what changed.
//
// The terminal is given back as it was on every way out: the normal end
// (stop() or the destructor), exit(), an uncaught exception, and the signals
// SIGINT, SIGTERM, SIGHUP and SIGQUIT (and the crash signals, before the
// default action or a sanitizer's report). Ctrl-Z suspends with the terminal
// restored and the screen is redrawn on return. A terminal of 24 rows shows
// the 25-row model less one row (see rowHiddenAt24); one smaller than
// 80 x 24 is refused at start, and one that shrinks below that while running
// shows a one-line notice and takes no keys until it is large enough again.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "platform/console_backend.h"
#include "platform/inline_image.h"
#include "platform/key_decoder.h"
#include "platform/plain_console.h"

namespace tavik {

// What the terminal shows, as far as this program has sent it.
struct TerminalView {
    bool valid = false;  // false: unknown content, the next render sends everything
    std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> cells{};
    int fg = -1;  // colours of the last SGR sent (-1: unknown)
    int bg = -1;
    int cursorRow = -1;
    int cursorColumn = -1;
    int cursorVisible = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorShape = -1;    // DECSCUSR value last sent
};

// The fewest rows a terminal may have: the model's 25 less the one row a
// 24-row terminal leaves out.
constexpr int kMinimumTerminalRows = kScreenRows - 1;

// The row of the model (1-based) that a terminal of 24 rows does not show:
// the lowest row the screen leaves free (all blanks on black) other than the
// cursor's; where every row holds something, row 1 (the text scrolled up by
// one, as text that runs on scrolls), or row 25 while the cursor is on row 1.
// The rows below the one left out are shown one row higher.
int rowHiddenAt24(const ScreenModel& model);

// The bytes that bring a terminal showing `view` to `model`; `view` is updated.
// Every run of changed cells is positioned explicitly, and so is the cell
// after every double-byte character, so that a glyph the terminal draws at
// another width can never shift the rest of a row. Nothing is sent when
// nothing changed. Characters are sent as UTF-8, or with `sjisOutput` as
// the Shift-JIS bytes they are (a terminal under a Shift-JIS locale).
// `terminalRows` is 25 (or more: the rows below the model stay as they are)
// or 24, where the model is shown without the row rowHiddenAt24 names.
std::string renderScreen(const ScreenModel& model, TerminalView& view, bool sjisOutput = false,
                         int terminalRows = kScreenRows);

// The one line (Shift-JIS) that says the terminal is too small and how large it is.
std::string tooSmallText(int columns, int rows);

// The screen shown while the terminal is smaller than 80 x 24: the notice
// (which names the size now) cleared to and wrapped to `columns`, on as many
// of `rows` as it takes, in UTF-8 or (sjisOutput) Shift-JIS.
std::string tooSmallNotice(int columns, int rows, bool sjisOutput = false);

// The ANSI colour number (0..7) of a colour code of the console (0 black,
// 1 blue, 2 red, 3 magenta, 4 green, 5 cyan, 6 yellow, 7 white).
int ansiColour(int colourCode);

// Thrown by the key reading of a terminal console once SIGHUP or SIGTERM has
// arrived while the rescue is armed.
struct TerminalEndSignal : ConsoleInputEnded {
    explicit TerminalEndSignal(int s) : ConsoleInputEnded("tavik: ended by a signal"), signal(s) {}
    int signal;
};

// While armed, SIGHUP (the terminal closed, the connection dropped) and
// SIGTERM do not end the program at once: the terminal is given back and
// the next key read throws TerminalEndSignal, so that the program can keep
// its work first and then end by the signal itself (endBySignal).
void armEndSignalRescue(bool on);
[[noreturn]] void endBySignal(int sig);

class TerminalConsole : public ConsoleBackend {
public:
    // `sjisTerminal`: the terminal sends and shows Shift-JIS rather than
    // UTF-8, as the locale's character set (nl_langinfo(CODESET)) says.
    explicit TerminalConsole(int inFd = 0, int outFd = 1, bool sjisTerminal = localeUsesShiftJis());
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    // True when both descriptors are terminals.
    static bool available(int inFd = 0, int outFd = 1);

    // Checks the size, saves the terminal settings, switches to raw input,
    // the alternate screen and mouse button reports. On failure (not a
    // terminal, too small) returns false with a one-line reason and leaves
    // the terminal alone.
    bool start(std::string& error);
    // Gives the terminal back. Safe to call more than once.
    void stop();
    bool running() const { return running_; }

    std::string readKey(bool wait) override;
    void present(const ScreenModel& model) override;
    void setMode(int mode) override { mode_ = mode; }
    void bell() override;
    bool interactive() const override { return true; }
    // The protocol: TAVIK_IMAGES when set, else the terminal's own answer
    // (kitty graphics query, Primary Device Attributes listing 4 for sixel),
    // else the environment when the terminal does not answer. The cell size:
    // the pixel fields of the window size, else the terminal's answer to
    // CSI 16 t / CSI 14 t. Asked once, waiting at most imageQueryTimeoutMs;
    // keys typed meanwhile are kept.
    ImageSupport imageSupport() override;
    bool showImage(std::string_view terminalBytes) override;
    void imageDone(std::string_view terminalBytes) override;

    // How long a lone ESC waits for the rest of a sequence, in milliseconds.
    int escapeTimeoutMs = 100;
    // How long the terminal's answers to the image queries are awaited.
    int imageQueryTimeoutMs = 300;
    // How long start() waits for the answer about the cursor style.
    int startQueryTimeoutMs = 150;

private:
    // The rows of the model the terminal shows: 25, 24 (one row left out),
    // or 0 when it is smaller than 80 x 24.
    int rowsShown() const;
    bool sizeFits() const;
    // Sends queries ending in Primary Device Attributes and reads the
    // answers until that one came or `timeoutMs` passed; other bytes are keys.
    TerminalReplies askTerminal(const std::string& queries, int timeoutMs);
    void redraw();
    void writeOut(const std::string& bytes);

    int in_;
    int out_;
    bool sjis_;
    bool running_ = false;
    int mode_ = 0;
    KeyDecoder decoder_;
    std::deque<KeyEvent> keys_;
    TerminalView view_;
    ScreenModel lastModel_;
    bool tooSmallShown_ = false;
    bool inputEnded_ = false;
    int waitsAfterEnd_ = 0;
    bool protocolAsked_ = false;
    InlineImageProtocol askedProtocol_ = InlineImageProtocol::None;
    bool sizeAsked_ = false;
    int askedCellWidth_ = 0, askedCellHeight_ = 0;
    std::string shownImage_;  // what showImage sent, sent again after a full redraw
};

}  // namespace tavik
