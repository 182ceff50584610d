// A serial device (the pen plotter) opened raw, 8 data bits, no parity, one
// stop bit, no flow control. Every read waits at most a given time, so a
// plotter that does not answer never hangs the program.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

struct SerialDeviceSpec {
    std::string path;
    int baud = 9600;
};

// "PATH" or "PATH:BAUD" ("/dev/ttyUSB0:19200"). False and a one-line reason
// for an empty path or a speed the system does not know.
bool parseSerialDevice(std::string_view deviceString, SerialDeviceSpec& spec, std::string& error);

struct SerialPort {
    int fd = -1;
    std::string path;
    int readTimeoutMs = 5000;   // longest wait for the next byte of an answer
    int writeTimeoutMs = 10000; // longest wait for the device to take more bytes
};

bool serialIsOpen(const SerialPort& port);

// Opens the device for reading and writing. A terminal device is set raw
// 8N1 at the given speed; any other device (a USB printer port, a FIFO) is
// used as it is.
bool openSerialPort(SerialPort& port, std::string_view deviceString, std::string& error);

// Writes all bytes; false and a reason when the device refuses them or takes
// none for writeTimeoutMs.
bool serialWrite(SerialPort& port, std::string_view bytes, std::string& error);

// Reads bytes until `terminator` has arrived (it is not kept). False and a
// reason when no byte arrives for readTimeoutMs, or the device ends.
bool serialReadUntil(SerialPort& port, char terminator, std::string& answer, std::string& error);

void closeSerialPort(SerialPort& port);

}  // namespace tavik
