/*
 * Opens the plotter device, writes records to it and reads answers up to a terminator.
 * openSerialPort() parses the device string, opens the device non-blocking and, for a terminal,
 * sets raw mode before the descriptor goes into SerialPort. From then on an fd of 0 or more means
 * open, and the read and write functions refuse a closed port. Because the descriptor never
 * blocks, all waiting for data or buffer space happens in waitReady() under the port's timeouts.
 * Failures come back as false with a one-line message.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// The B constants need not equal the baud number, hence the table. An unlisted speed gives false
// and leaves speed unchanged.
bool speedFor(int baud, speed_t& speed) {
    struct Entry {
        int baud;
        speed_t speed;
    };
    static const Entry table[] = {{300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
                                  {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                                  {57600, B57600},   {115200, B115200}, {230400, B230400}};
    for (const Entry& e : table) {
        if (e.baud == baud) {
            speed = e.speed;
            return true;
        }
    }
    return false;
}

// write() that never raises SIGPIPE: a device whose reader went away (a
// named pipe) gives EPIPE instead of ending the program with the terminal
// still in raw mode.
ssize_t writeNoSignal(int fd, const char* p, std::size_t n) {
    sigset_t pipeOnly, old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the write belongs to someone else and must not be
    // swallowed below.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    // A SIGPIPE caused by write() goes to the writing thread, so blocking it in this thread is
    // enough to hold it pending.
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    ssize_t w = ::write(fd, p, n);
    const int saved = errno;
    if (w < 0 && errno == EPIPE && !alreadyPending) {
        // The zero timeout collects the pending signal without waiting. This must happen before
        // the old mask returns, or the signal would be delivered at that moment.
        const timespec none{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The calls above may change errno, and serialWrite() decides by it what to do next.
    errno = saved;
    return w;
}

// "<plotter PATH><what>: <the system's reason>", in the screen's language.
std::string systemError(const char8_t* what, const std::string& path) {
    return sjis(u8"プロッタ ") + path + sjis(what) + ": " + systemErrorText(errno);
}

// Waits until the device is ready for `events`; false on timeout or error.
bool waitReady(int fd, short events, int timeoutMs, bool& timedOut) {
    timedOut = false;
    for (;;) {
        struct pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        // Tells a timeout (0) from a poll() error (negative), so that callers can word their
        // message accordingly.
        if (n == 0) timedOut = true;
        if (n <= 0) return false;
        // poll() also returns for a hang-up or device error without the requested event; the
        // caller's next read or write then finds out the reason.
        return true;
    }
}

}  // namespace

bool parseSerialDevice(std::string_view deviceString, SerialDeviceSpec& spec, std::string& error) {
    std::string_view s = deviceString;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    // Starting from the defaults drops any earlier contents and gives 9600 baud when the string
    // names no speed.
    spec = SerialDeviceSpec{};
    // The last colon is taken, so a path may itself contain colons. If what follows is not all
    // digits, as in "/dev/x:fast", the whole string is the path.
    std::size_t colon = s.rfind(':');
    if (colon != std::string_view::npos) {
        std::string_view speed = s.substr(colon + 1);
        // Seven digits at most keep the sum below within int.
        bool digits = !speed.empty() && speed.size() <= 7;
        for (char c : speed)
            if (c < '0' || c > '9') digits = false;
        if (digits) {
            int baud = 0;
            for (char c : speed) baud = baud * 10 + (c - '0');
            speed_t ignored;
            if (!speedFor(baud, ignored)) {
                error = sjis(u8"プロッタ ") + std::string(s) + sjis(u8": 使えない速度です: ") + std::string(speed);
                return false;
            }
            spec.baud = baud;
            s = s.substr(0, colon);
        }
    }
    // Checked after the speed is cut off, so ":9600" is refused as well.
    if (s.empty()) {
        error = sjis(u8"プロッタが設定されていません (work.mem の 3 行目)");
        return false;
    }
    spec.path = std::string(s);
    return true;
}

bool serialIsOpen(const SerialPort& port) { return port.fd >= 0; }

bool openSerialPort(SerialPort& port, std::string_view deviceString, std::string& error) {
    // Whatever was open is closed first, so a failed call leaves the port closed rather than on
    // the old device.
    closeSerialPort(port);
    SerialDeviceSpec spec;
    if (!parseSerialDevice(deviceString, spec, error)) return false;
    // A named pipe is opened for writing only: read from our side it would
    // give back our own records as the plotter's answer. Without a reader on
    // its other end it cannot be opened (no such device).
    struct stat st {};
    const bool namedPipe = ::stat(spec.path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK stops open()
    // from waiting for a carrier or a pipe reader and stays set, so a full output buffer gives
    // EAGAIN instead of blocking.
    int fd = ::open(spec.path.c_str(), (namedPipe ? O_WRONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(u8" を開けません", spec.path);
        return false;
    }
    if (::isatty(fd)) {
        struct termios tio;
        speed_t speed = B9600;
        speedFor(spec.baud, speed);
        if (::tcgetattr(fd, &tio) != 0) {
            // The message is made before close(), which could replace errno.
            error = systemError(u8" を設定できません", spec.path);
            ::close(fd);
            return false;
        }
        ::cfmakeraw(&tio);
        // With software flow control off, the XON and XOFF bytes pass as ordinary data.
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        // CSIZE is a mask of several bits and must be cleared before CS8 is set.
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem status lines, so a cable without carrier detect works; CREAD
        // enables the receiver.
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        // With both at 0, read() returns at once with whatever has arrived. serialReadUntil()
        // waits for poll() first and takes a read of 0 bytes as a lost connection.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
            error = systemError(u8" を設定できません", spec.path);
            ::close(fd);
            return false;
        }
        ::tcflush(fd, TCIOFLUSH);
    }
    // Set last, after every step that can fail, so port never holds a half-configured device.
    port.fd = fd;
    port.path = spec.path;
    return true;
}

bool serialWrite(SerialPort& port, std::string_view bytes, std::string& error) {
    if (port.fd < 0) {
        error = sjis(u8"プロッタが開かれていません");
        return false;
    }
    std::size_t done = 0;
    // write() may take a part: if 600 of 1000 bytes go out, the next round offers the other 400.
    // After a failure, earlier bytes may already have reached the device.
    while (done < bytes.size()) {
        ssize_t n = writeNoSignal(port.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE) {
            error = sjis(u8"プロッタ ") + port.path + sjis(u8" との接続が切れました");
            return false;
        }
        // The output buffer is full. Each such wait gets the full writeTimeoutMs, so a long record
        // may take longer in total while the device keeps accepting bytes.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            bool timedOut;
            if (!waitReady(port.fd, POLLOUT, port.writeTimeoutMs, timedOut)) {
                error = timedOut ? sjis(u8"プロッタ ") + port.path + sjis(u8" がデータを受け取りません") : systemError(u8" に書き込めません", port.path);
                return false;
            }
            continue;
        }
        error = systemError(u8" に書き込めません", port.path);
        return false;
    }
    return true;
}

bool serialReadUntil(SerialPort& port, char terminator, std::string& answer, std::string& error) {
    answer.clear();
    if (port.fd < 0) {
        error = sjis(u8"プロッタが開かれていません");
        return false;
    }
    // A device that keeps sending without the terminator would never hit the timeout, so the
    // length ends the loop. It is checked after each read, so answer can reach 4096 + 256 bytes
    // before being refused.
    constexpr std::size_t kLongest = 4096;
    for (;;) {
        bool timedOut;
        if (!waitReady(port.fd, POLLIN, port.readTimeoutMs, timedOut)) {
            error = timedOut ? sjis(u8"プロッタ ") + port.path + sjis(u8" が応答しません") : systemError(u8" から読み取れません", port.path);
            return false;
        }
        char buf[256];
        ssize_t n = ::read(port.fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) {
            error = systemError(u8" から読み取れません", port.path);
            return false;
        }
        if (n == 0) {
            error = sjis(u8"プロッタ ") + port.path + sjis(u8" との接続が切れました");
            return false;
        }
        for (ssize_t k = 0; k < n; ++k) {
            // Bytes that arrived behind the terminator in the same read are dropped with buf.
            if (buf[k] == terminator) return true;
            answer += buf[k];
        }
        if (answer.size() > kLongest) {
            error = sjis(u8"プロッタ ") + port.path + sjis(u8" の応答が終わりません");
            return false;
        }
    }
}

void closeSerialPort(SerialPort& port) {
    if (port.fd >= 0) {
        // Waits until queued output has been transmitted, so that closing does not cut off the
        // last record.
        if (::isatty(port.fd)) ::tcdrain(port.fd);
        ::close(port.fd);
    }
    // Marks the port closed, so a second call does nothing to a descriptor number that may since
    // have been reused.
    port.fd = -1;
    port.path.clear();
}

}  // namespace tavik
