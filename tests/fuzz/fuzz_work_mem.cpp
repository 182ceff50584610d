// work.mem, the work settings, read from a real home directory the way the
// program finds it at start-up (WAKU.MEM in the current directory), then
// rewritten as f1 does and read again. The rewrite keeps every line but the
// first three, so the second reading gives the same pen colours.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "shell/work_file.h"

using namespace tavik;

namespace {

// A home directory of its own, made the current directory; removed when the
// run ends.
struct Home {
    std::string dir;
    Home() {
        char name[] = "/tmp/tavik_fuzz_work_XXXXXX";
        const char* made = mkdtemp(name);
        if (!made || ::chdir(made) != 0) std::abort();
        dir = made;
        std::string error;
        if (!writeFileAtomically("WAKU.MEM", " 0             0             40000         28000\r\n", error)) std::abort();
    }
    ~Home() {
        std::remove((dir + "/work.mem").c_str());
        std::remove((dir + "/WAKU.MEM").c_str());
        std::remove(dir.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Home home;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // A plain write: the file is only input here (no flush to disk for every run).
    std::FILE* f = std::fopen("work.mem", "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();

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
