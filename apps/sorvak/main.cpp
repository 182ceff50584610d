// sorvak: converts an HP-GL file into a JW_CAD JWC file beside it.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "common/command_args.h"
#include "hpgl/jwc_conversion.h"
#include "hpgl/hpgl_reader.h"
#include "platform/plain_console.h"

namespace {

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: sorvak FILE[.hpl] [-m MAGNIFICATION]\n"
                 "\n"
                 "Converts the HP-GL file FILE.hpl into the JW_CAD file FILE.jwc beside it.\n"
                 "\n"
                 "  -m, --magnification M   scale of the drawing (default 1): JWC units are\n"
                 "                          M x 0.01539825 per plotter unit\n"
                 "  --help                  this text\n"
                 "\n"
                 "The text types come from sorvak.ini in the home directory (the first\n"
                 "directory holding WAKU.MEM: the current one, then those listed in TAVIK,\n"
                 "then those in PATH), or from the built-in table when there is none.\n"
                 "Exit status 0 when FILE.jwc was written, 1 when it was not, 2 for bad\n"
                 "arguments.\n");
}

int badArguments(const char* what, const char* arg) {
    return tavik::badArgumentsExit("sorvak", printUsage, what, arg);
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    float magnification = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (a == "-m" || a == "--magnification") {
            if (i + 1 >= argc) return badArguments("missing magnification after ", argv[i]);
            std::string_view m = argv[++i];
            std::size_t used = 0;
            tavik::HpglNumber v = tavik::numericValue(m, &used);
            if (m.empty() || used != m.size() || !v.valid || !(v.value > 0))
                return badArguments("the magnification must be a number above 0: ", argv[i]);
            magnification = v.value;
        } else if (!a.empty() && a[0] == '-') {
            return badArguments("unknown option ", argv[i]);
        } else if (file) {
            return badArguments("more than one file: ", argv[i]);
        } else {
            file = argv[i];
        }
    }
    if (!file) return badArguments("no file given", "");
    std::string path;
    if (!tavik::argumentToInternal(file, path))
        return badArguments("the file name has characters Shift-JIS cannot hold: ", file);

    tavik::PlainConsole backend;
    tavik::Console console(backend);
    tavik::JwcConversionResult r =
        tavik::convertHpglToJwc(console, path, magnification, tavik::converterHomeDirectory(), true);
    backend.flush();
    return r.ok ? 0 : 1;
}
