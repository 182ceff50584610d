// The CUPS printer: the default destination as `lpstat -d` names it, and a
// file sent to it with `lp`. Both are run with an argument vector, never
// through a shell.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

// The name in the output of `lpstat -d` ("system default destination: NAME");
// "" when it names none.
std::string defaultDestinationIn(std::string_view lpstatOutput);

// The default destination, or "" when there is none: no default set, no
// CUPS server, or no lpstat.
std::string defaultPrinter();

// Sends `file` to `printer` with `lp -d PRINTER -t TITLE FILE`. On failure
// returns false and a one-line reason.
bool sendToPrinter(const std::string& printer, const std::string& title, const std::string& file, std::string& error);

}  // namespace tavik
