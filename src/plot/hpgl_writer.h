// The HP-GL command writer: record output to the sink, the two coordinate
// mappings, the transform and origin set-up, and the line primitives. Every
// primitive writes its HP-GL records and draws the same shape on the preview.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/format_patterns.h"
#include "plot/plot_state.h"

namespace tavik {

// ---- records ---------------------------------------------------------------

// One record: the text and CR LF.
void writeRecord(PlotOutput& out, std::string_view text);
// Records already ending in CR LF, handed on as they stand.
void writeRecords(PlotOutput& out, std::string_view records);
// One record rendered through a format pattern, then CR LF.
void writeFormattedRecord(PlotOutput& out, std::string_view pattern, std::initializer_list<FormatArg> values);
// The three move/draw formats of the transform, filled with plotter units.
void writeAbsMove(PlotOutput& out, const PlotTransform& t, float xp, float yp);  // "PA;" + "PU x,y;"
void writeDraw(PlotOutput& out, const PlotTransform& t, float xp, float yp);     // "PD x,y;" + "PU;"
void writeMove(PlotOutput& out, const PlotTransform& t, float xp, float yp);     // "PU x,y;"
// The line-type record of a line type: "LT;" for 0, the dashed record for a
// positive and the chain record for a negative line type.
void writeLineType(PlotOutput& out, float lineType);
// Hands buffered records to the file or plotter.
void flushRecords(PlotOutput& out);
// Room for up to `size` bytes of records at the end of the plot file's
// buffer, to be filled in place and then taken with recordsWritten; nullptr
// for other sinks or too large a size (use writeRecords then).
char* recordRoom(PlotOutput& out, std::size_t size);
void recordsWritten(PlotOutput& out, std::size_t size);

// ---- mappings of drawing units -----------------------------------------------

inline float toPlotterX(const PlotTransform& t, float x) { return x * t.unitsPerCm + t.plotOriginX; }
inline float toPlotterY(const PlotTransform& t, float y) { return y * t.unitsPerCm + t.plotOriginY; }
inline float toScreenX(const PlotTransform& t, float x) { return x * t.pixelsPerCm + t.screenOriginX; }
inline float toScreenY(const PlotTransform& t, float y) { return t.screenOriginY - y * t.pixelsPerCm; }

// ---- set-up --------------------------------------------------------------------

// Before the plotting menu: pixelsPerCm 10, unitsPerCm 400.
void resetTransform(PlotTransform& t);

// After the plotting menu: unitsPerCm, pixelsPerCm, charSize, pi and the
// record formats from the frame and the two magnifications (0 is taken as 1);
// draws the frame outline on the preview in colour 5.
void setUpTransform(PlotOutput& out, PlotTransform& t, const PlotFrame& frame, float screenMagnification,
                    float plotMagnification);

enum class OriginMode {
    FrameRelative,  // drawing (0,0) is the frame corner P1
    Absolute        // drawing (0,0) is plotter (0,0); P1 lands on pixel (10, 394)
};

// Places drawing point (0,0), with an extra drawing offset (ox, oy).
void setUpOrigin(PlotTransform& t, const PlotFrame& frame, OriginMode mode, float ox = 0, float oy = 0);

// ---- primitives ------------------------------------------------------------------

// The keyboard check of a running plot: ESC sets abortRequested, "S"/"s"
// pauses until the next key, any other key is dropped.
void pollKeyboard(PlotOutput& out, PlotTransform& t);

// Selects a pen: boldPen 0 is single-pen mode ("SP 1;", colour 6); otherwise
// pen is capped at 8 (the caller's variable changes) and "SP##;" written.
void selectPen(PlotOutput& out, float boldPen, float& pen);

void drawRectangle(PlotOutput& out, PlotTransform& t, float x1, float y1, float x2, float y2);
// lineType 0 solid, > 0 dashed, < 0 chain.
void drawLine(PlotOutput& out, PlotTransform& t, float x1, float y1, float x2, float y2, float lineType);
// 90-degree arc from (x, y) to (x + dx, y + dy), counter-clockwise.
void drawQuarterArc(PlotOutput& out, PlotTransform& t, float x, float y, float dx, float dy, float lineType);

}  // namespace tavik
