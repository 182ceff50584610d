// tavkdxf: converts the HP-GL file of a plot into a DXF file beside it.
#include <cstdio>
#include <string>
#include <string_view>

#include "common/command_args.h"
#include "hpgl/dxf_writer.h"
#include "platform/files.h"
#include "platform/output_file.h"

namespace {

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: tavkdxf FILE[.hpl] [-o FILE.dxf]\n"
                 "\n"
                 "Converts the HP-GL plot FILE.hpl into the DXF drawing FILE.dxf beside it\n"
                 "(AutoCAD 2000 format, code page ANSI_932, millimetres of paper).\n"
                 "Every pen-down stroke, arc and circle becomes a LINE, ARC or CIRCLE on the\n"
                 "layer PEN<n> of its pen (colour n); every label a TEXT in style kst32b\n"
                 "(font msgothic.ttc) at its start point, height and direction, Kanji kept\n"
                 "as text. Dashed and chain lines use the line types DASHED and DASHDOT.\n"
                 "The header names the frame's paper ($PLIMMIN/$PLIMMAX) and what is drawn\n"
                 "($EXTMIN/$EXTMAX).\n"
                 "\n"
                 "  -o FILE.dxf  write the DXF there instead\n"
                 "  --help       this text\n"
                 "\n"
                 "Exit status 0 when FILE.dxf was written, 1 when it was not, 2 for bad\n"
                 "arguments. An existing FILE.dxf is replaced only by a complete file.\n");
}

int badArguments(const char* what, const char* arg) {
    return tavik::badArgumentsExit("tavkdxf", printUsage, what, arg);
}

int failure(const std::string& line) { return tavik::failureExit("tavkdxf", line); }

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    const char* outArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (a == "-o") {
            if (i + 1 >= argc) return badArguments("missing file name after ", argv[i]);
            outArg = argv[++i];
            continue;
        }
        if (a.size() > 1 && a[0] == '-') return badArguments("unknown option ", argv[i]);
        if (file) return badArguments("more than one file: ", argv[i]);
        file = argv[i];
    }
    if (!file) return badArguments("no file given", "");
    std::string path;
    if (!tavik::argumentToInternal(file, path))
        return badArguments("the file name has characters Shift-JIS cannot hold: ", file);
    std::string outPath;
    if (outArg && !tavik::argumentToInternal(outArg, outPath))
        return badArguments("the file name has characters Shift-JIS cannot hold: ", outArg);

    // FILE.hpl as given, or FILE with ".hpl" added; found whatever its case.
    std::string input = tavik::findPlotFile(path);
    if (input.empty()) return failure(path + ": no such plot file");

    // The plot is read once; the DXF is written as it is made.
    tavik::HpglProgram program;
    std::string error;
    if (!tavik::readHpglFile(input, true, program, error)) return failure(error);
    const tavik::HpglPlot plot = tavik::measureHpglPlot(program);
    tavik::OutputFile out;
    if (!tavik::openOutputFile(tavik::pathForWriting(outArg ? outPath : tavik::withExtension(input, ".dxf")), out, error))
        return failure(error);
    tavik::DxfOutput sink;
    sink.closure = &out;
    sink.write = [](void* file, std::string_view piece) {
        return tavik::writeOutputFile(*static_cast<tavik::OutputFile*>(file), piece);
    };
    if (!tavik::writeDxf(plot, sink)) {
        if (out.error.empty()) out.error = "internal error: the DXF entities disagree with the plot's counts";
        error = out.error;
        tavik::abandonOutputFile(out);
        return failure(error);
    }
    if (!tavik::commitOutputFile(out, error)) return failure(error);
    return 0;
}
