// The plotting menu that starts every plot run (destination, frame,
// magnifications, the "IW" record) and the end of run (closing records, the
// preview image, post-conversion of the plot file, "Hit any key !!").
//
// A plot run (runPlot) goes:
//   resetTransform(t); t.abortRequested = 0;
//   switch (plottingMenu(console, work, menu, out, t, frame)) {
//     Back:   t.abortRequested = 0; return {};          // N: nothing drawn
//     Failed: return endAfterFailedMenu(menu);          // message already shown
//     Draw:   break;
//   }
//   setUpTransform(out, t, frame, menu.screenMagnification, menu.plotMagnification);
//   setUpOrigin(...); try { stages... } catch (const PlotStop&) {}
//   return endOfRun(console, work, menu, out, t);
// and the caller ends the program when the result says so.
#pragma once

#include <string>

#include "plot/plot_state.h"
#include "plot/work_settings.h"

namespace tavik {

struct Console;

// Menu state that lives as long as the program.
struct PlotMenuState {
    float screenMagnification = 0;  // 0 is taken as 1
    float plotMagnification = 0;    // 0 is taken as 1
    float plotDestination = 0;      // 0 none, 1 DXF, 2 JWC, 3 printer; reset by the end of run
    std::string plotFileName;       // base name of the plot file; "tempplot" when empty
    bool commandLineMode = false;   // batch run: the key comes from the command line
    std::string commandLineKey;     // what followed the file name on the command line
    std::string chosenKey;          // the key the last menu acted on, upper-cased ("" for none)
    // D and J: the run's own directory beside the plot files, holding the
    // plot file the conversion reads ("" when none).
    std::string privateDirectory;
};

enum class PlotMenuResult {
    Draw,   // a sink is open, the frame set and "IW" written
    Back,   // N: abortRequested = 1, nothing written
    Failed  // the sink or the frame could not be had; the one-line message is shown
};

PlotMenuResult plottingMenu(Console& console, const WorkSettings& work, PlotMenuState& menu, PlotOutput& out,
                            PlotTransform& t, PlotFrame& frame);

// What the caller does after a run.
struct PlotRunEnd {
    bool endProgram = false;  // batch run: end the program with exitStatus
    int exitStatus = 0;
};

PlotRunEnd endAfterFailedMenu(const PlotMenuState& menu);

// The end of run: "SP 0;" and "NR;", closing the sink, the preview PNG beside
// the plot file, the DXF / JWC / printer step, then in a batch run the end of
// the program, otherwise "Hit any key !!", the key, the screens cleared and
// the work file deleted.
PlotRunEnd endOfRun(Console& console, const WorkSettings& work, PlotMenuState& menu, PlotOutput& out,
                    PlotTransform& t);

// dataDirectory + plot file name ("tempplot" when empty) + extension.
std::string plotFilePath(const WorkSettings& work, const PlotMenuState& menu, const std::string& extension);

}  // namespace tavik
