// Reading what a program sent to a pseudo-terminal, without taking a pause
// for the end of it: the test writes a mark to the slave side after the
// program's writes, and everything before the mark is what the program sent.
// (Writes to one terminal come out of the master side in the order they were
// made; the program's writes have returned before the test writes the mark.)
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tavik::test {

// Everything sent to the terminal (`slave`) so far, read from `master`, up to
// the mark; waits up to `timeoutMs` for the mark and then says it did not
// come. What another process wrote after the mark was read with it is kept
// in `after` and comes first the next time.
inline std::string sentSoFar(int master, int slave, std::string& after, int timeoutMs = 10000) {
    static int marks = 0;
    const std::string mark = "<<tavik test mark " + std::to_string(++marks) + ">>";
    std::string out = std::move(after);
    after.clear();
    if (::write(slave, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return out + "<cannot write the mark>";
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::size_t at = out.find(mark);
        if (at != std::string::npos) {
            after = out.substr(at + mark.size());
            return out.substr(0, at);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return out + "<no mark within " + std::to_string(timeoutMs) + " ms>";
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[8192];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    }
}

// What is sent to the terminal from now until `text` has come (and a little
// after it: up to the next mark), waiting up to `timeoutMs` for it; for
// output a program writes in its own time (another process, a signal
// handler).
inline std::string sentUntil(int master, int slave, std::string& after, const std::string& text,
                             int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
        out += sentSoFar(master, slave, after, timeoutMs);
        if (out.find(text) == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

// Waits until what was typed has reached the program's side of the terminal
// (something is waiting to be read); false when nothing has within
// `timeoutMs`.
inline bool waitUntilTypedArrives(int slave, int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int queued = 0;
        if (::ioctl(slave, FIONREAD, &queued) != 0) return false;
        if (queued > 0) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits until the program has read everything typed so far (nothing left in
// the terminal's input queue); false when it has not within `timeoutMs`.
inline bool waitUntilTypedIsRead(int slave, int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int queued = 0;
        if (::ioctl(slave, FIONREAD, &queued) != 0) return false;
        if (queued == 0) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tavik::test
