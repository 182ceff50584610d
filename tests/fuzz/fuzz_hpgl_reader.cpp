// The HP-GL reader: any bytes read once into a program (whole and in pieces,
// which must agree), every pass over it, labels over lines and not, and the
// token and parameter helpers on the raw input.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "hpgl/hpgl_reader.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define TAVIK_ASAN 1
#endif
#endif

using namespace tavik;

namespace {

// Every byte of a label's text must be readable until the next call. Under
// AddressSanitizer the text's bytes are asked for at once (its shadow
// memory: a text of a freed or too short buffer is poisoned), since the
// texts of a line of labels hold the rest of the line each, and reading
// them byte by byte was most of the work.
void touchText(std::string_view text, unsigned& sink) {
#ifdef TAVIK_ASAN
    if (__asan_region_is_poisoned(const_cast<char*>(text.data()), text.size())) {
        std::fprintf(stderr, "a label text that is not readable memory\n");
        __builtin_trap();
    }
    if (!text.empty()) sink += static_cast<unsigned char>(text.front()) + static_cast<unsigned char>(text.back());
#else
    for (char c : text) sink += static_cast<unsigned char>(c);
#endif
}

// Where the first "LB" or "lb" of a token stands (looking no further: a
// label token holds the rest of the input).
std::size_t firstLabelMnemonic(std::string_view token) {
    for (std::size_t i = 0; i + 1 < token.size(); ++i)
        if ((token[i] == 'L' && token[i + 1] == 'B') || (token[i] == 'l' && token[i + 1] == 'b')) return i;
    return std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    unsigned sink = 0;
    for (bool span : {true, false}) {
        // Read once, in pieces of every size the first byte picks, and the
        // same as read whole.
        HpglProgram program = compileHpgl(bytes, span);
        if (span == ((size > 0 ? data[0] : 0) & 1)) {
            HpglCompiler pieces(span);
            const std::size_t step = size > 0 ? (data[0] >> 1) % 61 + 1 : 1;
            for (std::size_t at = 0; at < size; at += step) pieces.feed(bytes.substr(at, step));
            HpglProgram again = pieces.finish();
            if (again.code != program.code || again.text != program.text) __builtin_trap();
        }
        for (HpglPass pass : {HpglPass::Header, HpglPass::Line, HpglPass::Arc, HpglPass::Text, HpglPass::String}) {
            HpglReader reader = startHpglPass(program, pass);
            HpglEvent event;
            while (nextHpglEvent(reader, event)) {
                // Every byte of a label's text must be readable until the next call.
                touchText(event.text, sink);
                if (event.kind == HpglEventKind::Label) reader.state.current = event.from;
            }
        }
    }

    std::string_view buffer = bytes;
    for (int n = 0; n < 64 && !buffer.empty(); ++n) {
        std::string_view token = nextToken(buffer);
        sink += commandsOf(token);
        sink += hasCommand(token, "LB") ? 1u : 0u;
        // All four parameters at once are each what asking for one gives.
        HpglNumber all[4];
        std::string_view instruction;
        if (commandsOf(token) & kHpglLB) {
            instruction = token.substr(0, firstLabelMnemonic(token) + 2);
        } else {
            instruction = token;
        }
        readParameters(instruction, all, 4);
        for (int k = 1; k <= 4; ++k) {
            HpglNumber one = readParameter(token, k);
            if (one.valid != all[k - 1].valid || (one.valid && one.value != all[k - 1].value &&
                                                   !(one.value != one.value && all[k - 1].value != all[k - 1].value)))
                __builtin_trap();
            sink += one.valid ? 1u : 0u;
        }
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
