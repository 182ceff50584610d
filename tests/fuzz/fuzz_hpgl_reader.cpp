// The HP-GL reader: every pass over any bytes, labels over lines and not, and
// the token and parameter helpers on the raw input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hpgl/hpgl_reader.h"

using namespace tavik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    unsigned sink = 0;
    for (bool span : {true, false}) {
        for (HpglPass pass : {HpglPass::Header, HpglPass::Line, HpglPass::Arc, HpglPass::Text, HpglPass::String}) {
            HpglReader reader = startHpglPass(bytes, pass, span);
            HpglEvent event;
            while (nextHpglEvent(reader, event)) {
                // Every byte of a label's text must be readable until the next call.
                for (char c : event.text) sink += static_cast<unsigned char>(c);
                if (event.kind == HpglEventKind::Label) reader.state.current = event.from;
            }
        }
    }

    std::string_view buffer = bytes;
    for (int n = 0; n < 64 && !buffer.empty(); ++n) {
        std::string_view token = nextToken(buffer);
        sink += commandsOf(token);
        sink += hasCommand(token, "LB") ? 1u : 0u;
        for (int k = 1; k <= 3; ++k) sink += readParameter(token, k).valid ? 1u : 0u;
    }
    sink += numericValue(bytes).valid ? 1u : 0u;
    if (size >= 2) {
        std::array<char, 2> c = jisToSjis(data[0], data[1]);
        sink += static_cast<unsigned char>(c[0]);
    }
    volatile unsigned keep = sink;
    (void)keep;
    return 0;
}
