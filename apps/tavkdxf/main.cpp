// tavkdxf: converts the HP-GL file of a plot into a DXF file beside it.
#include <cstdio>
#include <string>
#include <string_view>

#include "jwc/dxf_writer.h"
#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace {

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: tavkdxf FILE[.hpl]\n"
                 "\n"
                 "Converts the HP-GL plot FILE.hpl into the DXF drawing FILE.dxf beside it\n"
                 "(AutoCAD 2000 format, code page ANSI_932, millimetres of paper).\n"
                 "Every pen-down stroke, arc and circle becomes a LINE, ARC or CIRCLE on the\n"
                 "layer PEN<n> of its pen (colour n); every label a TEXT in style TAVIK at\n"
                 "its start point, height and direction, Kanji kept as text. Dashed and\n"
                 "chain lines use the line types DASHED and DASHDOT.\n"
                 "\n"
                 "  --help   this text\n"
                 "\n"
                 "Exit status 0 when FILE.dxf was written, 1 when it was not, 2 for bad\n"
                 "arguments. An existing FILE.dxf is replaced only by a complete file.\n");
}

int badArguments(const char* what, const char* arg) {
    std::fprintf(stderr, "tavkdxf: %s%s\n", what, arg);
    printUsage(stderr);
    return 2;
}

int failure(const std::string& line) {
    std::string shown = tavik::localeUsesShiftJis() ? line : tavik::toUtf8(line);
    std::fprintf(stderr, "tavkdxf: %s\n", shown.c_str());
    return 1;
}

// Arguments arrive in the locale's encoding; inside, paths are Shift-JIS.
bool toInternal(const char* arg, std::string& out) {
    if (tavik::localeUsesShiftJis()) {
        out = arg;
        return true;
    }
    tavik::TextConversion t = tavik::utf8ToSjis(arg);
    out = t.text;
    return t.ok;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

// The name with the extension of its last component replaced.
std::string withExtension(std::string_view path, std::string_view extension) {
    std::string dir = tavik::directoryPart(path);
    std::string name = tavik::namePart(path);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return dir + name + std::string(extension);
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') return badArguments("unknown option ", argv[i]);
        if (file) return badArguments("more than one file: ", argv[i]);
        file = argv[i];
    }
    if (!file) return badArguments("no file given", "");
    std::string path;
    if (!toInternal(file, path)) return badArguments("the file name has characters Shift-JIS cannot hold: ", file);

    // FILE.hpl as given, or FILE with ".hpl" added; found whatever its case.
    std::string input = tavik::fileExistsNoCase(path) ? tavik::findPathNoCase(path) : std::string();
    if (input.empty() && !endsWithNoCase(path, ".hpl") && tavik::fileExistsNoCase(path + ".hpl"))
        input = tavik::findPathNoCase(path + ".hpl");
    if (input.empty()) return failure(path + ": no such plot file");

    std::string hpgl, error;
    if (!tavik::readWholeFile(input, hpgl, error)) return failure(error);
    tavik::DxfFile dxf = tavik::buildDxf(tavik::readHpglDrawing(hpgl));
    std::string output = tavik::pathForWriting(withExtension(input, ".dxf"));
    if (!tavik::writeFileAtomically(output, dxf.bytes, error)) return failure(error);
    return 0;
}
