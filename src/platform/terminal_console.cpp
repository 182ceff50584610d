#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/display_text.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// Switched on at start: alternate screen, no auto-wrap (so writing the last
// cell of the screen never scrolls), mouse button reports in both the old
// and the SGR form.
const char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?1000h\x1b[?1006h\x1b[0;37;40m\x1b[2J";
// Everything switched back, in reverse order; between the two halves the
// cursor style goes back to what it was, if the program changed it.
const char kLeaveSequence[] = "\x1b[?1006l\x1b[?1000l\x1b[0m";
const char kLeaveSequenceEnd[] = "\x1b[?25h\x1b[?7h\x1b[?1049l";

// The terminal in use, for the signal handlers and exit hooks. This is the
// one piece of process-wide state of the console: a signal handler has
// nothing else to reach it through.
struct ActiveTerminal {
    // Set once raw mode is on and cleared by the first restoreNow(), so the terminal is given back
    // once however many exits run into each other.
    volatile sig_atomic_t active = 0;
    // Set in a handler, cleared in readKey(), which does the redraw there because building a
    // screen allocates memory and must stay out of handlers.
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    volatile sig_atomic_t rescueArmed = 0;  // SIGHUP/SIGTERM wait for the program (armEndSignalRescue)
    volatile sig_atomic_t endSignal = 0;    // such a signal that has arrived
    int inFd = -1;
    int outFd = -1;
    termios saved{};
    termios raw{};
    // Made at the first start() and kept open over later stops and starts. Both ends are
    // non-blocking: a handler can't hang on a full pipe, and readKey() can drain it until a read
    // fails.
    int wake[2] = {-1, -1};
    // The cursor style was set by the program; the bytes that set it back.
    volatile sig_atomic_t cursorChanged = 0;
    // start() copies the bytes in without a terminating zero, which is why the length is kept
    // beside them.
    char cursorRestore[16] = "\x1b[0 q";
    int cursorRestoreLength = 5;
};
ActiveTerminal g_terminal;
bool g_hooksInstalled = false;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Indexed by signal number, so that a handler finds the earlier action without a search; slot 0 is
// unused.
struct sigaction g_previous[65];
std::terminate_handler g_previousTerminate = nullptr;

// Sends all n bytes through short writes and interruptions. Any error other than EINTR and EAGAIN
// drops the rest without a report. It runs in signal handlers too, so it must not allocate or
// lock.
void writeRaw(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // A non-blocking descriptor with a full buffer: give it up to 100 ms to make room,
                // then let the next write() tell.
                pollfd pfd{fd, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
                continue;
            }
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Async-signal-safe: only write() and tcsetattr().
void restoreNow() {
    if (!g_terminal.active) return;
    // Cleared before the writes, so that later calls from stop(), exit() or a handler return at
    // once.
    g_terminal.active = 0;
    writeRaw(g_terminal.outFd, kLeaveSequence, sizeof kLeaveSequence - 1);
    if (g_terminal.cursorChanged)
        writeRaw(g_terminal.outFd, g_terminal.cursorRestore, static_cast<std::size_t>(g_terminal.cursorRestoreLength));
    // The settings change after these bytes: TCSADRAIN waits until the output written so far has
    // been sent.
    writeRaw(g_terminal.outFd, kLeaveSequenceEnd, sizeof kLeaveSequenceEnd - 1);
    ::tcsetattr(g_terminal.inFd, TCSADRAIN, &g_terminal.saved);
}

// Makes the poll() in readKey() return even when the signal came just before poll() was entered,
// where a flag alone would go unseen. A failed write on a full pipe does no harm, since the bytes
// already in it wake the reader.
void wakeUp() {
    if (g_terminal.wake[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = ::write(g_terminal.wake[1], &b, 1);
    }
}

// Serves the ending and the crash signals alike. Without the rescue it puts the earlier action
// back and raises the signal again; being blocked while its own handler runs, the signal is
// delivered on return. With SIGINT at its default the process thus dies of SIGINT, and its parent
// sees that.
void onEndSignal(int sig) {
    // The interrupted code may be about to test errno, as readKey() does after poll(), so each
    // handler puts it back.
    int saved = errno;
    restoreNow();
    // SIGINT and SIGQUIT end the program even while armed. The first signal is the one kept:
    // SIGHUP followed by SIGTERM is reported as SIGHUP.
    if (g_terminal.rescueArmed && (sig == SIGHUP || sig == SIGTERM)) {
        // The program keeps its work first: the next key read says so.
        if (!g_terminal.endSignal) g_terminal.endSignal = sig;
        wakeUp();
        errno = saved;
        return;
    }
    // Let the signal do what it would have done without us.
    ::sigaction(sig, &g_previous[sig], nullptr);
    ::raise(sig);
    errno = saved;
}

void onResize(int) {
    int saved = errno;
    g_terminal.resized = 1;
    wakeUp();
    errno = saved;
}

// Gives the terminal back, stops the process with the default action, and after SIGCONT goes on
// behind raise() to put the handler, raw mode and alternate screen back.
void onSuspend(int) {
    int saved = errno;
    // Read before restoreNow() clears it: a terminal that was not in use must not be taken over on
    // return.
    bool wasActive = g_terminal.active;
    restoreNow();
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction ours{};
    ::sigaction(SIGTSTP, &dfl, &ours);
    // SIGTSTP is blocked inside its own handler. Without unblocking it, raise() would leave it
    // pending, and the process would stop only after raw mode had been switched on again.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stops here until continued
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    if (wasActive) {
        ::tcsetattr(g_terminal.inFd, TCSADRAIN, &g_terminal.raw);
        // This clears the alternate screen, so view_ no longer describes it; the resumed flag
        // makes readKey() send everything again.
        writeRaw(g_terminal.outFd, kEnterSequence, sizeof kEnterSequence - 1);
        g_terminal.active = 1;
        g_terminal.resumed = 1;
        wakeUp();
    }
    errno = saved;
}

// The terminal goes back first, so that the message of the previous handler lands on the normal
// screen in normal mode. abort() is reached when there is no previous handler or it returns.
void onTerminate() {
    restoreNow();
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

// With `resetAfter` the flags stay empty and an interrupted system call fails with EINTR;
// otherwise SA_RESTART resumes the calls that allow it. In both cases the earlier action is kept
// in g_previous for removeHooks().
void installHandler(int sig, void (*handler)(int), bool resetAfter) {
    ::sigaction(sig, nullptr, &g_previous[sig]);
    // Keeps a signal ignored that was ignored at launch, such as SIGHUP under nohup. The flag is
    // tested too because with SA_SIGINFO the handler sits in the other member, which may share
    // storage with sa_handler.
    if (g_previous[sig].sa_handler == SIG_IGN && !(g_previous[sig].sa_flags & SA_SIGINFO)) return;  // stays ignored
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = resetAfter ? 0 : SA_RESTART;
    ::sigaction(sig, &sa, &g_previous[sig]);
}

void installHooks() {
    for (int s : kEndSignals) installHandler(s, onEndSignal, true);
    for (int s : kCrashSignals) installHandler(s, onEndSignal, true);
    installHandler(SIGWINCH, onResize, false);
    installHandler(SIGTSTP, onSuspend, false);
    // Once per process: atexit() entries can't be taken back, and a second set_terminate() would
    // return onTerminate itself, which would then call itself without end.
    if (!g_hooksInstalled) {
        g_hooksInstalled = true;
        std::atexit(restoreNow);
        g_previousTerminate = std::set_terminate(onTerminate);
    }
}

// Works for signals left ignored as well, since g_previous holds that action. The exit and
// terminate hooks stay in place and do nothing while no terminal is active.
void removeHooks() {
    for (int s : kEndSignals) ::sigaction(s, &g_previous[s], nullptr);
    for (int s : kCrashSignals) ::sigaction(s, &g_previous[s], nullptr);
    ::sigaction(SIGWINCH, &g_previous[SIGWINCH], nullptr);
    ::sigaction(SIGTSTP, &g_previous[SIGTSTP], nullptr);
}

// For numbers from 0 up. The recursion writes the leading digits first: 25 calls itself with 2,
// which adds '2', then adds '5'.
void appendNumber(std::string& out, int v) {
    if (v >= 10) appendNumber(out, v / 10);
    out += static_cast<char>('0' + v % 10);
}

// Row and column count from 1: row 3, column 10 gives ESC [ 3 ; 10 H. Callers with array indexes
// add 1.
void moveTo(std::string& out, int row, int column) {
    out += "\x1b[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
}

// Columns outside the row give false, so callers may ask about c + 1 at the last column.
bool isTrailAt(const std::array<ScreenCell, kScreenColumns>& row, int c) {
    return c >= 0 && c < kScreenColumns && row[c].trail;
}

}  // namespace

std::string tooSmallText(int columns, int rows) {
    return sjis(u8"tavik の画面には 80 x 24 以上の端末が要ります（今は ") + std::to_string(columns) + " x " +
           std::to_string(rows) + sjis(u8"）。端末を広げてください。");
}

std::string tooSmallNotice(int columns, int rows, bool sjisOutput) {
    const std::string text = tooSmallText(columns, rows);
    const int width = std::max(columns, 1);
    std::string out = "\x1b[0;37;40m\x1b[2J";
    int row = 0;
    std::size_t i = 0;
    while (i < text.size() && row < std::max(rows, 1)) {
        // One row: whole characters up to the width; a row never starts with a blank.
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        std::string line;
        int used = 0;
        while (i < text.size()) {
            std::size_t n = sjisCharLength(text, i);
            int w = static_cast<int>(n);  // a double-byte character takes two columns
            if (used + w > width) break;
            line.append(text, i, n);
            used += w;
            i += n;
        }
        if (line.empty()) break;  // narrower than one character
        ++row;
        moveTo(out, row, 1);
        if (sjisOutput) out += displaySjis(line);
        else appendDisplayUtf8(out, line);
    }
    return out;
}

// The console counts blue as 1, red as 2 and green as 4, ANSI red as 1, green as 2 and blue as 4,
// so the outer bits change places: 1 becomes 4, and 6 (red and green) becomes 3. Higher bits are
// dropped: 14 is treated as 6.
int ansiColour(int code) {
    static const int map[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    return map[code & 7];
}

int rowHiddenAt24(const ScreenModel& model) {
    auto blank = [&](int row) {
        for (const ScreenCell& cell : model.cells[row - 1])
            if (cell.byte != ' ' || cell.bg != 0 || cell.trail) return false;
        return true;
    };
    const int cursor = std::clamp(model.row, 1, kScreenRows);
    // A row the screen leaves free, the lowest first, so that as little as
    // possible moves; never the one the cursor stands on.
    for (int row = kScreenRows; row >= 1; --row)
        if (row != cursor && blank(row)) return row;
    // A screen that fills every row: its text scrolled up by one, as a
    // terminal does with text that runs on, unless the cursor is at the top.
    return cursor == 1 ? kScreenRows : 1;
}

ScreenModel shownRows(const ScreenModel& model, int terminalRows) {
    if (terminalRows >= kScreenRows) return model;
    ScreenModel shown = model;
    const int hidden = rowHiddenAt24(model);
    for (int row = hidden; row < kScreenRows; ++row) shown.cells[row - 1] = model.cells[row];
    shown.cells[kScreenRows - 1] = {};
    if (model.row > hidden) shown.row = model.row - 1;
    return shown;
}

std::string renderScreen(const ScreenModel& wholeModel, TerminalView& view, bool sjisOutput, int terminalRows) {
    const int rows = std::clamp(terminalRows, kScreenRows - 1, kScreenRows);
    const ScreenModel model = shownRows(wholeModel, rows);
    std::string out;
    int atRow = 0, atColumn = 0;
    bool full = !view.valid;
    if (full) {
        out += "\x1b[0;37;40m\x1b[2J";
        view.fg = 7;
        view.bg = 0;
    }
    for (int r = 0; r < rows; ++r) {
        bool needPosition = true;
        const auto& now = model.cells[r];
        auto& shown = view.cells[r];
        if (!full && now == shown) continue;
        std::array<bool, kScreenColumns> mark{};
        for (int c = 0; c < kScreenColumns; ++c) mark[c] = full || !(now[c] == shown[c]);
        // A changed half of a double-byte character (old or new) redraws the
        // whole character; repeat until nothing more is added.
        for (bool grew = true; grew;) {
            grew = false;
            for (int c = 0; c < kScreenColumns; ++c) {
                if (!mark[c]) continue;
                if (c > 0 && !mark[c - 1] && (now[c].trail || shown[c].trail)) mark[c - 1] = grew = true;
                if (c + 1 < kScreenColumns && !mark[c + 1] && (isTrailAt(now, c + 1) || isTrailAt(shown, c + 1)))
                    mark[c + 1] = grew = true;
            }
        }
        int c = 0;
        while (c < kScreenColumns) {
            if (!mark[c]) {
                ++c;
                needPosition = true;
                continue;
            }
            const ScreenCell& cell = now[c];
            bool pair = !cell.trail && isTrailAt(now, c + 1);
            int width = pair ? 2 : 1;
            if (cell.fg != view.fg || cell.bg != view.bg) {
                // Only the part of the colour that changed; nothing else is
                // ever set, so no reset is needed.
                out += "\x1b[";
                if (cell.fg != view.fg) {
                    out += '3';
                    appendNumber(out, ansiColour(cell.fg));
                }
                if (cell.bg != view.bg) {
                    if (cell.fg != view.fg) out += ';';
                    out += '4';
                    appendNumber(out, ansiColour(cell.bg));
                }
                out += 'm';
                view.fg = cell.fg;
                view.bg = cell.bg;
            }
            if (needPosition) moveTo(out, r + 1, c + 1);
            needPosition = false;
            // Where the terminal's cursor stands after this character (0:
            // not known, after a double-byte glyph or at the right margin).
            atRow = r + 1;
            atColumn = pair || c + width >= kScreenColumns ? 0 : c + width + 1;
            if (pair && sjisOutput) {
                // Two bytes, two columns on a Shift-JIS terminal.
                char bytes[2] = {cell.byte, now[c + 1].byte};
                DisplayGlyph g = displayGlyph(std::string_view(bytes, 2));
                out += g.utf8 == "??" ? std::string("??") : displaySjis(std::string_view(bytes, 2));
                needPosition = true;
            } else if (pair) {
                char bytes[2] = {cell.byte, now[c + 1].byte};
                DisplayGlyph g = displayGlyph(std::string_view(bytes, 2));
                if (!g.wide && g.utf8 != "??") {
                    // A glyph that some terminals draw one column wide: blank
                    // both cells first so that nothing stale is left beside it.
                    out += "  ";
                    moveTo(out, r + 1, c + 1);
                }
                out += g.utf8;
                needPosition = true;
            } else if (cell.trail) {
                out += ' ';  // half of a character whose first half is gone
            } else if (sjisOutput) {
                DisplayGlyph g = displayGlyph(std::string_view(&cell.byte, 1));
                out += g.utf8 == "?" ? std::string("?") : displaySjis(std::string_view(&cell.byte, 1));
            } else {
                out += displayGlyph(std::string_view(&cell.byte, 1)).utf8;
            }
            for (int k = 0; k < width; ++k) shown[c + k] = now[c + k];
            c += width;
        }
    }
    view.valid = true;
    int row = std::clamp(model.row, 1, rows);
    int column = std::clamp(model.column, 1, kScreenColumns);
    int visible = model.cursorVisible ? 1 : 0;
    int shape = model.cursorStart >= 12 ? 4 : 2;  // steady underline or steady block
    bool drew = !out.empty();
    // No cursor flicker while a larger part is drawn; a few cells (a cursor
    // step in a table) are not worth the bytes.
    if (out.size() > 64 && view.cursorVisible != 0) {
        out = "\x1b[?25l" + out;
        view.cursorVisible = 0;
    }
    if (visible && shape != view.cursorShape) {
        out += "\x1b[";
        appendNumber(out, shape);
        out += " q";
        view.cursorShape = shape;
    }
    bool there = drew ? (atRow == row && atColumn == column) : (row == view.cursorRow && column == view.cursorColumn);
    if (!there) moveTo(out, row, column);
    view.cursorRow = row;
    view.cursorColumn = column;
    if (visible != view.cursorVisible) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        view.cursorVisible = visible;
    }
    return out;
}

// Touches nothing on the terminal; that waits for start(). The decoder is told the character set
// here, before any byte reaches it.
TerminalConsole::TerminalConsole(int inFd, int outFd, bool sjisTerminal) : in_(inFd), out_(outFd), sjis_(sjisTerminal) {
    decoder_.sjisInput = sjisTerminal;
}

TerminalConsole::~TerminalConsole() { stop(); }

bool TerminalConsole::available(int inFd, int outFd) { return ::isatty(inFd) == 1 && ::isatty(outFd) == 1; }

int TerminalConsole::rowsShown() const {
    winsize ws{};
    if (::ioctl(out_, TIOCGWINSZ, &ws) != 0) return kScreenRows;
    if (ws.ws_row == 0 && ws.ws_col == 0) return kScreenRows;  // size unknown: assume it fits
    if (ws.ws_col < kScreenColumns || ws.ws_row < kMinimumTerminalRows) return 0;
    return std::min<int>(ws.ws_row, kScreenRows);
}

bool TerminalConsole::sizeFits() const { return rowsShown() > 0; }

bool TerminalConsole::start(std::string& error) {
    if (running_) return true;
    if (!available(in_, out_)) {
        error = "tavik: standard input and output must be a terminal";
        return false;
    }
    if (g_terminal.active) {
        error = "tavik: the terminal is already in use";
        return false;
    }
    if (!sizeFits()) {
        winsize ws{};
        ::ioctl(out_, TIOCGWINSZ, &ws);
        error = tooSmallText(ws.ws_col, ws.ws_row);
        return false;
    }
    termios saved{};
    if (::tcgetattr(in_, &saved) != 0) {
        error = std::string("tavik: cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals (ISIG stays on); the
    // handlers give the terminal back first.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (g_terminal.wake[0] < 0) {
        if (::pipe2(g_terminal.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            error = std::string("tavik: cannot set up the terminal: ") + std::strerror(errno);
            return false;
        }
    }
    g_terminal.inFd = in_;
    g_terminal.outFd = out_;
    g_terminal.saved = saved;
    g_terminal.raw = raw;
    g_terminal.resized = 0;
    g_terminal.resumed = 0;
    installHooks();
    if (::tcsetattr(in_, TCSADRAIN, &raw) != 0) {
        error = std::string("tavik: cannot set the terminal to raw mode: ") + std::strerror(errno);
        removeHooks();
        return false;
    }
    g_terminal.active = 1;
    g_terminal.cursorChanged = 0;
    writeOut(kEnterSequence);
    running_ = true;
    view_ = TerminalView{};
    view_.valid = false;
    tooSmallShown_ = false;
    // The cursor style in use, to give it back as it was: a terminal that
    // does not say gets the standard default (DECSCUSR 0) back.
    TerminalReplies replies = askTerminal(cursorStyleQuery(), startQueryTimeoutMs);
    std::string restore = "\x1b[" + std::to_string(replies.cursorStyle >= 0 ? replies.cursorStyle : 0) + " q";
    std::memcpy(g_terminal.cursorRestore, restore.data(), restore.size());
    g_terminal.cursorRestoreLength = static_cast<int>(restore.size());
    return true;
}

// Needs raw mode, or the answers would be echoed and held back until a line end. What is no answer
// goes through the decoder into keys_, behind the keys already waiting.
TerminalReplies TerminalConsole::askTerminal(const std::string& queries, int timeoutMs) {
    writeOut(queries);
    TerminalReplies replies;
    std::string bytes, typed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!replies.answered) {
        // Computed anew in each round, so that a stream of typed keys can't stretch the wait past
        // the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{in_, POLLIN, 0};
        int rc = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (rc < 0 && errno != EINTR) break;
        if (rc <= 0) continue;
        char buf[512];
        ssize_t n = ::read(in_, buf, sizeof buf);
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        // `bytes` lives across the reads, so an answer that arrives in two parts is put together
        // here.
        parseTerminalReplies(bytes, replies, typed);
    }
    typed += bytes;  // an unfinished sequence is the keyboard's
    if (!typed.empty()) {
        std::vector<KeyEvent> out;
        feedKeyBytes(decoder_, typed, out);
        for (auto& e : out) keys_.push_back(std::move(e));
    }
    // Whatever a terminal showed of a query it did not know is drawn over.
    view_.valid = false;
    return replies;
}

void TerminalConsole::stop() {
    if (!running_) return;
    running_ = false;
    // The handlers are still in place during this step, so a signal just before it gives the
    // terminal back as well.
    restoreNow();
    removeHooks();
}

void TerminalConsole::writeOut(const std::string& bytes) { writeRaw(out_, bytes.data(), bytes.size()); }

void TerminalConsole::redraw() {
    if (!running_) return;
    if (!sizeFits()) {
        if (!tooSmallShown_) {
            winsize ws{};
            ::ioctl(out_, TIOCGWINSZ, &ws);
            writeOut(tooSmallNotice(ws.ws_col, ws.ws_row, sjis_));
            tooSmallShown_ = true;
            view_ = TerminalView{};
        }
        return;
    }
    tooSmallShown_ = false;
    writeOut(renderScreen(lastModel_, view_, sjis_, rowsShown()));
    if (view_.cursorShape >= 0) g_terminal.cursorChanged = 1;
}

void TerminalConsole::present(const ScreenModel& model) {
    // Kept even when nothing can be drawn now, so that a later redraw shows the newest screen.
    lastModel_ = model;
    redraw();
}

ImageSupport TerminalConsole::imageSupport() {
    ImageSupport support;
    if (!running_) return support;
    if (rowsShown() > 0) support.screenRows = rowsShown();
    const bool forced = forcedInlineImageProtocol(support.protocol);
    winsize ws{};
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
        support.cellWidth = ws.ws_xpixel / ws.ws_col;
        support.cellHeight = ws.ws_ypixel / ws.ws_row;
    }
    const bool askProtocol = !forced && !protocolAsked_;
    const bool askSize = support.cellWidth == 0 && !sizeAsked_;
    if (askProtocol || askSize) {
        TerminalReplies replies = askTerminal(terminalQueries(askProtocol, askSize), imageQueryTimeoutMs);
        if (askProtocol) {
            protocolAsked_ = true;
            askedProtocol_ = !replies.answered ? detectInlineImageProtocol()
                             : replies.kitty   ? InlineImageProtocol::Kitty
                             : replies.sixel   ? InlineImageProtocol::Sixel
                                               : InlineImageProtocol::None;
        }
        if (askSize) {
            sizeAsked_ = true;
            if (replies.cellWidth > 0 && replies.cellHeight > 0) {
                askedCellWidth_ = replies.cellWidth;
                askedCellHeight_ = replies.cellHeight;
            } else if (replies.areaWidth > 0 && replies.areaHeight > 0 && ws.ws_col > 0 && ws.ws_row > 0) {
                askedCellWidth_ = replies.areaWidth / ws.ws_col;
                askedCellHeight_ = replies.areaHeight / ws.ws_row;
            }
        }
    }
    if (!forced) support.protocol = askedProtocol_;
    if (support.cellWidth == 0) {
        support.cellWidth = askedCellWidth_;
        support.cellHeight = askedCellHeight_;
    }
    return support;
}

bool TerminalConsole::showImage(std::string_view terminalBytes) {
    if (!running_ || !sizeFits()) return false;
    // Brings the text up to date first, since cells drawn afterwards could cover the image. Saving
    // and restoring the cursor around the image keeps view_ true.
    redraw();
    std::string out = "\x1b" "7";  // keep cursor and colours
    out += terminalBytes;
    out += "\x1b" "8";
    shownImage_ = out;
    writeOut(out);
    return true;
}

void TerminalConsole::imageDone(std::string_view terminalBytes) {
    shownImage_.clear();
    if (!running_) return;
    writeOut(std::string(terminalBytes));
    // The cells under the image still equal view_ and would be skipped; a full redraw covers them.
    view_.valid = false;
}

void TerminalConsole::bell() {
    if (running_) writeOut("\a");
}

// Affects signals still to come. One already recorded is thrown by the next readKey() even after
// disarming.
void armEndSignalRescue(bool on) { g_terminal.rescueArmed = on ? 1 : 0; }

// Dies of the signal itself, so that the parent sees the real cause. _Exit() is the fallback if
// the process survives raise(), with the shell's number: SIGTERM (15) gives 143. Neither way runs
// the exit hooks, so the terminal must have been given back before.
void endBySignal(int sig) {
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig);
}

std::string TerminalConsole::readKey(bool wait) {
    for (;;) {
        if (g_terminal.endSignal) throw TerminalEndSignal(g_terminal.endSignal);
        if (g_terminal.resized || g_terminal.resumed) {
            g_terminal.resized = 0;
            g_terminal.resumed = 0;
            view_ = TerminalView{};
            tooSmallShown_ = false;
            redraw();
            // The full redraw has cleared a shown image: it goes up again.
            if (!shownImage_.empty() && !tooSmallShown_) writeOut(shownImage_);
        }
        bool blocked = running_ && !sizeFits();  // nothing is typed blind into a screen that cannot be seen
        if (!keys_.empty() && !blocked) {
            KeyEvent e = std::move(keys_.front());
            keys_.pop_front();
            if (e.bell) {
                bell();
                continue;
            }
            return e.key;
        }
        if (blocked) keys_.clear();
        if (inputEnded_) {
            if (!wait) return "";
            if (++waitsAfterEnd_ > 1000) throw ConsoleInputEnded(sjis(u8"tavik: 端末からの入力が終わりました"));
            return "\x1b";
        }
        int timeout = keyDecoderPending(decoder_) ? escapeTimeoutMs : (wait ? -1 : 0);
        pollfd fds[2] = {{in_, POLLIN, 0}, {g_terminal.wake[0], POLLIN, 0}};
        int rc = ::poll(fds, g_terminal.wake[0] >= 0 ? 2 : 1, timeout);
        if (rc < 0) {
            if (errno == EINTR) continue;
            inputEnded_ = true;
            continue;
        }
        if (rc == 0) {
            if (keyDecoderPending(decoder_)) {
                std::vector<KeyEvent> out;
                flushKeyDecoder(decoder_, out);
                for (auto& e : out) keys_.push_back(std::move(e));
                continue;
            }
            return "";
        }
        if (g_terminal.wake[0] >= 0 && (fds[1].revents & POLLIN)) {
            char buf[64];
            while (::read(g_terminal.wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[256];
            ssize_t n = ::read(in_, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                std::vector<KeyEvent> out;
                flushKeyDecoder(decoder_, out);
                for (auto& e : out) keys_.push_back(std::move(e));
                inputEnded_ = true;
                continue;
            }
            std::vector<KeyEvent> out;
            feedKeyBytes(decoder_, std::string_view(buf, static_cast<std::size_t>(n)), out);
            for (auto& e : out) keys_.push_back(std::move(e));
        }
    }
}

}  // namespace tavik
