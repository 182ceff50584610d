// sorvak.ini, the converter's character settings, read from a real file the
// way the converter finds it. Whatever the file holds, every size comes out as
// a number the JWC table can hold.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "hpgl/converter.h"
#include "platform/headless_console.h"

using namespace tavik;

namespace {

// A home directory of its own, removed when the run ends.
struct Home {
    std::string dir;
    Home() {
        char name[] = "/tmp/tavik_fuzz_sorvak_XXXXXX";
        const char* made = mkdtemp(name);
        if (!made) std::abort();
        dir = std::string(made) + "/";
    }
    ~Home() {
        std::remove((dir + "sorvak.ini").c_str());
        std::remove(dir.c_str());
    }
};

const std::string& homeDirectory() {
    static const Home home;
    return home.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // A plain write: the file is only input here (no flush to disk for every run).
    std::FILE* f = std::fopen((homeDirectory() + "sorvak.ini").c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();

    HeadlessConsole backend;
    Console console(backend);
    JwcTextTypes t = loadCharacterSettings(console, homeDirectory());
    for (int row = 1; row <= 4; ++row) {
        for (int type = 1; type <= 10; ++type) {
            const float v = t.at(row, type) * (row == 1 ? 1.0f : 10.0f);
            if (!std::isfinite(v) || v < -32768.0f || v > 32767.0f) __builtin_trap();
        }
    }
    if (backend.transcript.empty()) __builtin_trap();  // where the settings came from is always said
    return 0;
}
