// The sorvak command, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using tavik::e2e::readFile;
using tavik::e2e::Scratch;

// Runs the sorvak binary through the shell and checks its exit status, its messages and bytes at
// fixed offsets of the .jwc it writes. The fixture makes two directories: home, which TAVIK names,
// and plots, where the command runs. A test puts its input files in place, calls run(), then reads
// out and err, which each run overwrites.
const std::string kPlot =
    "IN;\r\nIW        430.000        200.000      10430.000       7400.000;\r\nSP 2;\r\n"
    "PA;\r\nPU     430,     200;\r\nPD    1430,     200;\r\nPU;\r\n"
    "DI   100.0,    0.0;\r\nPA;\r\nPU     455,     225;\r\nCS0;CA101;DV0;\r\nSS;\r\n"
    "ES   0.12500,0.25000;\r\nSI   0.12500,0.25000;\r\nLBA\x03\r\nPU;\r\nSP 0;\r\nNR;\r\n";

class SorvakTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir + "home");
        fs::create_directories(dir + "plots");
        // The same four numbers as the IW line of kPlot. The temporary stream closes at the end of
        // the statement, so the file is complete before sorvak starts.
        std::ofstream(dir + "home/WAKU.MEM") << "430 200 10430 7400\r\n";
    }
    // Runs sorvak in dir/plots with TAVIK naming dir/home; returns the exit status.
    int run(const std::string& args) {
        // args goes in unquoted so that the shell splits it into words; out and err are written
        // beside plots, not in it.
        std::string cmd = "cd '" + dir + "plots' && env LANG=C.UTF-8 LC_ALL=C.UTF-8 TAVIK='" + dir + "home' '" +
                          std::string(TAVIK_BINARY_DIR) + "/bin/sorvak' " + args + " >'" + dir + "out' 2>'" + dir +
                          "err'";
        int status = std::system(cmd.c_str());
        out = readFile(dir + "out");
        err = readFile(dir + "err");
        // -1 equals no status a test expects, so a run that did not end by exiting fails.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Scratch scratch{"sorvak"};
    // Initialised from scratch, so it must stay declared after it.
    const std::string dir = scratch.root.string() + "/";
    std::string out, err;
};

// Help and bad arguments: converter_args_test.cpp.

TEST_F(SorvakTest, ConvertsBesideTheInputWithTheHomeSettings) {
    std::ofstream(dir + "plots/plot.hpl", std::ios::binary) << kPlot;
    std::ofstream(dir + "home/sorvak.ini", std::ios::binary)
        << "office settings\r\n\r\n5,5,5,5,5,5,5,5,5,5\r\n2,2.5,3,4,5,7,10,20,30,50\r\n"
           "2,2.5,3,4,5,7,10,20,30,50\r\n0,0,0,0,0,0,0,0,0,0\r\n";
    ASSERT_EQ(run("plot.hpl -m 2"), 0) << out << err;
    EXPECT_EQ(out,
              "[plot.hpl]  を [ 2 ]倍で 変換中\n"
              "[" + dir + "home/sorvak.ini] より文字 DATA を読み込みます.\n"
              "ヘッダー情報････線データ････円弧データ････文字座標････文字列････Nulls････\n");
    std::string jwc = readFile(dir + "plots/plot.jwc");
    ASSERT_EQ(jwc.size(), 2389u + 22 + 2 * 24 + 3 + 3000);
    EXPECT_EQ(jwc.substr(200, 6), "1,0,2,");
    // The length 2 is needed: without it the string would end at the zero byte.
    EXPECT_EQ(jwc.substr(1711, 2), std::string("\x05\x00", 2));  // type 1 colour from sorvak.ini
    // 1000 plotter units at magnification 2: 30.7965 as a little-endian float.
    EXPECT_EQ(jwc.substr(2389 + 8, 4), "\x3b\x5f\xf6\x41");
}

TEST_F(SorvakTest, AMissingFileFails) {
    EXPECT_EQ(run("../plots/none"), 1);
    EXPECT_EQ(out, "[../plots/none.hpl]  が見つからない。\n");
    EXPECT_FALSE(fs::exists(dir + "plots/none.jwc"));
}

}  // namespace
