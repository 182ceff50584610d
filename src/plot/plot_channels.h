// The plotter frame (waku.mem, or asked from the plotter with "OP;") and the
// HP-GL sinks: plot file, serial plotter, null device.
#pragma once

#include <string>
#include <string_view>

#include "plot/plot_state.h"

namespace tavik {

// waku.mem: one line, the four frame values in the general number form, the
// first three padded to 14-character zones, CR LF.
std::string frameFileText(const PlotFrame& frame);
// The four numbers of a waku.mem text (separated by blanks or commas).
// False and a reason naming `fileName` and the line when they are missing.
bool parseFrameText(std::string_view text, std::string_view fileName, PlotFrame& frame, std::string& error);

// PlotFrame := the four numbers of homeDirectory + "waku.mem".
bool readFrameFile(std::string_view homeDirectory, PlotFrame& frame, std::string& error);
// Writes homeDirectory + "waku.mem" (atomically).
bool writeFrameFile(std::string_view homeDirectory, const PlotFrame& frame, std::string& error);

// With the plotter sink open: "IN;" and "OP;", reads the answer "P1x,P1y,P2x,P2y"
// (ended by CR), stores it in the frame and in waku.mem.
bool measureFrame(PlotOutput& out, std::string_view homeDirectory, PlotFrame& frame, std::string& error);

// Closes the open sink (the buffered records are written first). False and
// the reason when a write of this run failed.
bool closeSink(PlotOutput& out, std::string& error);

// Each closes the open sink first.
bool openPlotterOutput(PlotOutput& out, std::string_view plotterDevice, std::string& error);  // then "IN;"
void openNullOutput(PlotOutput& out);
// Created or truncated; `shownPath`: the name its messages give the file
// (when `path` is a copy of it the user does not know).
bool openFileOutput(PlotOutput& out, std::string_view path, std::string& error, std::string_view shownPath = {});
void openMemoryOutput(PlotOutput& out);

}  // namespace tavik
