#include "shell/tavik_main.h"

#include <cstdio>
#include <cstring>

namespace tavik {
namespace {

void printHelp() {
    std::printf(
        "usage: tavik [NAME[.td] [KEY]]\n"
        "\n"
        "Drafting tool for longitudinal profiles of sewer and road lines.\n"
        "\n"
        "  tavik            full-screen: start-up settings, then the main menu\n"
        "  tavik NAME KEY   batch: load NAME.td from the current directory and plot\n"
        "                   it with plotting-menu KEY (F file, Y plotter, P screen,\n"
        "                   J JWC, D DXF, H printer), then end\n"
        "\n"
        "The home directory (waku.mem, work.mem, sorvak.ini) is the first directory\n"
        "holding WAKU.MEM: the current one, then those listed in TAVIK (; or :\n"
        "separated), then those in PATH.\n"
        "\n"
        "  --help       this text\n"
        "  --version    the version\n");
}

}  // namespace

int tavikMain(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tavik %s\n", kVersionText);
        return 0;
    }
    std::fprintf(stderr, "tavik: the full-screen program is not built yet\n");
    return 1;
}

}  // namespace tavik
