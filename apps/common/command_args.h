// The command-line pieces the plot-file converters share (sorvak, tavkdxf,
// hpglp): arguments taken into Shift-JIS, the "FILE[.hpl]" lookup, the
// output name beside the input, and the lines of a failed run.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tavik {

// Arguments arrive in the locale's encoding; inside, texts are Shift-JIS.
// False when the argument has characters Shift-JIS cannot hold.
bool argumentToInternal(const char* arg, std::string& out);

// An internal (Shift-JIS) text as the terminal shows it.
std::string shownOnTerminal(const std::string& sjisText);

// The plot file `path` names, found whatever its case: the path as given,
// or, when it does not end in ".hpl", the path with ".hpl" added. Empty when
// there is none.
std::string findPlotFile(const std::string& path);

// The path with the extension of its last component replaced.
std::string withExtension(std::string_view path, std::string_view extension);

// "OPTION VALUE" or "OPTION=VALUE" at argv[i]: 1 when it is that option
// (`out` its value, i on the last argument taken), 0 when it is not, -1 when
// the value is missing.
int optionValue(int argc, char** argv, int& i, std::string_view option, std::string& out);

// "<program>: <what><arg>" on standard error, then the usage text there;
// gives the exit status 2 (bad arguments).
int badArgumentsExit(const char* program, void (*printUsage)(std::FILE*), const char* what, const char* arg);

// "<program>: <line>" on standard error, the line as the terminal shows it;
// gives the exit status 1.
int failureExit(const char* program, const std::string& sjisLine);

}  // namespace tavik
