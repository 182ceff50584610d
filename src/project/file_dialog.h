// The full-screen dialog that picks the data file before a load (mode 0) or
// a save (mode 1). It only chooses a name: it sets currentFileName (empty
// when declined) and the remembered cursor dialogCursor.
#pragma once

#include <string>

namespace tavik {

struct Console;

constexpr int kDialogLoad = 0;
constexpr int kDialogSave = 1;

// With `newProjectAsked` the load dialog also offers a new project ("[N]"
// on its prompt row): N leaves it like ESC and sets *newProjectAsked.
void fileSelectionDialog(Console& console, int mode, std::string& currentFileName, int& dialogCursor,
                         const std::string& dataDirectory, bool* newProjectAsked = nullptr);

}  // namespace tavik
