// Writes the maximum-capacity project as a file set:
//   gen_max_project DIRECTORY [NAME [STATIONS]]
// (NAME defaults to MAXPROJ, STATIONS to the capacity, 332)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gen_max_project.h"
#include "platform/sjis.h"

// Exit status tells a calling script what went wrong: 2 for bad arguments, 1 when the project
// could not be saved.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: gen_max_project DIRECTORY [NAME [STATIONS]]\n");
        return 2;
    }
    std::string directory = argv[1];
    // The directory is used as a plain prefix, so "out" must become "out/"; an empty argument
    // stays empty instead of turning into the root "/".
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
    std::string message;
    int stations = tavik::kMaxStations;
    if (argc == 4) {
        // Text without a leading number yields 0, which the range check then rejects.
        stations = std::atoi(argv[3]);
        if (stations < 1 || stations > tavik::kMaxStations) {
            std::fprintf(stderr, "gen_max_project: STATIONS must be 1..%d\n", tavik::kMaxStations);
            return 2;
        }
    }
    if (!tavik::writeMaxProject(directory, argc >= 3 ? argv[2] : "MAXPROJ", message, stations)) {
        std::fprintf(stderr, "gen_max_project: %s\n", tavik::toUtf8(message).c_str());
        return 1;
    }
    return 0;
}
