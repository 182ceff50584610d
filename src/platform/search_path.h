// The process environment and the search for the program's home directory
// along TAVIK or PATH.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

// The value of an environment variable, blanks trimmed; empty when absent.
// Keys are compared after trimming the blanks around them; the searched name
// is upper-cased first.
std::string environmentValue(std::string_view name);

// Lists separated by ";" (or by any of the given separators).
// countListFields("a;b;c") = 3, "a;b;" = 2, "a;;b" = 3, "" = 0.
int countListFields(std::string_view list, std::string_view separators = ";");
// Field n (1-based); beyond the last field the last one, n <= 0 gives "".
std::string listField(std::string_view list, int n, std::string_view separators = ";");

// Looks for `fileName` (whatever its case) in the current directory, then in
// the directories of TAVIK (separated by ";" or ":") or, when TAVIK is empty,
// of PATH (separated by ":"). Returns the name as found on disk, directory +
// "/" + that name, or "" when it is nowhere.
std::string findOnSearchPath(std::string_view fileName);

}  // namespace tavik
