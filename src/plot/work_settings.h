// The installation settings of work.mem that the plot output reads. The shell
// reads and rewrites the file; the plotting menu uses the values.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tavik {

struct WorkSettings {
    std::string homeDirectory;  // prefix of work.mem, waku.mem, sorvak.ini ("" = current directory)
    std::string dataDirectory;  // prefix of the data files
    std::string workFileName = "temp_fil.tmp";  // temporary plot work file
    std::string plotterDevice;  // serial device of the plotter, "PATH[:BAUD]"
    std::array<int, 10> penColourTable{};  // preview colour of pens 1..9 (index 0 unused)
    std::vector<std::string> lines;       // the file's lines as read (for the rewrite)
};

}  // namespace tavik
