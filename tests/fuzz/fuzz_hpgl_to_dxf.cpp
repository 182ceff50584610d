// The HP-GL -> DXF conversion in memory (the plot tavkdxf and hpglp read
// from a plot file, measured, and the DXF written from it). Whatever the .hpl holds, the
// DXF is a well-formed list of group code and value lines, ending in EOF,
// with one entity per stroke, arc and label and no value a CAD program could
// not read as a number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "hpgl/dxf_writer.h"

using namespace tavik;

namespace {

// The checks of the output are not themselves instrumented (for coverage,
// nor by AddressSanitizer: they read a string of the target's own): the
// fuzzer is guided by the converter's branches, the converter is checked by
// the sanitizers, and a DXF of a few thousand lines is checked many times
// faster so.
#define TAVIK_CHECKER __attribute__((no_sanitize("coverage", "address")))

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// Group codes whose values are real numbers.
TAVIK_CHECKER bool isRealCode(long code) {
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239);
}

TAVIK_CHECKER bool isRealNumber(const char* v, const char* end) {
    bool digit = false;
    for (; v < end; ++v) {
        char c = *v;
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != '-' && c != '+' && c != '.' && c != 'E' && c != 'e' && c != ' ') {
            return false;
        }
    }
    return digit;
}

// The first CR or LF at or after `p` (`end`: none), eight bytes at a time
// (the lines are short and many: a byte loop with a branch per byte was a
// good part of the check).
TAVIK_CHECKER const char* nextLineEndByte(const char* p, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        const std::uint64_t cr = w ^ (kOnes * '\r');
        const std::uint64_t lf = w ^ (kOnes * '\n');
        // A byte of `cr` or `lf` that is zero: exact for the lowest one.
        const std::uint64_t hit = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHigh;
        if (hit) return p + (__builtin_ctzll(hit) >> 3);
    }
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}

// The DXF is group code and value lines, each ending in CR LF, no line end
// inside a value, every code a whole number right-aligned in three
// characters (as the writer writes every code), every value of a real code a
// number, and the last pair 0 / EOF. One pass over the bytes: a code line is
// known by its width, only a value's end is looked for.
TAVIK_CHECKER void checkDxf(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const char* code = nullptr;
    const char* value = nullptr;
    const char* valueEnd = nullptr;
    while (p < end) {
        code = p;
        if (end - p < 5 || p[3] != '\r' || p[4] != '\n') {
            const char* e = nextLineEndByte(p, end);
            fault(e == end ? "a line without CR LF" : "a group code that is not three characters wide");
        }
        const char* d = code;
        while (d < code + 3 && *d == ' ') ++d;
        if (d == code + 3) fault("a group code that is not a number");
        long number = 0;
        for (; d < code + 3; ++d) {
            if (*d < '0' || *d > '9') fault("a group code that is not a number");
            number = number * 10 + (*d - '0');
        }
        value = code + 5;
        if (value >= end) fault("a group code without its value");
        valueEnd = nextLineEndByte(value, end);
        if (valueEnd == end) fault("a group code without its value");
        if (*valueEnd == '\n' || valueEnd + 1 == end || valueEnd[1] != '\n') fault("a line end inside a value");
        p = valueEnd + 2;
        if (isRealCode(number) && !isRealNumber(value, valueEnd)) fault("a real that is not a number");
    }
    if (!code || std::string_view(code, 3) != "  0" ||
        std::string_view(value, static_cast<std::size_t>(valueEnd - value)) != "EOF")
        fault("the file does not end with 0 / EOF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view hpgl(reinterpret_cast<const char*>(data), size);
    // The plot read once, measured, then written from a second walk. The
    // DXF goes into one buffer kept from input to input, so that a run
    // allocates no new 10 KB (AddressSanitizer's allocator fills and, with
    // its quarantine, maps fresh pages for every one).
    HpglProgram program = compileHpgl(hpgl, true);
    HpglPlot plot = measureHpglPlot(program);
    static std::string* const bytes = new std::string;
    bytes->clear();
    DxfOutput output;
    output.memory = bytes;
    DxfCounts n;
    if (!writeDxf(plot, output, &n)) fault("the DXF written in memory failed");
    if (n.lines != plot.strokes || n.arcs + n.circles != plot.arcs || n.texts != plot.labels)
        fault("entity counts differ from the measured plot");
    checkDxf(*bytes);
    return 0;
}
