// The HP-GL -> DXF conversion in memory (the plot tavkdxf and hpglp read
// from a plot file, measured, and the DXF written from it). Whatever the .hpl holds, the
// DXF is a well-formed list of group code and value lines, ending in EOF,
// with one entity per stroke, arc and label and no value a CAD program could
// not read as a number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "hpgl/dxf_writer.h"

using namespace tavik;

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

bool isGroupCode(std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    for (; i < line.size(); ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    return true;
}

// Group codes whose values are real numbers.
bool isRealCode(int code) {
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239);
}

bool isRealNumber(std::string_view v) {
    bool digit = false;
    for (char c : v) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != '-' && c != '+' && c != '.' && c != 'E' && c != 'e' && c != ' ') {
            return false;
        }
    }
    return digit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view hpgl(reinterpret_cast<const char*>(data), size);
    // The plot read once, measured, then written from a second walk.
    HpglProgram program = compileHpgl(hpgl, true);
    HpglPlot plot = measureHpglPlot(program);
    DxfFile dxf = buildDxf(plot);
    if (dxf.lines != plot.strokes || dxf.arcs + dxf.circles != plot.arcs || dxf.texts != plot.labels)
        fault("entity counts differ from the measured plot");

    std::string_view rest = dxf.bytes;
    std::string_view code, value;
    while (!rest.empty()) {
        std::size_t a = rest.find("\r\n");
        if (a == std::string_view::npos) fault("a line without CR LF");
        code = rest.substr(0, a);
        std::size_t b = rest.find("\r\n", a + 2);
        if (b == std::string_view::npos) fault("a group code without its value");
        value = rest.substr(a + 2, b - a - 2);
        rest.remove_prefix(b + 2);
        if (!isGroupCode(code)) fault("a group code that is not a number");
        if (value.find_first_of("\r\n") != std::string_view::npos) fault("a line end inside a value");
        if (isRealCode(std::stoi(std::string(code))) && !isRealNumber(value)) fault("a real that is not a number");
    }
    if (code.find_first_not_of(' ') == std::string_view::npos || code.substr(code.find_first_not_of(' ')) != "0" ||
        value != "EOF")
        fault("the file does not end with 0 / EOF");
    return 0;
}
