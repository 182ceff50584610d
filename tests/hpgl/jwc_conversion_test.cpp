#include "hpgl/jwc_conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "hpgl/jwc_file_reader.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// A plot without labels or sizes: the text-type table is the settings as given.
const std::string kPlot =
    "IN;\r\nIW        430.000        200.000      10430.000       7400.000;\r\nSP 1;\r\n"
    "PA;\r\nPU     430,     200;\r\nPD    1430,     200;\r\nPU;\r\nSP 0;\r\nNR;\r\n";

std::string utf8(const std::string& sjisText) { return toUtf8(sjisText); }

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratch.prefix();
        fs::create_directories(root + "home");
        fs::create_directories(root + "data.v2");
        home = root + "home/";
        resetFileFaults();
    }
    void TearDown() override { resetFileFaults(); }
    void put(const std::string& path, const std::string& contents) {
        std::ofstream(path, std::ios::binary) << contents;
    }
    std::string get(const std::string& path) {
        std::string c, e;
        EXPECT_TRUE(readWholeFile(path, c, e)) << e;
        return c;
    }
    JwcConversionResult convert(const std::string& base, float magnification = 1) {
        return convertHpglToJwc(console, base, magnification, home);
    }
    // Rows 1..4 of the text-type table as written.
    jwctest::JwcContents written(const std::string& path) {
        jwctest::JwcContents c = jwctest::readJwc(get(path));
        EXPECT_TRUE(c.ok) << c.error;
        return c;
    }

    test::ScratchDir scratch{"jwc"};
    std::string root, home;
    HeadlessConsole backend;
    Console console{backend};
};

TEST_F(ConverterTest, TempplotInADirectoryWithTheBuiltInSettings) {
    const std::string dir = root + "data.v2/";
    put(dir + "tempplot.hpl", kPlot);
    JwcConversionResult r = convert(dir + "tempplot");
    ASSERT_TRUE(r.ok) << utf8(r.message);
    EXPECT_EQ(r.jwcPath, dir + "tempplot.jwc");
    EXPECT_EQ(utf8(backend.transcript),
              "[" + dir + "tempplot.hpl]  を [ 1 ]倍で 変換中\n"
              "文字 data を内部設定します。\n"
              "ヘッダー情報････線データ････円弧データ････文字座標････文字列････Nulls････\n");
    EXPECT_EQ(console.screen.fg, 3);
    std::string jwc = get(dir + "tempplot.jwc");
    const std::string colours("\x01\0\x01\0\x01\0\x01\0\x01\0\x01\0\x01\0\x02\0\x02\0\x03\0\x03\0", 22);
    EXPECT_EQ(jwc.substr(1709, 22), colours);
    jwctest::JwcContents c = written(dir + "tempplot.jwc");
    ASSERT_EQ(c.lineRecords.size(), 1u);
    EXPECT_FLOAT_EQ(c.lineRecords[0].x2, 1000 * 0.01539825f);
    EXPECT_TRUE(fs::exists(dir + "tempplot.hpl"));  // the caller decides about the plot file
}

TEST_F(ConverterTest, TheExtensionOfTheFilesOwnNameIsCutOff) {
    const std::string dir = root + "data.v2/";
    put(dir + "TEMPPLOT.HPL", kPlot);
    const std::pair<std::string, std::string> cases[] = {
        {dir + "tempplot.hpl", dir + "tempplot"},
        {"  " + dir + "TEMPPLOT.HPL  ", dir + "TEMPPLOT"},
        {dir + "tempplot", dir + "tempplot"},
        {dir + "tempplot.jwc", dir + "tempplot"},
        {root + "data.v2/../data.v2/./tempplot.HPL", root + "data.v2/../data.v2/./tempplot"},
    };
    for (const auto& [given, shown] : cases) {
        backend.transcript.clear();
        JwcConversionResult r = convert(given, 2.5f);
        ASSERT_TRUE(r.ok) << given << ": " << utf8(r.message);
        std::string transcript = utf8(backend.transcript);
        EXPECT_EQ(transcript.substr(0, transcript.find('\n')), "[" + shown + ".hpl]  を [ 2.5 ]倍で 変換中");
        jwctest::JwcContents c = written(r.jwcPath);
        EXPECT_FLOAT_EQ(c.lineRecords.at(0).x2, 1000 * 2.5f * 0.01539825f);
    }
    // Always the same file, under the spelling that was first written.
    int jwcFiles = 0;
    for (const auto& e : fs::directory_iterator(dir)) jwcFiles += e.path().extension() == ".jwc";
    EXPECT_EQ(jwcFiles, 1);
}

TEST_F(ConverterTest, APlotFileNameWithADotIsTakenAsItStands) {
    const std::string dir = root + "data.v2/";
    put(dir + "road.v2.hpl", kPlot);
    JwcConversionResult r = convert(dir + "road.v2");
    ASSERT_TRUE(r.ok) << utf8(r.message);
    EXPECT_EQ(r.jwcPath, dir + "road.v2.jwc");
    EXPECT_TRUE(fs::exists(dir + "road.v2.jwc"));
}

TEST_F(ConverterTest, AMissingInputIsReportedAndNothingIsWritten) {
    const std::string dir = root + "data.v2/";
    JwcConversionResult r = convert(dir + "nothing.hpl");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(utf8(r.message), "[" + dir + "nothing.hpl]  が見つからない。");
    EXPECT_EQ(utf8(backend.transcript), utf8(r.message) + "\n");
    EXPECT_FALSE(fs::exists(dir + "nothing.jwc"));

    backend.transcript.clear();
    r = convert("   ");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(utf8(r.message), "[.hpl]  が見つからない。");
    // A directory alone names no file, even when ".hpl" exists in it.
    put(dir + ".hpl", kPlot);
    EXPECT_FALSE(convert(dir).ok);
}

TEST_F(ConverterTest, SettingsFromSorvakIniInTheHomeDirectory) {
    const std::string dir = root + "data.v2/";
    put(dir + "plot.hpl", kPlot);
    fs::copy_file(std::string(TAVIK_TEST_DATA) + "/jwc/sorvak.ini", home + "SORVAK.INI");
    home.pop_back();  // a home directory given without its separator
    JwcConversionResult r = convert(dir + "plot");
    home += "/";
    ASSERT_TRUE(r.ok) << utf8(r.message);
    EXPECT_NE(utf8(backend.transcript).find("\n[" + home + "SORVAK.INI] より文字 DATA を読み込みます.\n"),
              std::string::npos)
        << utf8(backend.transcript);
    jwctest::JwcContents c = written(dir + "plot.jwc");
    const int colours[] = {1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5};
    const int sizes[] = {0, 15, 20, 25, 30, 35, 40, 60, 80, 120, 250};
    const int spacing[] = {0, 0, 0, 0, 0, 5, 5, 10, 10, 20, 20};
    for (int t = 0; t <= 10; ++t) {
        EXPECT_EQ(c.table[0][t], colours[t]) << t;
        EXPECT_EQ(c.table[1][t], sizes[t]) << t;
        EXPECT_EQ(c.table[2][t], sizes[t]) << t;
        EXPECT_EQ(c.table[3][t], spacing[t]) << t;
    }
}

TEST_F(ConverterTest, AMalformedSorvakIniIsNamedAndTheBuiltInTableUsed) {
    struct Case {
        std::string contents;
        std::string message;  // after "[path] "
    };
    const Case cases[] = {
        {"free\r\ntext\r\n1,2,3\r\n", "数値が 40 個ありません (3 個)。文字 data を内部設定します。"},
        {"free\r\ntext\r\n1,1,1,1,1,1,1,2,2,3\r\n2,2.5,3,4,5,7,x10,20,30,50\r\n",
         "4 行目: 数値のところに「x10」があります。文字 data を内部設定します。"},
        {"free\r\ntext\r\n1,1,1,1,1,1,1,2,2,99999\r\n", "3 行目: 値「99999」が大きすぎます。文字 data を内部設定します。"},
        {"only one line\r\n", "数値が 40 個ありません (0 個)。文字 data を内部設定します。"},
    };
    const std::string dir = root + "data.v2/";
    put(dir + "plot.hpl", kPlot);
    for (const Case& t : cases) {
        put(home + "sorvak.ini", t.contents);
        backend.transcript.clear();
        JwcConversionResult r = convert(dir + "plot");
        ASSERT_TRUE(r.ok) << utf8(r.message);
        EXPECT_NE(utf8(backend.transcript).find("\n[" + home + "sorvak.ini] " + t.message + "\n"), std::string::npos)
            << utf8(backend.transcript);
        const std::string colours("\x01\0\x01\0\x01\0\x01\0\x01\0\x01\0\x01\0\x02\0\x02\0\x03\0\x03\0", 22);
        EXPECT_EQ(get(dir + "plot.jwc").substr(1709, 22), colours);
    }
}

TEST_F(ConverterTest, AFailedWriteLeavesTheOldFileAlone) {
    const std::string dir = root + "data.v2/";
    put(dir + "plot.hpl", kPlot);
    put(dir + "plot.jwc", "old contents");
    for (int which = 0; which < 2; ++which) {
        resetFileFaults();
        if (which == 0)
            fileFaults().failWriteAt = 1;
        else
            fileFaults().failRenameAt = 1;
        JwcConversionResult r = convert(dir + "plot");
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(get(dir + "plot.jwc"), "old contents");
        int entries = 0;
        for (const auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file();
        EXPECT_EQ(entries, 2) << "a temporary file was left behind";
    }
}

TEST_F(ConverterTest, TheHomeDirectoryIsWhereWakuMemIs) {
    put(home + "waku.mem", "430 200 10430 7400\r\n");
    const char* old = std::getenv("TAVIK");
    std::string saved = old ? old : "";
    setenv("TAVIK", (root + "nowhere;" + root + "home").c_str(), 1);
    EXPECT_EQ(converterHomeDirectory(), home);
    setenv("TAVIK", (root + "nowhere").c_str(), 1);
    EXPECT_EQ(converterHomeDirectory(), "");
    if (old)
        setenv("TAVIK", saved.c_str(), 1);
    else
        unsetenv("TAVIK");
}

}  // namespace
}  // namespace tavik
