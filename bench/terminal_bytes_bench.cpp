// Bytes sent to the terminal by the data grid on the maximum-capacity project
// (332 stations x 48 items): the first draw, a one-cell cursor move and a
// page change.
//
// The grid runs on the real terminal backend, whose output and keyboard are a
// pseudo-terminal of 80 x 25. Keys are typed into the master side the moment
// the grid asks for one; after every screen update a marker is written behind
// the backend's bytes, and the master side is read up to the marker, so each
// update is counted exactly, without any waiting on time.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "gen_max_project.h"
#include "editors/data_grid.h"
#include "platform/terminal_console.h"
#include "project/profile_project.h"

using namespace tavik;

namespace {

const std::string kMarker = "\x01\x02\x03\x04";

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Forwards to the terminal backend and counts what each update sends.
struct CountingTerminal : ConsoleBackend {
    TerminalConsole& terminal;
    int master;
    int slave;
    std::deque<std::string> script;  // terminal bytes of the keys, in order
    std::vector<std::size_t> updates;

    CountingTerminal(TerminalConsole& t, int m, int s) : terminal(t), master(m), slave(s) {}

    std::string readKey(bool wait) override {
        if (script.empty()) return "\x1b";  // the script is over: leave the grid
        writeAll(master, script.front());
        script.pop_front();
        return terminal.readKey(wait);
    }

    void present(const ScreenModel& model) override {
        terminal.present(model);
        writeAll(slave, kMarker);
        std::string got;
        char buf[4096];
        while (got.size() < kMarker.size() || got.compare(got.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        updates.push_back(got.size() >= kMarker.size() ? got.size() - kMarker.size() : got.size());
    }
};

}  // namespace

int main() {
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_row = kScreenRows;
    ws.ws_col = kScreenColumns;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("terminal_bytes_bench: openpty");
        return 1;
    }
    TerminalConsole terminal(slave, slave);
    std::string error;
    if (!terminal.start(error)) {
        std::fprintf(stderr, "terminal_bytes_bench: %s\n", error.c_str());
        return 1;
    }
    auto project = std::make_unique<ProfileProject>(makeMaxProject());

    CountingTerminal counting(terminal, master, slave);
    const std::string right = "\x1b[C", down = "\x1b[B", f7 = "\x1b[18~";
    // Update 0: first draw. 1: a move right. 2: a move down. Then down to row
    // 20 and one more: the page 21..40. Then f7 back to the first page, and
    // right to item 8, the first item of the second horizontal page.
    counting.script = {right, down};
    for (int k = 0; k < 18; ++k) counting.script.push_back(down);
    counting.script.push_back(down);
    counting.script.push_back(f7);
    for (int k = 0; k < 6; ++k) counting.script.push_back(right);

    Console console(counting);
    openStationGrid(console, *project);
    terminal.stop();

    const std::vector<std::size_t>& u = counting.updates;
    if (u.size() < 29) {
        std::fprintf(stderr, "terminal_bytes_bench: only %zu screen updates\n", u.size());
        return 1;
    }
    std::size_t firstDraw = u[0], moveRight = u[1], moveDown = u[2];
    std::size_t pageDown = u[21], pageUp = u[22], nextColumnPage = u[28];
    std::printf(
        "terminal_bytes: first draw %zu B, one-cell move right %zu B, one-cell move down %zu B (target <= 64), "
        "page down %zu B, page up (f7) %zu B, next horizontal page %zu B\n",
        firstDraw, moveRight, moveDown, pageDown, pageUp, nextColumnPage);
    return 0;
}
