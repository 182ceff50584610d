// The state of a plot run: where the HP-GL records go and the preview they
// are drawn on (PlotOutput), how drawing units map to plotter units and
// preview pixels (PlotTransform), and the plotter's frame (PlotFrame).
// All three are owned by the caller and passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "platform/serial_port.h"

namespace tavik {

struct Console;

// Where the HP-GL records of a run go.
enum class SinkKind {
    None,     // no sink open: records are dropped
    File,     // a plot file (data directory + plot file name + ".hpl")
    Plotter,  // the serial plotter of work.mem
    Null,     // the null device: records discarded, the preview still drawn
    Memory    // kept in PlotOutput::records (tests, tools)
};

struct PlotOutput {
    SinkKind sinkKind = SinkKind::None;
    std::string sinkPath;      // file path or device string of the open sink
    // How messages name the plot file when it is written for another (a D or
    // J run's own copy of the user's file); "" = sinkPath.
    std::string sinkShownPath;
    int fileDescriptor = -1;   // the open plot file
    // The temporary file a plot file is written to; renamed to sinkPath
    // when it is closed complete, removed otherwise ("" = written in place).
    std::string sinkTemporary;
    // A plot file is written over its old contents from the start and cut to
    // the bytes written at the close (see plot_channels.cpp).
    bool cutAtClose = false;
    std::uint64_t bytesWritten = 0;
    SerialPort plotter;        // the open plotter
    std::string pending;       // records not yet sent to the plotter
    // Records not yet handed to the plot file (or the null device): filled in
    // place, written out in blocks of 64 KB.
    struct FileBuffer {
        static constexpr std::size_t kBlock = 1 << 16;
        static constexpr std::size_t kRoom = kBlock + 4096;  // a block and the records that overfill it
        std::unique_ptr<char[]> bytes;                        // kRoom bytes once used
        std::size_t used = 0;
    } fileBuffer;
    std::string records;       // everything written to a Memory sink
    // The first failed write of this run; later records are dropped and the
    // end of run reports it.
    bool writeFailed = false;
    std::string writeError;
    int plotterTimeoutMs = 5000;  // longest wait for an answer of the plotter

    float penColour = 0;                   // preview colour of the selected pen
    std::array<float, 11> penColourTable{};  // preview colour per pen; 1..9 from work.mem, 0 is 0
    Raster preview;                        // the graphics screen

    // The text screen: the keyboard check reads it and labels are echoed on
    // it. Set by the plotting menu; primitives skip both when it is null.
    Console* console = nullptr;

    // The last pen and line-type records, reused while the value repeats
    // (the engine's text depends on the value alone; see hpgl_writer.cpp).
    struct RecordMemo {
        bool known = false;
        float value = 0;
        std::string text;
    };
    RecordMemo penRecord, dashedRecord, chainRecord;
    std::array<std::string, 9> penRecords;  // "SP n;" of the whole pens 0..8, once rendered

    // The direction and size records of the last label, reused while the
    // angle and the character size stay the same (see labels.cpp).
    struct LabelRecords {
        bool directionKnown = false;
        float angle = 0;
        std::string direction;
        bool sizesKnown = false;
        float height = 0;
        std::array<std::array<std::string, 2>, 4> sizes;  // "ES" and "SI" per character class
        std::size_t sizeBytes = 0;                         // the longest pair of them with their line ends
        std::string buffer;  // room for the records of one label
    } labelRecords;
};

// The name messages give the open sink.
inline const std::string& sinkName(const PlotOutput& out) {
    return out.sinkShownPath.empty() ? out.sinkPath : out.sinkShownPath;
}

struct PlotTransform {
    float pixelsPerCm = 10;     // preview pixels per drawing unit
    float screenOriginX = 0;    // pixel of drawing point (0,0); y grows downwards
    float screenOriginY = 0;
    float unitsPerCm = 400;     // plotter units per drawing unit
    float plotOriginX = 0;      // plotter position of drawing point (0,0)
    float plotOriginY = 0;
    float charSize = 0.25f;     // label height H in cm of paper
    float charHalfSize = 0.125f;
    float textAnchor = 1;       // 1..9, anything else: no move before a label
    float pi = 3.14159265f;
    int abortRequested = 0;     // 1: the user asked to stop
    std::string absMoveFormat = "PA;\r\nPU########_,########;";
    std::string drawFormat = "PD########_,########;\r\nPU;";
    std::string moveFormat = "PU########_,########;";
};

// The plotter frame, lower left P1 and upper right P2, in plotter units.
struct PlotFrame {
    float p1x = 0;
    float p1y = 0;
    float p2x = 0;
    float p2y = 0;
};

// Thrown by the drawing's stop check when abortRequested is found set; it
// unwinds the drawing stages and is caught in one place, the plot run, which
// then goes on with the end of run.
struct PlotStop : std::exception {
    const char* what() const noexcept override { return "plot stopped"; }
};

}  // namespace tavik
