// Writes the maximum-capacity project as a file set:
//   gen_max_project DIRECTORY [NAME]      (NAME defaults to MAXPROJ)
#include <cstdio>
#include <string>

#include "gen_max_project.h"
#include "platform/sjis.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: gen_max_project DIRECTORY [NAME]\n");
        return 2;
    }
    std::string directory = argv[1];
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
    std::string message;
    if (!tavik::writeMaxProject(directory, argc == 3 ? argv[2] : "MAXPROJ", message)) {
        std::fprintf(stderr, "gen_max_project: %s\n", tavik::toUtf8(message).c_str());
        return 1;
    }
    return 0;
}
