// The program's main line: command line, start-up, the menu loop.
#pragma once

namespace tavik {

inline constexpr const char* kVersionText = "2.36  & HPL 6";

int tavikMain(int argc, char** argv);

}  // namespace tavik
