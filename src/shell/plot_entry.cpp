#include "shell/plot_entry.h"

#include "console/console.h"
#include "shell/shell_state.h"

namespace tavik {

ShellPlotResult plotFromShell(Console& c, ShellState& shell, ProfileProject&, WorkSettings&) {
    // The drawing is not part of this build yet.
    setColour(c, kWhite, kBlack);
    clearScreen(c);
    printLine(c, "PLOTTING is not available in this build.");
    if (isBatchRun(shell)) return {true, 2};
    printText(c, "Hit any key !!");
    waitKey(c);
    return {};
}

}  // namespace tavik
