/*
 * Follows a picture on its way into a terminal: the protocol is chosen from the environment,
 * queries are built, the replies are parted from typed keys, the picture is fitted to the cells
 * and then written as a Kitty or sixel sequence. The tests share no state and mostly compare
 * strings, so they need no terminal. The last one also needs the sixel2png command and a writable
 * temporary directory.
 */
#include "platform/inline_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/png_image.h"

namespace tavik {
namespace {

// Stands in for the environment with a map. A name that is not in it gives an empty string, so the
// code under test sees unset and empty variables alike.
InlineImageProtocol detect(std::map<std::string, std::string> env) {
    return detectInlineImageProtocol([&](std::string_view name) {
        auto it = env.find(std::string(name));
        return it == env.end() ? std::string() : it->second;
    });
}

TEST(InlineImage, ProtocolIsToldFromTheEnvironment) {
    using P = InlineImageProtocol;
    EXPECT_EQ(detect({}), P::None);
    EXPECT_EQ(detect({{"TERM", "xterm-256color"}}), P::None);
    EXPECT_EQ(detect({{"TERM", "xterm-kitty"}}), P::Kitty);
    // The window id is enough, although TERM names a plain xterm.
    EXPECT_EQ(detect({{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "3"}}), P::Kitty);
    EXPECT_EQ(detect({{"TERM_PROGRAM", "WezTerm"}}), P::Kitty);
    EXPECT_EQ(detect({{"TERM", "foot"}}), P::Sixel);
    EXPECT_EQ(detect({{"TERM", "mlterm"}}), P::Sixel);
    EXPECT_EQ(detect({{"TERM", "xterm-sixel"}}), P::Sixel);
    // TAVIK_IMAGES outranks the rest: "none" switches off what TERM would give, and "sixel" below
    // works with no TERM at all.
    EXPECT_EQ(detect({{"TERM", "xterm-kitty"}, {"TAVIK_IMAGES", "none"}}), P::None);
    EXPECT_EQ(detect({{"TAVIK_IMAGES", "sixel"}}), P::Sixel);
}

TEST(InlineImage, KittySendsThePngInBase64Chunks) {
    std::string png(5000, '\xff');  // 6668 base64 characters: two chunks
    std::string s = kittyImageSequence(png);
    ASSERT_EQ(s.rfind("\x1b_Ga=T,f=100,q=2,", 0), 0u) << s.substr(0, 40);
    std::size_t first = s.find(";");
    std::size_t firstEnd = s.find("\x1b\\");
    EXPECT_NE(s.substr(0, first).find("m=1"), std::string::npos);
    // Counts only the data between ";" and the closing ESC \. 4096 characters carry 3072 bytes,
    // which leaves 1928 for the second chunk.
    EXPECT_EQ(firstEnd - first - 1, 4096u);
    EXPECT_EQ(s.substr(first + 1, 4), "////");  // 0xff 0xff 0xff
    std::string second = s.substr(firstEnd + 2);
    EXPECT_EQ(second.rfind("\x1b_Gm=0;", 0), 0u);
    EXPECT_TRUE(second.ends_with("//8=\x1b\\"));  // 5000 = 3 * 1666 + 2: one "=" of padding
    // 7 bytes of opening "ESC _Gm=0;", 2572 characters of data and 2 bytes of closing ESC \.
    EXPECT_EQ(second.size(), 7 + (6668 - 4096) + 2);
    EXPECT_EQ(removeImageSequence(InlineImageProtocol::Kitty).rfind("\x1b_Ga=d,", 0), 0u);
    // Empty means there is nothing to send for sixel.
    EXPECT_EQ(removeImageSequence(InlineImageProtocol::Sixel), "");
}

TEST(InlineImage, SixelBandsCarryTheSetPixels) {
    Raster r;
    rasterPoint(r, 0, 0, 2);    // top row of the first band, bit 0
    rasterPoint(r, 1, 5, 2);    // bottom row of the first band, bit 5
    rasterPoint(r, 639, 399, 15);
    std::string s = sixelImageSequence(r);
    ASSERT_EQ(s.rfind("\x1bP0;1;0q\"1;1;640;400", 0), 0u);
    // Colour 2 has a red of 170 out of 255, which is 66.7 percent; the fraction is cut off, not
    // rounded.
    EXPECT_NE(s.find("#2;2;66;0;0"), std::string::npos);  // red defined in percent
    // First band: black in column 0 below its red top pixel ("}" = rows 1..5),
    // column 1 above its red bottom pixel ("^" = rows 0..4), the other 638
    // columns whole; then red "@" (row 0) and "_" (row 5), the rest left out.
    std::size_t band = s.find("#0", s.find("#15;2;100;100;100") + 1);
    // "#0" also occurs in the palette, so the search starts behind the last definition, colour 15.
    // The band runs up to its "-".
    std::string firstBand = s.substr(band, s.find('-', band) - band);
    // A sixel character is 63 plus one bit per row, the top row being 1: "}" is 63 + 62, "^" 63 +
    // 31, "~" 63 + 63, "@" 63 + 1 and "_" 63 + 32. "!638~" repeats "~" 638 times, and "$" goes
    // back to column 0 so that red is laid over the same band.
    EXPECT_EQ(firstBand, "#0}^!638~$#2@_");
    EXPECT_TRUE(s.ends_with("-\x1b\\"));
    EXPECT_EQ(std::count(s.begin(), s.end(), '-'), 67);  // 400 rows in bands of six
}

TEST(InlineImage, QueriesEndWithDeviceAttributes) {
    // Device attributes come last because terminals answer in order and practically all answer
    // this one: its reply marks the end even when the other queries are ignored.
    EXPECT_EQ(terminalQueries(false, false), "\x1b[c");
    EXPECT_EQ(terminalQueries(false, true), "\x1b[16t\x1b[14t\x1b[c");
    std::string both = terminalQueries(true, true);
    EXPECT_EQ(both.rfind("\x1b_Gi=31,", 0), 0u);
    EXPECT_TRUE(both.ends_with("\x1b\\\x1b[16t\x1b[14t\x1b[c"));
}

TEST(InlineImage, TerminalRepliesAreTakenOutAndKeysKept) {
    struct Case {
        const char* what;
        std::string bytes;
        bool done, sixel, kitty;
        // Sizes arrive height first: "6;13;6" is a cell 6 wide and 13 high, "4;500;800" an area
        // 800 wide and 500 high. Zero means that no such reply came.
        int cellWidth, cellHeight, areaWidth, areaHeight;
        // keys gets the bytes that belong to no reply, in the order typed; left is the unfinished
        // tail that has to wait for more input.
        std::string keys, left;
    } cases[] = {
        {"xterm -ti vt340", "\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;22c", true, true, false, 6, 13, 0, 0, "", ""},
        {"xterm without sixel", "\x1b[?64;1;2;6;9;15;18;21;22c", true, false, false, 0, 0, 0, 0, "", ""},
        {"62;4 is not 4 as the class", "\x1b[?4;6c", true, false, false, 0, 0, 0, 0, "", ""},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;500;800t\x1b[?62;c", true, false, true, 10, 20, 800, 500, "", ""},
        {"kitty query refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", true, false, false, 0, 0, 0, 0, "", ""},
        {"keys typed before and between", "ab\x1b[A\x1b[?62;4cz", true, true, false, 0, 0, 0, 0, "ab\x1b[Az", ""},
        {"reply not complete yet", "\x1b[6;13;6t\x1b[?63;4", false, false, false, 6, 13, 0, 0, "", "\x1b[?63;4"},
        {"a lone ESC at the end waits", "q\x1b", false, false, false, 0, 0, 0, 0, "q", "\x1b"},
        {"nothing", "", false, false, false, 0, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        // The buffer goes in and comes back: what was understood is cut out of it. The result
        // turns true only with a complete device attributes reply, so the sizes can be known while
        // it is still false.
        std::string bytes = c.bytes, keys;
        TerminalReplies r;
        EXPECT_EQ(parseTerminalReplies(bytes, r, keys), c.done) << c.what;
        EXPECT_EQ(r.sixel, c.sixel) << c.what;
        EXPECT_EQ(r.kitty, c.kitty) << c.what;
        EXPECT_EQ(r.cellWidth, c.cellWidth) << c.what;
        EXPECT_EQ(r.cellHeight, c.cellHeight) << c.what;
        EXPECT_EQ(r.areaWidth, c.areaWidth) << c.what;
        EXPECT_EQ(r.areaHeight, c.areaHeight) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(bytes, c.left) << c.what;
    }
}

TEST(InlineImage, PictureFitsTheCellsWithItsProportions) {
    struct Case {
        int columns, rows, cellWidth, cellHeight;
        int width, height, coveredColumns, coveredRows;
    } cases[] = {
        // xterm's 6 x 13 font: 80 x 23 cells are 480 x 299 pixels; the
        // height decides (299 x 1.6 = 478.4).
        {80, 23, 6, 13, 478, 299, 80, 23},
        // 8 x 16 cells: 640 x 368, again the height.
        {80, 23, 8, 16, 588, 368, 74, 23},
        // Wide cells: the width decides (480 / 1.6 = 300 < 24 x 20).
        {80, 24, 6, 20, 480, 300, 80, 15},
        {80, 23, 0, 16, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The ratio is 640 / 400 = 1.6. Pixels are cut off and covered cells rounded up: with 8 x
        // 16 cells, 368 x 1.6 = 588.8 gives 588, and 588 / 8 = 73.5 gives 74 columns. A cell width
        // of 0 gives an empty fit instead of a division.
        ImageFit f = fitImage(c.columns, c.rows, c.cellWidth, c.cellHeight);
        EXPECT_EQ(f.width, c.width) << c.cellWidth << "x" << c.cellHeight;
        EXPECT_EQ(f.height, c.height) << c.cellWidth << "x" << c.cellHeight;
        EXPECT_EQ(f.columns, c.coveredColumns) << c.cellWidth << "x" << c.cellHeight;
        EXPECT_EQ(f.rows, c.coveredRows) << c.cellWidth << "x" << c.cellHeight;
    }
}

// The scaled sixel data decoded by a real client (sixel2png): its size is
// the one asked for, and one-pixel lines survive the reduction.
TEST(InlineImage, ScaledSixelDecodesWithThinLinesKept) {
    Raster r;
    rasterLine(r, 0, 201, 639, 201, 2);    // a horizontal red line
    rasterLine(r, 321, 0, 321, 399, 4);    // a vertical green line
    rasterPoint(r, 639, 399, 7);           // the far corner
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("tavik_sixel_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The unnamed stream is closed at the end of the statement, so the decoder finds the whole
        // file.
        std::ofstream(dir / "p.six", std::ios::binary) << sixelImageSequence(r, 478, 299);
    }
    std::string command = "sixel2png -i '" + (dir / "p.six").string() + "' -o '" + (dir / "p.png").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "sixel2png (libsixel-bin) is needed";
    test::PngImage png;
    ASSERT_TRUE(test::readPng((dir / "p.png").string(), png));
    EXPECT_EQ(png.width, 478);
    EXPECT_EQ(png.height, 299);
    // Any channel above zero counts, so the check holds whatever rounding the palette's
    // percentages went through.
    auto lit = [&](int x, int y) {
        auto p = png.at(x, y);
        return p[0] + p[1] + p[2] > 0;
    };
    // Row 201 of 400 lands in row 150 of 299 (201 x 299 / 400 = 150.2); column
    // 321 of 640 in column 239 or 240 of 478.
    int litInRow = 0;
    for (int x = 0; x < 478; ++x) litInRow += lit(x, 150) ? 1 : 0;
    // A few pixels of slack are left for the decoder; a line dropped in scaling would give next to
    // none.
    EXPECT_GE(litInRow, 470);
    // Two rows above the line it is black again: the line is kept, not smeared. Column 10 is far
    // from the green line.
    EXPECT_FALSE(lit(10, 148));
    int litInColumn = 0;
    for (int y = 0; y < 299; ++y) litInColumn += lit(239, y) || lit(240, y) ? 1 : 0;
    // Either column may hold the line, as 321 x 478 / 640 = 239.7, but no row may miss it.
    EXPECT_EQ(litInColumn, 299);
    // Even a single pixel survives, and the last source pixel lands in the last target pixel.
    EXPECT_TRUE(lit(477, 298));
    EXPECT_FALSE(lit(100, 100));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavik
