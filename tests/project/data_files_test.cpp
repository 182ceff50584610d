// The project file set: loading and saving both layouts byte for byte, and
// every bad file set refused without touching the project or the disk.
#include "project/data_files.h"

#include <gtest/gtest.h>

#include "support/locale_scope.h"
#include "support/project_compare.h"
#include <stdlib.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <random>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "console/console.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using test::fixture;
using test::snapshot;
using test::FileMap;

using TempDir = test::ScratchDir;

using test::u8s;

using test::roundSet;

// Bundles what loadProject needs besides the project, so that a test can read the console
// transcript and the message afterwards. The member order matters: console is built on backend, so
// backend has to be declared first, which also makes it the one destroyed last.
struct Loader {
    HeadlessConsole backend;
    Console console{backend};
    std::string message;

    // Directory and name travel inside the project, since loadProject takes no path of its own.
    // Both are therefore overwritten before the load and stay set even if it fails.
    bool load(ProfileProject& p, const std::string& dir, const std::string& name) {
        p.dataDirectory = dir;
        p.currentFileName = name;
        return loadProject(p, console, message);
    }
};

// Loads a set the way the shell does: load, then the fix-ups after loading.
ProfileProject loaded(const std::string& dir, const std::string& name) {
    // The project goes through resetForStartup first, so nothing but the files and the startup
    // values can show up in it. Tests that look at the state before normaliseAfterLoad use Loader
    // directly.
    ProfileProject p;
    resetForStartup(p);
    Loader l;
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a project
    // cannot do. After a failed load the caller carries on with whatever the project holds, and
    // the failure is still recorded.
    EXPECT_TRUE(l.load(p, dir, name)) << toUtf8(l.message);
    normaliseAfterLoad(p);
    return p;
}

using test::expectSameProject;

TEST(DataFiles, LoadsEveryPartOfTheCurrentLayout) {
    TempDir dir;
    dir.put(roundSet());
    ProfileProject p;
    resetForStartup(p);
    Loader l;
    ASSERT_TRUE(l.load(p, dir.prefix(), "round")) << toUtf8(l.message);

    EXPECT_FLOAT_EQ(p.fileVersion, 2.1f);
    EXPECT_EQ(p.bandCount(), 2);
    EXPECT_EQ(p.itemCount(), 6);
    EXPECT_EQ(p.groundLineCount(), 2);
    EXPECT_EQ(p.datumLevel(), 10.5f);
    EXPECT_EQ(p.settings(1, 5), 0);
    EXPECT_EQ(p.settings(2, 5), 0.5f);
    EXPECT_EQ(p.settings(3, 5), -1);
    EXPECT_EQ(p.drawingOffsetY(), 2.25f);
    EXPECT_EQ(p.decorationCount(), 1);

    const int pens[] = {1, 3, 2, 3, -35, 2};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(p.penCountPairs(k), pens[k - 1]) << k;
    // Kind 0 is text, and text items and numeric items count their rows separately. The six kinds
    // 0 0 1 2 1 3 thus give text rows 1 and 2, then numeric rows 1 to 4, which is why item 3 is
    // back at row 1 and the row totals below are 2 and 4.
    const int kinds[] = {0, 0, 1, 2, 1, 3}, rows[] = {1, 2, 1, 2, 3, 4};
    const float codes[] = {60, 100, 93, 72, 73, 40};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(p.itemKind(i), kinds[i - 1]) << i;
        EXPECT_EQ(p.itemKindBefore(i), kinds[i - 1]) << i;
        EXPECT_EQ(p.itemRow(i), rows[i - 1]) << i;
        EXPECT_EQ(p.itemFormatCode(i), codes[i - 1]) << i;
    }
    EXPECT_EQ(p.textRowsUsed, 2);
    EXPECT_EQ(p.numericRowsUsed, 4);
    EXPECT_EQ(p.itemFormat(2), "&        &");
    EXPECT_EQ(p.itemPlacement(7), 2);
    EXPECT_EQ(p.itemPlacement(8), 1);
    EXPECT_EQ(p.planItems(1, 1), 4);
    EXPECT_EQ(p.planItems(4, 1), 3);

    EXPECT_EQ(p.bandGeometry(1, 1), 1.5f);
    EXPECT_EQ(p.bandGeometry(2, 2), 0.25f);
    EXPECT_EQ(p.bandStyle(2, 2), 120);
    EXPECT_EQ(p.bandStyle(4, 1), 80);
    // Row 0 of the text table holds captions, not station values. Station texts start at row 1,
    // with the station as the second index.
    EXPECT_EQ(p.textValues(0, 11), sjis(u8"地盤高"));
    EXPECT_EQ(p.textValues(0, 13), "(m)");
    EXPECT_EQ(p.textValues(0, 16), sjis(u8"計画"));

    EXPECT_EQ(p.stationCount(), 3);
    EXPECT_EQ(p.textValues(1, 1), "No.1  ");
    // Trailing blanks belong to the value. The two characters take 4 bytes in Shift-JIS, and 6
    // blanks fill up the 10 columns of the pattern of item 2.
    EXPECT_EQ(p.textValues(2, 3), sjis(u8"終点      "));
    EXPECT_EQ(p.numericValues(1, 3), 45.25f);
    // 12.1 has no exact float, yet plain equality holds because the reader and the compiler both
    // round to the nearest one. A reader that built the value up with rounding errors could miss
    // it by one bit.
    EXPECT_EQ(p.numericValues(2, 2), 12.1f);
    EXPECT_EQ(p.numericValues(2, 3), -99);
    EXPECT_EQ(p.numericValues(4, 3), 35);

    EXPECT_EQ(p.groundDistance(1, 3), 45.25f);
    EXPECT_EQ(p.groundHeight(1, 3), 9.875f);
    EXPECT_EQ(p.groundHeight(2, 2), -1);

    const float deco[] = {2, 1, 3, 2, 100, 1.5f, 45};
    // The first entry is the number of elements of the decoration: 2 here, matching the second
    // element looked up below.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(p.decorations(k, 1), deco[k - 1]) << k;
    EXPECT_EQ(p.textValues(0, 101), sjis(u8"人孔No."));
    EXPECT_EQ(p.decorationPoints(1, 2, 1), 45.25f);
    EXPECT_EQ(p.decorationPoints(1, 2, 2), 2);
    EXPECT_EQ(p.decorationTexts(1, 1), sjis(u8"１号人孔"));

    // The name, then every station through the item patterns, nothing between.
    EXPECT_EQ(l.backend.transcript, sjis(u8"round\n"
                                         u8"No.1  起点          0.000  12.34  1.500   1\n"
                                         u8"No.2  中間         20.500  12.10  0.000   2\n"
                                         u8"No.3  終点         45.250 -99.00  2.125  35\n"));
}

// Every number read is the float nearest to its decimal text, whether it is
// short (the common case, read quickly) or long: the same as a full
// conversion of the text, bit for bit (the sign of a zero included).
TEST(DataFiles, NumbersReadAreTheNearestFloats) {
    // A fixed seed, so a failing number turns up again on the next run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> wholeDigits(0, 9), decimals(0, 9), digit(0, 9), sign(0, 3);
    // Builds a decimal text of up to 9 digits on each side of the point, about a quarter of them
    // negative. A text may start with the point or end with it (".5", "12."), and both forms have
    // to be read.
    auto number = [&] {
        std::string t = sign(random) == 0 ? "-" : "";
        int w = wholeDigits(random), d = decimals(random);
        // Without this a text could come out as "", "-" or ".", which is no number at all.
        if (w == 0 && d == 0) w = 1;
        for (int k = 0; k < w; ++k) t += static_cast<char>('0' + digit(random));
        if (d > 0 || digit(random) == 0) t += '.';
        for (int k = 0; k < d; ++k) t += static_cast<char>('0' + digit(random));
        return t;
    };
    for (int round = 0; round < 4; ++round) {
        std::vector<std::string> texts;
        // Picked for the limits of a float: 16777217 is 2^24 + 1, the first whole number a float
        // cannot hold, and lies halfway between two neighbours; "-0.000" must keep its sign; the
        // long ones have more digits than a float or a 64-bit integer can carry. They fill the
        // first six points of round 0.
        const char* special[] = {"-0.000", "16777217", "49560.000", "16777216.0000", "0.0000001", "-12.34000",
                                 "167772.17", "0.00000000001", "1.50", "99999999999.00",
                                 "12345678901234567890.5", "0000000000000000000001.5"};
        const int specials = static_cast<int>(std::size(special));
        for (int j = 0; j < 2 * kMaxGroundPoints; ++j) texts.push_back(round == 0 && j < specials ? special[j] : number());
        std::string ground;
        // Text 2j becomes the distance of point j+1 and text 2j+1 its height. The widths vary from
        // line to line, so the reader has to go by the blanks and not by columns.
        for (int j = 0; j < kMaxGroundPoints; ++j)
            ground += "  " + texts[static_cast<std::size_t>(2 * j)] + "  " + texts[static_cast<std::size_t>(2 * j + 1)] + "\r\n";
        TempDir dir;
        FileMap set = roundSet();
        // The main file still announces 3 points for this ground line. That does no harm, because
        // the number of lines in the ground file decides.
        set["round.JG1"] = ground;
        dir.put(set);
        ProfileProject p = loaded(dir.prefix(), "round");
        for (int j = 1; j <= kMaxGroundPoints; ++j) {
            for (int k = 0; k < 2; ++k) {
                const std::string& t = texts[static_cast<std::size_t>(2 * (j - 1) + k)];
                float expected = 0;
                // The reference value: from_chars rounds correctly to the nearest float and does
                // not depend on the locale.
                std::from_chars(t.data(), t.data() + t.size(), expected, std::chars_format::fixed);
                float got = k == 0 ? p.groundDistance(1, j) : p.groundHeight(1, j);
                // Compared as bits because == takes 0 and -0 as equal and would let a lost sign
                // through.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << t;
            }
        }
    }
}

TEST(DataFiles, SavesALoadedSetBackByteForByte) {
    TempDir dir;
    FileMap set = roundSet();
    dir.put(set);
    // loaded also runs normaliseAfterLoad, so this holds the normalising to the same rule: it may
    // not change anything that is written for an unedited set.
    ProfileProject p = loaded(dir.prefix(), "round");
    std::string message;
    ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
    // The snapshot covers the names as well as the bytes, so a leftover temporary file or a second
    // spelling would fail here too.
    EXPECT_EQ(snapshot(dir.root), set);
}

TEST(DataFiles, NamesAreFoundWhateverTheirCaseAndKeptAsOnDisk) {
    TempDir dir;
    fs::create_directory(dir.root / "Data");
    // Four spellings of one name. On a case-sensitive file system a plain open of "MINI" plus an
    // extension would find none of them.
    FileMap set = {{"mini.td", fixture("round.td")},
                   {"MINI.jg1", fixture("round.JG1")},
                   {"Mini.JG2", fixture("round.JG2")},
                   {"mini.jk", fixture("round.JK")}};
    for (const auto& [name, bytes] : set) writeBytes(dir.root / "Data" / name, bytes);

    ProfileProject p;
    resetForStartup(p);
    Loader l;
    // The command tail is upper-cased; the directory is written with "\".
    ASSERT_TRUE(l.load(p, dir.prefix() + "DATA\\", "MINI")) << toUtf8(l.message);
    // The project takes over the stem of the main file as it stands on disk, not the one typed.
    // The side files are spelled differently again, and the save below has to hit each of them
    // under its own name.
    EXPECT_EQ(p.currentFileName, "mini");
    EXPECT_EQ(groundPointCountOf(p, 2), 2);
    EXPECT_EQ(p.decorationTexts(1, 2), sjis(u8"２号人孔"));
    EXPECT_EQ(l.backend.transcript.substr(0, 5), "mini\n");

    // A save rewrites the files under their own spellings: no second copies.
    normaliseAfterLoad(p);
    std::string message;
    ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
    EXPECT_EQ(snapshot(dir.root / "Data"), set);
}

// The edge cases of the format, each loaded (and, where it edits, saved and
// loaded again) through real files.
struct EdgeCase {
    const char* name;
    FileMap files;
    const char* setName;
    std::function<void(ProfileProject&)> edit;  // then save and load again
    // Gets the project as last loaded, which is after the save if there was an edit, and the
    // contents of the directory at that point.
    std::function<void(const ProfileProject&, const FileMap&)> check;
};

using test::lineOf;

TEST(DataFiles, EdgeCasesOfTheFormat) {
    FileMap fiveLineGround = roundSet();
    fiveLineGround["round.JG1"] += "    50.000     9.000\r\n    60.000     8.500\r\n";
    // The decoration file is unreadable on purpose: the case passes only if the older layout never
    // parses it.
    FileMap older = {{"older.td", fixture("older.td")}, {"older.JK", "not a decoration file"}};
    FileMap withEofMark = roundSet();
    // Station lines are read up to the end of the file, so without special treatment this byte
    // would be taken for the start of a fourth station.
    withEofMark["round.td"] += "\x1a";

    const std::vector<EdgeCase> cases = {
        {"zero fields are written 0.000 and a six-wide text No.1 takes two blanks", roundSet(), "round",
         [](ProfileProject& p) { p.textValues(1, 1) = "No.1"; },
         [](const ProfileProject& p, const FileMap& disk) {
             EXPECT_EQ(lineOf(disk.at("round.td"), 6), "      0.000      0.500     -1.000\r\n");
             // The four characters of "No.1" are padded to the width of the pattern, 6, inside the
             // quotes. The padding is part of the value from then on, so the reloaded text is
             // "No.1  ".
             EXPECT_EQ(lineOf(disk.at("round.td"), 24).substr(0, 9), "\"No.1  \" ");
             EXPECT_EQ(p.textValues(1, 1), "No.1  ");
         }},
        {"ground line 11 is stored with the suffix JGB", roundSet(), "round",
         [](ProfileProject& p) {
             p.groundLineCount() = 11;
             for (int g = 3; g <= 11; ++g) {
                 p.penCountPairs(2 * g + 1) = static_cast<std::int16_t>(g);
                 p.penCountPairs(2 * g + 2) = 1;
                 p.groundDistance(g, 1) = 1;
                 p.groundHeight(g, 1) = static_cast<float>(g);
             }
         },
         [](const ProfileProject& p, const FileMap& disk) {
             EXPECT_EQ(disk.at("round.JG9"), "     1.000     9.000\r\n");
             EXPECT_EQ(disk.at("round.JGA"), "     1.000    10.000\r\n");
             EXPECT_EQ(disk.at("round.JGB"), "     1.000    11.000\r\n");
             EXPECT_EQ(disk.count("round.JG10") + disk.count("round.JG11"), 0u);
             EXPECT_EQ(lineOf(disk.at("round.td"), 12),
                       "    1    3    2    3  -35    2    3    1    4    1    5    1    6    1    7    1    8    1"
                       "    9    1   10    1   11    1\r\n");
             EXPECT_EQ(p.groundHeight(11, 1), 11);
             EXPECT_EQ(p.penCountPairs(23), 11);
         }},
        {"a ground file of five lines gives five points whatever the main file said", fiveLineGround, "round",
         nullptr,
         [](const ProfileProject& p, const FileMap&) {
             EXPECT_EQ(p.penCountPairs(4), 5);
             EXPECT_EQ(p.groundDistance(1, 5), 60);
             EXPECT_EQ(p.groundHeight(1, 5), 8.5f);
         }},
        {"no ground lines and no decorations write only the main file", roundSet(), "round",
         [](ProfileProject& p) {
             p.groundLineCount() = 0;
             p.decorationCount() = 0;
             // Saved under a new name because the side files of "round" stay on disk and would
             // hide whether any had been written.
             p.currentFileName = "lone";
         },
         [](const ProfileProject& p, const FileMap& disk) {
             EXPECT_EQ(disk.count("lone.td"), 1u);
             EXPECT_EQ(disk.count("lone.JG1") + disk.count("lone.JK"), 0u);
             EXPECT_EQ(lineOf(disk.at("lone.td"), 12), "    1    3\r\n");
             EXPECT_EQ(p.stationCount(), 3);
         }},
        {"a value too wide for its field keeps its digits after the overflow mark", roundSet(), "round",
         [](ProfileProject& p) { p.numericValues(4, 2) = 123456; },
         [](const ProfileProject& p, const FileMap& disk) {
             // The pattern has room for 4 digits and the value has 6, so the field grows: the "%"
             // mark, then all the digits. The reader skips the mark and gets 123456 back, and the
             // next station still lines up because fields are found by scanning.
             EXPECT_EQ(lineOf(disk.at("round.td"), 25),
                       "\"No.2  \" \"\x92\x86\x8a\xd4      \"    20.500   12.10   0.000 %123456 \r\n");
             EXPECT_EQ(p.numericValues(4, 2), 123456);
             EXPECT_EQ(p.numericValues(1, 3), 45.25f);
         }},
        {"the older layout reads bands without geometry and no decoration file", older, "older", nullptr,
         [](const ProfileProject& p, const FileMap&) {
             EXPECT_EQ(p.fileVersion, 0);
             EXPECT_EQ(p.bandCount(), 3);
             EXPECT_EQ(p.bandGeometry(1, 1), 1.5f);
             EXPECT_EQ(p.bandGeometry(1, 3), 1.5f);
             EXPECT_EQ(p.bandGeometry(2, 1), 0.5f);
             EXPECT_EQ(p.bandGeometry(2, 2), 0.5f);
             EXPECT_EQ(p.bandGeometry(2, 3), 2.5f);  // the extra gap below the last band
             EXPECT_EQ(p.decorationCount(), 0);
             EXPECT_EQ(p.bandStyle(1, 1), 2);
             EXPECT_EQ(p.bandStyle(4, 1), 110);
             // Pens stored as 0 become 1, sizes 100.
             EXPECT_EQ(p.bandStyle(1, 2), 1);
             EXPECT_EQ(p.bandStyle(2, 2), 100);
             EXPECT_EQ(p.bandStyle(3, 2), 1);
             EXPECT_EQ(p.bandStyle(4, 2), 100);
             EXPECT_EQ(p.textValues(0, 15), sjis(u8"距離"));
             EXPECT_EQ(p.textValues(0, 20), "(m)");
             EXPECT_EQ(p.stationCount(), 2);
             EXPECT_EQ(p.numericValues(3, 2), -99);
             EXPECT_EQ(p.textValues(2, 2), "        ");
         }},
        {"a DOS end-of-file mark ends the station lines", withEofMark, "round", nullptr,
         [](const ProfileProject& p, const FileMap&) { EXPECT_EQ(p.stationCount(), 3); }},
    };

    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.put(c.files);
        ProfileProject p = loaded(dir.prefix(), c.setName);
        // A case without an edit is only loaded, and check then sees the files exactly as they
        // were put there.
        if (c.edit) {
            c.edit(p);
            std::string message;
            ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
            // Loads into a fresh project, so what check sees can only have come through the files.
            // The name is taken from the project since an edit may have changed it.
            p = loaded(dir.prefix(), p.currentFileName);
        }
        c.check(p, snapshot(dir.root));
    }
}

TEST(DataFiles, LoadingClearsTheOldStationsWithinTheClearingBounds) {
    TempDir dir;
    dir.put(roundSet());
    ProfileProject p = loaded(dir.prefix(), "round");
    // Claims five stations where the file has three. Stations 4 and 5 are not overwritten by the
    // load, so only the clearing can empty them.
    p.penCountPairs(2) = 5;
    p.textValues(1, 5) = "No.5";
    p.numericValues(4, 4) = 7;
    // With 4 numeric rows in use the bound is min(4, 25) + 5 = 9. Row 40 lies beyond it and keeps
    // its value.
    p.numericValues(40, 1) = 8;  // beyond min(numericRowsUsed, 25) + 5 rows
    Loader l;
    ASSERT_TRUE(l.load(p, dir.prefix(), "round")) << toUtf8(l.message);
    EXPECT_EQ(p.stationCount(), 3);
    EXPECT_EQ(p.textValues(1, 5), "");
    EXPECT_EQ(p.numericValues(4, 4), 0);
    EXPECT_EQ(p.numericValues(40, 1), 8);
}

// Bad file sets: one message naming the file and line, the project as it
// was, nothing written.
struct BadCase {
    const char* name;
    // Changes the good set in memory before it is written to the directory.
    std::function<void(FileMap&)> spoil;
    std::u8string message;  // "{dir}" stands for the data directory
};

// Replaces the first match only, so the search text has to be long enough to hit the intended line
// first. A text that is not found fails the test, but the ASSERT leaves just this function and the
// case goes on with an unspoiled set.
void replaceOnce(std::string& s, const std::string& from, const std::string& to) {
    std::size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
}

TEST(DataFiles, BadFileSetsAreRefusedAndChangeNothing) {
    // Line numbers in the messages are 1-based. Apart from the text items, 16 against 14, each
    // capacity case goes just one past its limit, such as 21 bands for 20, so a check that is off
    // by one shows. Where a number needs more room than its field, "%" keeps it apart from its
    // neighbour: "%40000" follows the 3 directly and is still read as a number of its own, too
    // large for 16 bits.
    const std::vector<BadCase> cases = {
        {"missing main file", [](FileMap& f) { f.erase("round.td"); }, u8"   {dir}round.td が見つかりません。 "},
        {"a whole-number field beyond 16 bits",
         [](FileMap& f) { replaceOnce(f["round.td"], "    1    3    2    3  -35", "    1    3    2    3%40000"); },
         u8"{dir}round.td 12行目: 値が範囲を超えています"},
        {"missing ground line file", [](FileMap& f) { f.erase("round.JG2"); }, u8"   {dir}round.JG2 が見つかりません。 "},
        {"missing decoration file", [](FileMap& f) { f.erase("round.JK"); }, u8"   {dir}round.JK が見つかりません。 "},
        {"main file ends inside a station line",
         [](FileMap& f) { f["round.td"].resize(f["round.td"].size() - 25); },
         u8"{dir}round.td 26行目: ファイルが途中で終わっています"},
        {"main file ends inside the settings",
         [](FileMap& f) { f["round.td"].resize(f["round.td"].find("      1.500")); },
         u8"{dir}round.td 5行目: ファイルが途中で終わっています"},
        {"ground line file ends inside a point",
         [](FileMap& f) { f["round.JG1"].resize(f["round.JG1"].size() - 12); },
         u8"{dir}round.JG1 3行目: ファイルが途中で終わっています"},
        {"decoration file ends before its elements",
         [](FileMap& f) { f["round.JK"].resize(f["round.JK"].find("    45.250")); },
         u8"{dir}round.JK 3行目: ファイルが途中で終わっています"},
        {"a setting that is not a number",
         [](FileMap& f) { replaceOnce(f["round.td"], "    500.000", "    abc.000"); },
         u8"{dir}round.td 4行目: 数値ではない値があります"},
        {"a station value that is not a number",
         [](FileMap& f) { replaceOnce(f["round.td"], "   20.500", "   20,500"); },
         u8"{dir}round.td 25行目: 数値ではない値があります"},
        {"a ground height that is not a number",
         [](FileMap& f) { replaceOnce(f["round.JG2"], "    -1.000", "    -x.000"); },
         u8"{dir}round.JG2 2行目: 数値ではない値があります"},
        {"a number where a station name belongs",
         [](FileMap& f) { replaceOnce(f["round.td"], "\"No.2  \"", "  12    "); },
         u8"{dir}round.td 25行目: 「\"」で囲んだ文字列がありません"},
        {"a caption without its closing quote",
         [](FileMap& f) { replaceOnce(f["round.td"], "\"(m)\" ", "\"(m) "); },
         u8"{dir}round.td 22行目: 文字列の終わりの「\"」がありません"},
        {"more bands than the capacity",
         [](FileMap& f) { replaceOnce(f["round.td"], "      2.000      6.000      2.000", "     21.000      6.000      2.000"); },
         u8"{dir}round.td 2行目: 帯の数が上限 20 を超えています"},
        {"more ground lines than the capacity",
         [](FileMap& f) { replaceOnce(f["round.td"], "      2.000      6.000      2.000", "      2.000      6.000     15.000"); },
         u8"{dir}round.td 2行目: 地盤DATA種数が上限 14 を超えています"},
        {"more plan lines than the capacity",
         [](FileMap& f) { replaceOnce(f["round.td"], "      1.000      3.000      1.000", "      7.000      3.000      1.000"); },
         u8"{dir}round.td 3行目: 計画数が上限 6 を超えています"},
        {"more decorations than the capacity",
         [](FileMap& f) { replaceOnce(f["round.td"], "      1.500      0.500      1.000", "      1.500      0.500     21.000"); },
         u8"{dir}round.td 5行目: 化粧data数が上限 20 を超えています"},
        {"a number beyond any float",
         [](FileMap& f) { replaceOnce(f["round.td"], "    100.000", "%1" + std::string(40, '0') + ".000"); },
         u8"{dir}round.td 4行目: 数値が大きすぎます"},
        {"more items than the capacity",
         [](FileMap& f) { replaceOnce(f["round.td"], "      6.000", "     49.000"); },
         u8"{dir}round.td 2行目: DATA種類数が上限 48 を超えています"},
        {"more text items than there are text rows",
         [](FileMap& f) {
             std::string& m = f["round.td"];
             // 16 items are well below the limit of 48, so the check of the item count lets them
             // through and the one for text items is reached.
             replaceOnce(m, "      6.000      2.000\r\n", "     16.000      2.000\r\n");
             std::string kinds;
             // The kinds line has to grow along with the item count. All 16 are kind 0, text, with
             // 14 rows to hold them, and the fault is reported on this line, 13.
             for (int i = 1; i <= 16; ++i) kinds += "       0";
             replaceOnce(m, "       0       0       1       2       1       3", kinds);
         },
         u8"{dir}round.td 13行目: 文字のDATA種が上限 14 を超えています"},
        {"more stations than the capacity",
         [](FileMap& f) {
             for (int s = 4; s <= 333; ++s) f["round.td"] += "\"No.x  \" \"          \"     0.000    0.00   0.000    0 \r\n";
         },
         u8"{dir}round.td 356行目: 測点の数が上限 332 を超えています"},
        {"more ground points than the capacity",
         [](FileMap& f) {
             std::string& g = f["round.JG2"];
             g.clear();
             for (int j = 1; j <= 701; ++j) g += "     1.000     2.000\r\n";
         },
         u8"{dir}round.JG2 701行目: 地盤の点の数が上限 700 を超えています"},
        {"a decoration with more elements than the capacity",
         [](FileMap& f) { replaceOnce(f["round.JK"], "    2    1    3", "   51    1    3"); },
         u8"{dir}round.JK 1行目: 化粧のDATA数が上限 50 を超えています"},
    };

    TempDir baseDir;
    baseDir.put({{"older.td", fixture("older.td")}});
    // Starts from a different project, in the older layout with 3 bands and 2 stations, so any
    // part of the round set that slipped in before the refusal would show in the comparison.
    const ProfileProject before = loaded(baseDir.prefix(), "older");

    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileMap files = roundSet();
        c.spoil(files);
        dir.put(files);
        ProfileProject p = before;
        Loader l;
        // Set by hand instead of through Loader::load, because the copy to compare with must be
        // taken after the directory and the name are in place and before the load begins.
        p.dataDirectory = dir.prefix();
        p.currentFileName = "round";
        ProfileProject expected = p;
        EXPECT_FALSE(loadProject(p, l.console, l.message));
        std::string want = sjis(c.message);
        want.replace(want.find("{dir}"), 5, dir.prefix());
        EXPECT_EQ(toUtf8(l.message), toUtf8(want));
        // Holds however far the reading got: a fault in the last side file must leave as little
        // trace as one in the main file.
        expectSameProject(p, expected);
        EXPECT_EQ(snapshot(dir.root), files);
    }

    // A side file that cannot be read.
    TempDir dir;
    dir.put(roundSet());
    ProfileProject p = before;
    p.dataDirectory = dir.prefix();
    p.currentFileName = "round";
    ProfileProject expected = p;
    Loader l;
    // The fault counters are shared by the whole process. Resetting them makes the count start
    // with this load, and the reset afterwards keeps the fault out of later tests.
    resetFileFaults();
    fileFaults().failReadAt = 2;
    EXPECT_FALSE(loadProject(p, l.console, l.message));
    resetFileFaults();
    // Named once, with the reason (not wrapped in a second "cannot read").
    EXPECT_EQ(l.message.rfind(dir.prefix() + "round.JG1" + sjis(u8" を読み込めません: "), 0), 0u) << toUtf8(l.message);
    // Looks for the phrase again from one byte past its first occurrence; finding none means it
    // appears once.
    EXPECT_EQ(l.message.find(sjis(u8"読み込めません"), l.message.find(sjis(u8"読み込めません")) + 1), std::string::npos);
    expectSameProject(p, expected);
}

TEST(DataFiles, AFailedSaveLeavesThePreviousSetByteIdentical) {
    TempDir dir;
    FileMap set = roundSet();
    dir.put(set);
    ProfileProject p = loaded(dir.prefix(), "round");
    p.numericValues(1, 2) = 21;  // an edit that would change every member if written
    p.groundHeight(1, 1) = 11;
    p.groundHeight(2, 1) = 8;
    // With this, each of the four files has an edit of its own: the station value is in the main
    // file, the two heights in the two ground files and this text in the decoration file. Any one
    // of them replaced on its own would be noticed.
    p.decorationTexts(1, 1) = "x";

    // Every write and every rename of the save fails in turn.
    for (int kind = 0; kind < 2; ++kind) {
        // Declared outside the loop because the value at which the save first succeeds is checked
        // afterwards.
        int n = 1;
        for (;; ++n) {
            SCOPED_TRACE((kind == 0 ? "write " : "rename ") + std::to_string(n));
            resetFileFaults();
            (kind == 0 ? fileFaults().failWriteAt : fileFaults().failRenameAt) = n;
            std::string message;
            bool ok = saveProject(p, message);
            resetFileFaults();
            // The save succeeds once n is larger than the number of operations it makes, since the
            // fault is then never reached. Four files give failures for n = 1 to 4 and success at
            // 5.
            if (ok) break;
            EXPECT_NE(message, "");
            // For a rename with n = 2 or more, earlier files have already been replaced, so the
            // save has to put them back. The snapshot also shows that no temporary file stays
            // behind.
            EXPECT_EQ(snapshot(dir.root), set);
            // Ends the loop if the save never succeeds; the check of n below then reports it.
            if (n > 10) break;
        }
        EXPECT_EQ(n, 5) << "four files, each written and renamed once";
        // The last round succeeded: put the old set back for the next kind.
        for (const auto& e : fs::directory_iterator(dir.root)) fs::remove(e.path());
        dir.put(set);
    }

    // The message in full: what failed, on which file, and why, in Japanese
    // like the screen it is shown on; the system's reason in the locale's
    // language (English where the locale has none).
    for (const auto& [locale, why] : {std::pair{"ja_JP.UTF-8", u8"入力/出力エラーです"}, std::pair{"C.UTF-8", u8"Input/output error"}}) {
        SCOPED_TRACE(locale);
        // Needs a name: an unnamed object would be destroyed at the end of this statement, before
        // the save runs.
        tavik::test::LocaleScope inLocale(locale);
        resetFileFaults();
        // The main file is replaced first, so the message names round.td.
        fileFaults().failRenameAt = 1;
        std::string renameMessage;
        EXPECT_FALSE(saveProject(p, renameMessage));
        resetFileFaults();
        EXPECT_EQ(toUtf8(renameMessage), u8s(u8"保存できませんでした: ") + dir.prefix() + u8s(u8"round.td を置き換えられません: ") + u8s(why));
        EXPECT_EQ(snapshot(dir.root), set);
    }

    // A data directory that does not exist.
    ProfileProject q = p;
    q.dataDirectory = dir.prefix() + "missing/";
    std::string message;
    EXPECT_FALSE(saveProject(q, message));
    EXPECT_NE(message.find("missing"), std::string::npos) << message;
}

TEST(DataFiles, ATextWithADoubleQuoteIsNotSaved) {
    TempDir dir;
    FileMap set = roundSet();
    dir.put(set);
    ProfileProject p = loaded(dir.prefix(), "round");
    // Texts are stored between double quotes with no way to escape one, so this would be read back
    // as the text a with stray characters after it. The save is refused before any file is
    // touched.
    p.textValues(2, 2) = "a\"b";
    std::string message;
    EXPECT_FALSE(saveProject(p, message));
    EXPECT_EQ(toUtf8(message), toUtf8(dir.prefix() + sjis(u8"round.td: 文字列に「\"」か改行があるため保存できません")));
    EXPECT_EQ(snapshot(dir.root), set);
}

TEST(DataFiles, APatternWithTextAroundItsFieldIsWrittenAsItStands) {
    TempDir dir;
    dir.put(roundSet());
    ProfileProject p;
    resetForStartup(p);
    Loader l;
    ASSERT_TRUE(l.load(p, dir.prefix(), "round")) << toUtf8(l.message);
    // Characters around the number signs are copied to the output: 35 in the 4-wide field gives "(
    // 35)". The reader is not asked to take this back; only the written form is checked.
    p.itemFormat(6) = "(####)";
    // A 5-wide text field followed by a plain "_". The station text, 10 columns long, is cut to 5:
    // two double-byte characters and one blank.
    p.itemFormat(2) = "&   &_";
    std::string message;
    ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
    std::string main = readBytes(dir.root / "round.td");
    // A "_" at the very end of a pattern escapes nothing and stands as it is.
    EXPECT_EQ(lineOf(main, 20), "(####)\r\n");
    EXPECT_EQ(lineOf(main, 26), "\"No.3  \" \"\x8f\x49\x93\x5f _\" "
                                "   45.250  -99.00   2.125 (  35) \r\n");
}

TEST(DataFiles, StaleSideFilesAreLeftAlone) {
    TempDir dir;
    FileMap set = roundSet();
    dir.put(set);
    ProfileProject p = loaded(dir.prefix(), "round");
    // The project now consists of the main file and one ground file. JG2 and JK no longer belong
    // to it, and the save neither deletes nor rewrites them, so four files remain.
    p.groundLineCount() = 1;
    p.decorationCount() = 0;
    p.groundHeight(1, 1) = 3;
    std::string message;
    ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
    FileMap after = snapshot(dir.root);
    EXPECT_EQ(after.size(), 4u);
    EXPECT_EQ(after["round.JG2"], set["round.JG2"]);
    EXPECT_EQ(after["round.JK"], set["round.JK"]);
    EXPECT_EQ(lineOf(after["round.JG1"], 1), "     0.000     3.000\r\n");
}

TEST(DataFiles, NothingHappensWithoutAFileName) {
    ProfileProject p;
    resetForStartup(p);
    p.numericValues(1, 1) = 4;
    Loader l;
    // An empty name counts as success with nothing done, so true does not prove that a project was
    // read. The value set above and the empty transcript show that not even the clearing took
    // place.
    EXPECT_TRUE(l.load(p, "", ""));
    EXPECT_EQ(p.numericValues(1, 1), 4);
    EXPECT_EQ(l.backend.transcript, "");
    std::string message;
    EXPECT_TRUE(saveProject(p, message));
}

TEST(DataFiles, ContentsInMemoryLoadLikeFiles) {
    ProjectFileContents files;
    // Stands in for the path in messages, as the expected text below shows.
    files.name = "mem/round";
    files.mainFile = fixture("round.td");
    files.groundLines[1] = fixture("round.JG1");
    files.decorationFile = fixture("round.JK");
    ProfileProject p;
    resetForStartup(p);
    Loader l;
    // The main file announces two ground lines and the map has an entry for the first only. An
    // absent entry is reported just like a file that is not on disk.
    EXPECT_FALSE(loadProjectContents(p, files, l.console, l.message));
    EXPECT_EQ(toUtf8(l.message), toUtf8(sjis(u8"   mem/round.JG2 が見つかりません。 ")));
    files.groundLines[2] = fixture("round.JG2");
    ASSERT_TRUE(loadProjectContents(p, files, l.console, l.message)) << toUtf8(l.message);
    EXPECT_EQ(p.groundHeight(2, 2), -1);
    std::vector<ProjectFile> out;
    std::string message;
    p.currentFileName = "round";
    ASSERT_TRUE(projectFileSet(p, out, message));
    // The order is fixed: the main file, the ground files by number, then the decoration file.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].extension, ".td");
    EXPECT_EQ(out[0].contents, files.mainFile);
    EXPECT_EQ(out[3].extension, ".JK");
}

// The example projects shipped with the program load as they should; the
// current-layout one saves back unchanged.
TEST(DataFiles, ExampleProjectsLoad) {
    const fs::path examples = fs::path(TAVIK_SOURCE_DIR) / "examples" / "data";
    TempDir dir;
    FileMap sample;
    for (const char* ext : {".td", ".JG1", ".JG2", ".JG3", ".JK"})
        sample[std::string("SAMPLE") + ext] = readBytes(examples / (std::string("SAMPLE") + ext));
    // Works on a copy, because the save further down would otherwise write into the source tree.
    dir.put(sample);
    ProfileProject p = loaded(dir.prefix(), "SAMPLE");
    EXPECT_EQ(p.stationCount(), 26);
    EXPECT_EQ(p.itemCount(), 16);
    EXPECT_EQ(groundPointCountOf(p, 3), 5);
    EXPECT_EQ(decorationCountOf(p), 4);
    EXPECT_EQ(p.textValues(1, 14), "INO     ");
    std::string message;
    ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
    EXPECT_EQ(snapshot(dir.root), sample);

    TempDir old;
    old.put({{"OLDROAD.td", readBytes(examples / "OLDROAD.td")}, {"OLDROAD.JG1", readBytes(examples / "OLDROAD.JG1")}});
    // The lower-case name has to find the upper-case files. There is no decoration file in this
    // set, and the older layout loads without one.
    ProfileProject q = loaded(old.prefix(), "oldroad");
    EXPECT_EQ(q.currentFileName, "OLDROAD");
    EXPECT_EQ(q.fileVersion, 0);
    EXPECT_EQ(q.stationCount(), 8);
    EXPECT_EQ(groundPointCountOf(q, 1), 5);
    EXPECT_EQ(q.bandGeometry(1, 2), 1.5f);
    EXPECT_EQ(q.bandGeometry(2, 3), 1.5f);
    EXPECT_EQ(q.decorationCount(), 0);
}

}  // namespace
}  // namespace tavik
