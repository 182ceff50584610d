// The full-screen dialog that picks the data file before a load (mode 0) or
// a save (mode 1). It only chooses a name: it sets currentFileName (empty
// when declined) and the remembered cursor dialogCursor.
#pragma once

#include <string>

namespace tavik {

struct Console;

constexpr int kDialogLoad = 0;
constexpr int kDialogSave = 1;

void fileSelectionDialog(Console& console, int mode, std::string& currentFileName, int& dialogCursor,
                         const std::string& dataDirectory);

}  // namespace tavik
