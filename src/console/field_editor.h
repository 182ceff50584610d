// The two field editors every typed value goes through. Each edits one field
// at a fixed screen position and returns when a key that ends the edit is
// pressed, reporting which one as a result code:
//   1 Return, 2 ESC, 3..6 up/down/left/right, 7 HOME CLR, 8 HELP,
//   9 ROLL UP, 10 ROLL DOWN, 11..20 f1..f10; editNumberField also 21 blank,
//   61 "=", 47 "/" and the code of any other allowed printable character.
// `allowedKeys` (Shift-JIS) holds the tokens of the keys that may end the
// edit ("↑", "ho", "1" ... "0", ...); the exact string "ret" means display
// only: the field is drawn and nothing is read.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

struct Console;

void editTextField(Console& console, std::string& value, int column, int row, int width, int editColour,
                   int displayColour, int& resultCode, std::string_view allowedKeys);

void editNumberField(Console& console, double& value, int column, int row, int width, int decimals,
                     int editColour, int displayColour, int& resultCode, std::string_view allowedKeys);

}  // namespace tavik
