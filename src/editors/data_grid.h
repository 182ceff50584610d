// The paged grid that edits the station table (table 0) and each ground line
// (tables 1..14).
#pragma once

namespace tavik {

struct Console;
struct ProfileProject;

// Edits table t until ESC.
void runDataGrid(Console& console, ProfileProject& project, int table);
// computeItemLayout(itemCount), reassignItemRows(), then the grid on table 0.
void openStationGrid(Console& console, ProfileProject& project);
// The grid on ground line g (1..14) with its three fixed columns.
void openGroundLineGrid(Console& console, ProfileProject& project, int groundLine);

}  // namespace tavik
