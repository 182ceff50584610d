// Shared pieces of the plot output tests.
#pragma once

#include <initializer_list>
#include <string>

#include "plot/plot_channels.h"
#include "plot/plot_state.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace tavik::test {

// Records as the sink receives them: every line ends in CR LF.
using test::crlf;

// A memory sink and a transform with round numbers: 400 plotter units and
// 10 pixels per cm, drawing (0,0) at plotter (430, 200) and pixel (5, 395).
struct PlotBench {
    PlotOutput out;
    PlotTransform t;
    PlotBench() {
        openMemoryOutput(out);
        t.unitsPerCm = 400;
        t.pixelsPerCm = 10;
        t.plotOriginX = 430;
        t.plotOriginY = 200;
        t.screenOriginX = 5;
        t.screenOriginY = 395;
        t.charSize = 0.25f;
        t.textAnchor = 1;
        for (int i = 1; i <= 9; ++i) out.penColourTable[static_cast<std::size_t>(i)] = static_cast<float>(i + 6);
        out.penColour = 7;
    }
    std::string take() {
        std::string r = out.records;
        out.records.clear();
        return r;
    }
    int pixel(int x, int y) const { return rasterPixel(out.preview, x, y); }
};

}  // namespace tavik::test

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "platform/headless_console.h"
#include "plot/plotting_menu.h"
#include "plot/work_settings.h"

namespace tavik::test {

// A home directory with waku.mem, a data directory, a work file and the plot
// state of a program run, on a headless console.
class PlotRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home = root + "/home/";
        data = root + "/data/";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(data);
        put(home + "waku.mem", " 430           200           15200         10800 \r\n");
        work.homeDirectory = home;
        work.dataDirectory = data;
        work.workFileName = root + "/temp_fil.tmp";
        work.plotterDevice = "/nonexistent/ttyPLOT";
        for (int i = 1; i <= 9; ++i) work.penColourTable[static_cast<std::size_t>(i)] = i + 6;
        out.plotterTimeoutMs = 2000;
    }
    void TearDown() override {
        std::string ignored;
        closeSink(out, ignored);
    }
    static void put(const std::string& path, const std::string& contents) { writeFile(path, contents); }
    static std::string get(const std::string& path) { return readFile(path); }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    std::size_t dataFiles() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(data), {}));
    }
    PlotMenuResult menuWith(std::initializer_list<std::string> k) {
        keys.pushKeys(std::vector<std::string>(k));
        return plottingMenu(console, work, menu, out, t, frame);
    }

    ScratchDir scratch{"plot"};
    std::string root = scratch.root.string(), home, data;
    WorkSettings work;
    HeadlessConsole keys;
    Console console{keys};
    PlotMenuState menu;
    PlotOutput out;
    PlotTransform t;
    PlotFrame frame;
};

// The "IW" record of the frame in the fixture's waku.mem.
inline const char* kFixtureIw = "IW         430.000        200.000      15200.000      10800.000;\r\n";

}  // namespace tavik::test
