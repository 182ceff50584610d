// The main menu (作業選択): data correction or plotting, HOME CLR for the
// drive change, ESC to end.
#pragma once

#include <string>

namespace tavik {

struct Console;
struct ShellState;

enum class MenuAction { Work, End, DriveChange, NewProject };  // NewProject: N

// The ten function-key labels the menu sets (index 0 unused).
void setMenuKeyLabels(Console& console);

// Draws the full menu screen, discards keys typed ahead, sets menuChoice to 1
// and waits: Return (or the alternative select code) gives Work with
// shell.menuChoice saying which; ESC (or the alternative cancel code) gives
// End; HOME CLR gives DriveChange; N gives NewProject; any other key toggles
// the choice.
MenuAction mainMenu(Console& console, ShellState& shell);

// Draws the two menu items with `menuChoice` highlighted.
void drawMenuItems(Console& console, int menuChoice);

// The last screen before the program ends: yellow on black, cleared, console
// mode 88.
void endScreen(Console& console);

}  // namespace tavik
