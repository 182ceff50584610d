// Running an external command: the program is found on PATH and started with
// an argument vector, never through a shell, so no file name can become a
// command. The caller waits for it to end.
#pragma once

#include <string>
#include <vector>

namespace tavik {

struct ProcessResult {
    bool started = false;   // false: the command could not be run at all
    bool succeeded = false; // started and exited with status 0
    int exitStatus = -1;    // exit status, or -1 when it ended by a signal
    int signal = 0;         // the signal that ended it, 0 otherwise
    std::string message;    // one line (Shift-JIS) saying what went wrong ("" on success)
};

// Runs argv[0] (looked up on PATH) with the arguments, standard input from
// /dev/null, and waits for its end. With `output`, what the command writes to
// its standard output and error is collected there (at most 64 KiB, as the
// command wrote it) instead of going to the terminal, so that a full-screen
// caller can show it on its own screen.
ProcessResult runProcess(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace tavik
