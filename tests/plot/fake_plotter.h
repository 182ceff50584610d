// The fake plotter of the plot tests.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tavik::test {

// A plotter on a pseudo-terminal: reads everything the program sends and
// answers each "OP;" with `answer`, its frame (unless silent).
class FakePlotter {
public:
    explicit FakePlotter(bool silent, std::string answer = "170,602,15370,10602\r")
        : silent_(silent), answer_(std::move(answer)) {
        char name[256];
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path = name;
        thread_ = std::thread([this] { run(); });
    }
    ~FakePlotter() {
        stop_ = true;
        thread_.join();
        ::close(master_);
        ::close(slave_);
    }
    // Everything received once `end` has arrived (or what came in 10 s).
    std::string receivedUpTo(const std::string& end) {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (received_.find(end) != std::string::npos) return received_;
            }
            ::usleep(10000);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Everything received up to now, once all of it has arrived: a mark
    // written to the port after the program's writes comes after them.
    std::string receivedAll() {
        static int marks = 0;
        const std::string mark = "<<end of what was sent " + std::to_string(++marks) + ">>";
        if (::write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return "<cannot write the mark>";
        std::string r = receivedUpTo(mark);
        std::size_t at = r.find(mark);
        return at == std::string::npos ? r + "<the mark did not come in 10 s>" : r.substr(0, at);
    }
    std::string path;

private:
    void run() {
        std::size_t answered = 0;
        while (!stop_) {
            struct pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[512];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buf, static_cast<std::size_t>(n));
            for (std::size_t at = received_.find("OP;", answered); at != std::string::npos;
                 at = received_.find("OP;", answered)) {
                answered = at + 3;
                if (!silent_) [[maybe_unused]] ssize_t w = ::write(master_, answer_.data(), answer_.size());
            }
        }
    }
    bool silent_;
    std::string answer_;
    int master_ = -1, slave_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

}  // namespace tavik::test
