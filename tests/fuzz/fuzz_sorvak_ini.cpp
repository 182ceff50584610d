// sorvak.ini, the converter's character settings: the text of the file read
// as the converter reads it once found (in memory: no file is written per
// run). Whatever the file holds, every size comes out as a number the JWC
// table can hold, and a file that cannot be read says so.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "hpgl/jwc_conversion.h"
#include "platform/headless_console.h"

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    HeadlessConsole backend;
    Console console(backend);
    JwcTextTypes t = characterSettingsFrom(console, "home/sorvak.ini", text);
    const JwcTextTypes builtIn = builtInTextTypes();
    bool isBuiltIn = true;
    for (int row = 1; row <= 4; ++row) {
        for (int type = 1; type <= 10; ++type) {
            const float v = t.at(row, type) * (row == 1 ? 1.0f : 10.0f);
            if (!std::isfinite(v) || v < -32768.0f || v > 32767.0f) __builtin_trap();
            isBuiltIn = isBuiltIn && t.at(row, type) == builtIn.at(row, type);
        }
    }
    if (t.at(1, 0) != 1) __builtin_trap();
    // A refusal is always said; a file that was taken says nothing more.
    if (!isBuiltIn && !backend.transcript.empty()) __builtin_trap();
    return 0;
}
