/*
 * Checks the parsing of device strings and the traffic over a serial port, with a pseudo-terminal
 * or a named pipe standing in for the plotter. The port opens the slave side by its path while the
 * test plays the device on the master: what serialWrite sends is read there, and what the test
 * writes there is the answer for serialReadUntil. Failures come back as false with a text in
 * Shift-JIS, so expected messages are built with sjis and turned into UTF-8 for printing.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/file_bytes.h"
#include "support/scratch_dir.h"

#include "platform/plain_console.h"
#include "platform/sjis.h"


namespace tavik {
namespace {

using test::u8s;

TEST(SerialPort, DeviceStringsNameAPathAndASpeed) {
    struct Case {
        const char* text;
        bool ok;
        const char* path;
        int baud;
    };
    // A colon may belong to the path: "if00" is not a number, so the whole text is the path and
    // the speed stays 9600. "12345" is a number but not an accepted speed, so that string is
    // refused.
    const Case cases[] = {
        {"/dev/ttyUSB0", true, "/dev/ttyUSB0", 9600},
        {"/dev/ttyS0:19200", true, "/dev/ttyS0", 19200},
        {"  /dev/ttyS1:2400  ", true, "/dev/ttyS1", 2400},
        {"/dev/serial/by-id/usb-plotter:if00", true, "/dev/serial/by-id/usb-plotter:if00", 9600},
        {"/dev/ttyS0:12345", false, "", 0},
        {"", false, "", 0},
        {":9600", false, "", 0},
    };
    for (const Case& c : cases) {
        SerialDeviceSpec spec;
        std::string error;
        ASSERT_EQ(parseSerialDevice(c.text, spec, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(spec.path, c.path) << c.text;
            EXPECT_EQ(spec.baud, c.baud) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        // openpty fills in the slave's device name, which the tests open a second time through
        // path.
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
    }
    void TearDown() override {
        ::close(master);
        ::close(slave);
    }
    int master = -1, slave = -1;
    std::string path;
};

TEST_F(PseudoTerminal, OpensRaw8N1AtTheGivenSpeedAndTalks) {
    SerialPort port;
    std::string error;
    ASSERT_TRUE(openSerialPort(port, path + ":19200", error)) << error;
    struct termios tio;
    // The settings belong to the terminal, not to one descriptor, so the fixture's own slave shows
    // what openSerialPort set.
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);  // CR LF goes out unchanged

    ASSERT_TRUE(serialWrite(port, "OP;\r\n", error)) << error;
    char buf[16] = {};
    // Five bytes: three of "OP;" plus CR and LF. Output processing that turns LF into CR LF would
    // make it six.
    ASSERT_EQ(::read(master, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "OP;\r\n");

    // The answer is sent in two pieces with more text after its CR. The result joins the pieces,
    // leaves out the CR and does not contain "rest".
    ASSERT_EQ(::write(master, "10,20,", 6), 6);
    ASSERT_EQ(::write(master, "30,40\rrest", 10), 10);
    std::string answer;
    ASSERT_TRUE(serialReadUntil(port, '\r', answer, error)) << error;
    EXPECT_EQ(answer, "10,20,30,40");
    closeSerialPort(port);
    EXPECT_FALSE(serialIsOpen(port));
}

// A device that is not there: the message in the screen's language with
// the system's reason in the locale's (Japanese under ja_JP.UTF-8).
TEST(SerialPortMessages, MissingDeviceInJapanese) {
    const char* saved = getenv("LC_ALL");
    // Copied because the setenv below may invalidate the pointer; afterwards saved only tells
    // whether the variable was set.
    std::string keep = saved ? saved : "";
    // For message translation GNU gettext puts LANGUAGE before LC_ALL, so a value left here could
    // change the language of the system's reason.
    unsetenv("LANGUAGE");
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    SerialPort port;
    std::string error;
    EXPECT_FALSE(openSerialPort(port, "/dev/ttyUSB-none-here", error));
    EXPECT_EQ(toUtf8(error), u8s(u8"プロッタ /dev/ttyUSB-none-here を開けません: そのようなファイルやディレクトリはありません"));
    if (saved) setenv("LC_ALL", keep.c_str(), 1); else unsetenv("LC_ALL");
}

TEST_F(PseudoTerminal, ASilentDeviceTimesOut) {
    SerialPort port;
    port.readTimeoutMs = 100;
    std::string error;
    ASSERT_TRUE(openSerialPort(port, path, error)) << error;
    ASSERT_EQ(::write(master, "12,3", 4), 4);  // an answer that never ends
    std::string answer;
    // Bytes did arrive, but without the CR the read still fails.
    EXPECT_FALSE(serialReadUntil(port, '\r', answer, error));
    // In the screen's language: "プロッタ <device> が応答しません".
    EXPECT_EQ(error, sjis(u8"プロッタ ") + path + sjis(u8" が応答しません")) << toUtf8(error);
    closeSerialPort(port);
}

// A named pipe as the plotter device: written only, refused in one line when
// nothing reads its other end, and a reader that goes away is reported, not
// a SIGPIPE that would end the program with the terminal in raw mode.
TEST(SerialPort, ANamedPipeIsWrittenOnlyAndItsReaderGoingAwayIsReported) {
    test::ScratchDir dir("fifo");
    const std::string fifo = (dir.root / "plotter").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SerialPort port;
    std::string error;
    // Opening a pipe for writing without blocking fails with ENXIO while nobody has it open for
    // reading; a blocking open would wait here for a reader.
    EXPECT_FALSE(openSerialPort(port, fifo, error));
    EXPECT_EQ(error, sjis(u8"プロッタ ") + fifo + sjis(u8" を開けません: ") + systemErrorText(ENXIO)) << toUtf8(error);

    // O_NONBLOCK lets this open return at once although there is no writer yet.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A speed after the path is accepted for a pipe too, and is not taken as part of its name.
    ASSERT_TRUE(openSerialPort(port, fifo + ":9600", error)) << error;
    ASSERT_TRUE(serialWrite(port, "IN;\r\nOP;\r\n", error)) << error;
    char buf[32];
    ASSERT_EQ(::read(reader, buf, sizeof buf), 10);
    EXPECT_EQ(std::string(buf, 10), "IN;\r\nOP;\r\n");
    // Nothing comes back through a pipe written only.
    port.readTimeoutMs = 100;
    std::string answer;
    EXPECT_FALSE(serialReadUntil(port, '\r', answer, error));
    EXPECT_EQ(answer, "");

    ::close(reader);
    // With its only reader closed, a write to the pipe fails with EPIPE and raises SIGPIPE, which
    // by default ends the process.
    EXPECT_FALSE(serialWrite(port, "SP 0;\r\n", error));
    EXPECT_EQ(error, sjis(u8"プロッタ ") + fifo + sjis(u8" との接続が切れました")) << toUtf8(error);
    sigset_t pending;
    // sigpending lists signals raised while blocked. A SIGPIPE held back during the write and
    // never taken would strike once unblocked.
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));  // none left behind either
    closeSerialPort(port);
}

TEST(SerialPort, AMissingDeviceIsReported) {
    SerialPort port;
    std::string error;
    EXPECT_FALSE(openSerialPort(port, "/nonexistent/ttyPLOT:9600", error));
    // Only the path is looked for, because the wording of the reason depends on the locale.
    EXPECT_NE(error.find("/nonexistent/ttyPLOT"), std::string::npos) << error;
    EXPECT_FALSE(serialIsOpen(port));
}

}  // namespace
}  // namespace tavik
