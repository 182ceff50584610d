#include "shell/plot_entry.h"

#include "drawing/plot_sequence.h"
#include "shell/shell_state.h"

namespace tavik {

ShellPlotResult plotFromShell(Console& c, ShellState& shell, ProfileProject& project, WorkSettings& work) {
    PlotMenuState& menu = shell.plotMenu;
    menu.plotFileName = shell.plotFileName;
    menu.commandLineMode = isBatchRun(shell);
    menu.commandLineKey = shell.commandLineOption;
    PlotOutput out;
    PlotTransform t;
    PlotFrame frame;
    PlotRunEnd end = runPlot(c, project, work, menu, out, t, frame);
    return {end.endProgram, end.exitStatus};
}

}  // namespace tavik
