// The whole HP-GL -> JWC conversion in memory. The first byte chooses the
// label mode and the magnification; the rest is the .hpl file. A file that
// converts has exactly the size its counts give, and the only refusal is a
// string area too large for its 16-bit offsets.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hpgl/jwc_writer.h"

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool span = (data[0] & 1) != 0;
    const float magnifications[] = {1.0f, 0.5f, 2.0f, 10.0f};
    const float magnification = magnifications[(data[0] >> 1) & 3];
    std::string_view hpgl(reinterpret_cast<const char*>(data) + 1, size - 1);

    JwcFile f = buildJwc(hpgl, builtInTextTypes(), magnification, span);
    if (!f.ok) {
        if (f.stringBytes <= kJwcMaxStringBytes || f.error.empty()) __builtin_trap();
        return 0;
    }
    const std::size_t expected = kJwcRecordsAt + kJwcLineRecordSize * static_cast<std::size_t>(f.lines) +
                                 kJwcArcRecordSize * static_cast<std::size_t>(f.arcs) +
                                 kJwcTextRecordSize * static_cast<std::size_t>(f.texts) +
                                 static_cast<std::size_t>(f.stringBytes) + kJwcTrailerSize;
    if (f.bytes.size() != expected || f.bytes.back() != ',') __builtin_trap();
    return 0;
}
