// work.mem, the work settings, read the way the program finds it at start-up
// (WAKU.MEM in the current directory, work.mem beside it), then rewritten as
// f1 does and read again. The rewrite keeps every line but the first three,
// so the second reading gives the same pen colours. The two files are held
// in memory by the file layer's hook, so a run makes no file-system call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "shell/work_file.h"

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFiles home;
    if (home.files.empty()) {
        home.files = {{"WAKU.MEM", " 0             0             40000         28000\r\n"}, {"work.mem", ""}};
        useMemoryFiles(&home);
    }
    home.files[1].second.assign(reinterpret_cast<const char*>(data), size);

    WorkSettings settings;
    std::string message;
    if (!readWorkSettings(settings, message)) {
        if (message.empty()) __builtin_trap();
        return 0;
    }
    if (settings.homeDirectory != "") __builtin_trap();
    for (int pen = 1; pen <= 9; ++pen)
        if (settings.penColourTable[pen] < 0 || settings.penColourTable[pen] > 15) __builtin_trap();

    settings.dataDirectory = "data\\";
    settings.plotterDevice = "/dev/ttyS0";
    if (!rewriteWorkFile(settings, message)) __builtin_trap();
    WorkSettings again;
    if (!readWorkSettings(again, message)) __builtin_trap();
    if (again.penColourTable != settings.penColourTable || again.dataDirectory != "data\\") __builtin_trap();
    return 0;
}
