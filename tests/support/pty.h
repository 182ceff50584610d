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
// the mark; waits up to `timeoutMs` for the mark and then says it did not come.
inline std::string sentSoFar(int master, int slave, int timeoutMs = 10000) {
    static int marks = 0;
    const std::string mark = "<<tavik test mark " + std::to_string(++marks) + ">>";
    if (::write(slave, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return "<cannot write the mark>";
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    for (;;) {
        std::size_t at = out.find(mark);
        if (at != std::string::npos) return out.substr(0, at);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return out + "<no mark within " + std::to_string(timeoutMs) + " ms>";
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[8192];
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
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
