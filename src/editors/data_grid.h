// The paged grid that edits the station table (table 0) and each ground line
// (tables 1..14).
#pragma once

#include <string>

namespace tavik {

struct Console;
struct ProfileProject;

// Edits table t until ESC.
void runDataGrid(Console& console, ProfileProject& project, int table);
// computeItemLayout(itemCount), reassignItemRows(), then the grid on table 0.
void openStationGrid(Console& console, ProfileProject& project);
// The grid on ground line g (1..14) with its three fixed columns.
void openGroundLineGrid(Console& console, ProfileProject& project, int groundLine);

// Helpers the editor screens share.
// Blanks screen rows first..last in colour fg on 0, in place (no screen clear,
// so a terminal is sent only the cells that were not blank already).
void blankScreenRows(Console& console, int first, int last, int fg);
// A whole number in full-width digits, "-" included ("１２" for 12).
std::string fullWidthNumber(int n);
// A stored float as the value handed to the number field editor: the double
// of its shortest decimal (0.1f as 0.1), so that the field shows the digits
// the tables show and an untouched field gives back the very same float.
double editorValue(float v);

}  // namespace tavik
