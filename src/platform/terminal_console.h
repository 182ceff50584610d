// The console on a real terminal (xterm, VT220-compatible, the Linux console,
// tmux, ...): raw keyboard input through the key decoder, the 80 x 25 model
// shown on the alternate screen by sending only what changed.
//
// The terminal is given back as it was on every way out: the normal end
// (stop() or the destructor), exit(), an uncaught exception, and the signals
// SIGINT, SIGTERM, SIGHUP and SIGQUIT (and the crash signals, before the
// default action or a sanitizer's report). Ctrl-Z suspends with the terminal
// restored and the screen is redrawn on return. A terminal smaller than
// 80 x 25 is refused at start; one that shrinks while running shows a
// one-line notice and takes no keys until it is large enough again.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "platform/console_backend.h"
#include "platform/key_decoder.h"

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

// The bytes that bring a terminal showing `view` to `model`; `view` is updated.
// Every run of changed cells is positioned explicitly, and so is the cell
// after every double-byte character, so that a glyph the terminal draws at
// another width can never shift the rest of a row. Nothing is sent when
// nothing changed.
std::string renderScreen(const ScreenModel& model, TerminalView& view);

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
    explicit TerminalConsole(int inFd = 0, int outFd = 1);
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
    bool showImage(std::string_view terminalBytes) override;
    void imageDone(std::string_view terminalBytes) override;

    // How long a lone ESC waits for the rest of a sequence, in milliseconds.
    int escapeTimeoutMs = 100;

private:
    bool sizeFits() const;
    void redraw();
    void writeOut(const std::string& bytes);

    int in_;
    int out_;
    bool running_ = false;
    int mode_ = 0;
    KeyDecoder decoder_;
    std::deque<KeyEvent> keys_;
    TerminalView view_;
    ScreenModel lastModel_;
    bool tooSmallShown_ = false;
    bool inputEnded_ = false;
    int waitsAfterEnd_ = 0;
};

}  // namespace tavik
