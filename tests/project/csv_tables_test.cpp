// The station table and the ground lines as CSV: the bytes written, what
// is read back and stored, and the refusals with their exact lines.
#include "project/csv_tables.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "../../bench/gen_max_project.h"
#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "support/project_compare.h"

namespace tavik {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

// Five items: two texts (widths 8 and 4) and three numbers ("#####.###",
// "###.##", "###"); items 1 and 4 written in bands 1 and 2, whose first
// caption lines are " 測点 " and "距離,累加"; two stations and one ground
// line of two points.
ProfileProject smallProject() {
    ProfileProject p;
    resetForStartup(p);
    p.bandCount() = 2;
    p.itemCount() = 5;
    p.groundLineCount() = 1;
    p.fileVersion = 2.1f;
    const std::int16_t kinds[] = {0, 0, 1, 1, 1};
    const float codes[] = {80, 40, 93, 62, 30};
    for (int i = 1; i <= 5; ++i) {
        p.itemKind(i) = kinds[i - 1];
        p.itemFormatCode(i) = codes[i - 1];
    }
    p.itemPlacement(1) = 1;
    p.itemPlacement(7) = 2;
    assignRowsByKind(p);
    computeItemLayout(p, 5);
    p.textValues(0, ProfileProject::bandCaptionIndex(1, 1)) = sjis(u8" 測点 ");
    p.textValues(0, ProfileProject::bandCaptionIndex(1, 2)) = sjis(u8"(m)");
    p.textValues(0, ProfileProject::bandCaptionIndex(2, 1)) = sjis(u8"距離,累加");
    p.penCountPairs(2) = 2;
    const char* names[] = {"No.0    ", " A      "};
    const std::string pipes[] = {"    ", sjis(u8"管1")};
    const float values[2][3] = {{12.3456f, -99, 7}, {0.5f, 1234.5f, -3}};
    for (int s = 1; s <= 2; ++s) {
        p.textValues(p.itemRow(1), s) = names[s - 1];
        p.textValues(p.itemRow(2), s) = pipes[s - 1];
        for (int k = 0; k < 3; ++k) p.numericValues(p.itemRow(k + 3), s) = values[s - 1][k];
    }
    p.penCountPairs(4) = 2;
    p.groundDistance(1, 1) = 0;
    p.groundHeight(1, 1) = 10.5f;
    p.groundDistance(1, 2) = 12.25f;
    p.groundHeight(1, 2) = -1;
    return p;
}

// The two tables of smallProject as written, worked out by hand: texts in
// quotes without their padding, numbers through their patterns without
// the blanks (12.3456 rounded to 12.346, -99 as -99.00, the 1234.50 that
// overflows "###.##" without its "%"), the caption with a comma quoted.
std::string smallStationTable() {
    return sjis(u8"1 測点,2,3,\"4 距離,累加\",5\r\n") + "\"No.0\",\"\",12.346,-99.00,7\r\n" +
           sjis(u8"\" A\",\"管1\",0.500,1234.50,-3\r\n");
}
// The same table as the export writes it now: every text that is not
// empty with an apostrophe before it (smallStationTable is a table written
// before that mark, which still reads).
std::string smallStationTableMarked() {
    return sjis(u8"1 測点,2,3,\"4 距離,累加\",5\r\n") + "\"'No.0\",\"\",12.346,-99.00,7\r\n" +
           sjis(u8"\"' A\",\"'管1\",0.500,1234.50,-3\r\n");
}
std::string smallGroundLine() { return sjis(u8"距離,地盤高\r\n") + "0.000,10.500\r\n12.250,-1.000\r\n"; }

std::vector<CsvFile> exported(const ProfileProject& p, CsvEncoding encoding) {
    std::vector<CsvFile> files;
    std::vector<std::string> warnings;
    std::string message;
    EXPECT_TRUE(exportCsvTables(p, "ROAD", encoding, files, warnings, message)) << message;
    EXPECT_TRUE(warnings.empty());
    return files;
}

// Imports `bytes` as the station table (groundLine 0) or a ground line.
bool importOne(ProfileProject& p, const std::string& bytes, std::string& message, int groundLine = 0,
               CsvReadOptions options = {}) {
    std::vector<CsvTableChange> changes;
    CsvInput in{groundLine == 0 ? "ROAD.csv" : "ROAD.JG1.csv", bytes, groundLine};
    return importCsvTables(p, {in}, options, changes, message);
}

std::vector<ProjectFile> fileSet(const ProfileProject& p) {
    std::vector<ProjectFile> files;
    std::string message;
    EXPECT_TRUE(projectFileSet(p, files, message)) << message;
    return files;
}

void expectSameFileSet(const ProfileProject& a, const ProfileProject& b) {
    std::vector<ProjectFile> x = fileSet(a), y = fileSet(b);
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        EXPECT_EQ(x[k].extension, y[k].extension);
        EXPECT_EQ(x[k].contents, y[k].contents) << x[k].extension;
    }
}

TEST(CsvNames, GroundLineFilesAreNamedLikeTheDataFiles) {
    EXPECT_EQ(stationTableCsvName("ROAD"), "ROAD.csv");
    EXPECT_EQ(groundLineCsvName("ROAD", 1), "ROAD.JG1.csv");
    EXPECT_EQ(groundLineCsvName("ROAD", 11), "ROAD.JGB.csv");
    EXPECT_EQ(groundLineCsvName("ROAD", 14), "ROAD.JGE.csv");
    const std::pair<const char*, int> names[] = {
        {"ROAD.JG1.csv", 1}, {"road.jgb.CSV", 11}, {"x.JGE.csv", 14}, {"ROAD.JG9.csv", 9},
        {"ROAD.csv", 0},     {"ROAD.JG0.csv", 0},  {"ROAD.JGF.csv", 0}, {"ROAD.JG1.txt", 0},
        {".JG1.csv", 1},     {"JG1.csv", 0},
    };
    for (const auto& [name, g] : names) EXPECT_EQ(groundLineOfCsvName(name), g) << name;
}

// Texts a spreadsheet would take for something else (a number, a formula)
// are written marked and read back as the stored bytes; a table written
// before the mark (or by hand) reads as it stands.
TEST(CsvExport, TextsAreMarkedSoSpreadsheetsKeepThemAndReadBackExactly) {
    const struct {
        const char* stored;
        const char* written;
    } cases[] = {
        {"001", "\"'001\""},   {"0.50", "\"'0.50\""}, {"=1+1", "\"'=1+1\""}, {"+1", "\"'+1\""},
        {"-5", "\"'-5\""},     {"@x", "\"'@x\""},     {"'abc", "\"''abc\""}, {"1E3", "\"'1E3\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        ProfileProject p = smallProject();
        const std::string stored = std::string(c.stored) + std::string(8 - std::strlen(c.stored), ' ');
        p.textValues(p.itemRow(1), 1) = stored;
        const ProfileProject before = p;
        std::vector<CsvFile> files = exported(p, CsvEncoding::Utf8);
        const std::string& table = files[0].bytes;
        const std::size_t row = table.find("\r\n") + 2;
        EXPECT_EQ(table.substr(row, std::strlen(c.written) + 1), std::string(c.written) + ",") << c.stored;
        std::string message;
        ASSERT_TRUE(importOne(p, table, message)) << message;
        expectSameFileSet(p, before);
        EXPECT_EQ(p.textValues(p.itemRow(1), 1), stored) << c.stored;
    }
    // Without the mark: the text as it stands.
    ProfileProject p = smallProject();
    std::string message;
    ASSERT_TRUE(importOne(p, smallStationTable(), message)) << message;
    expectSameFileSet(p, smallProject());
}

TEST(CsvExport, WritesTheTablesAsTheGridShowsThem) {
    ProfileProject p = smallProject();
    std::vector<CsvFile> cp932 = exported(p, CsvEncoding::Cp932);
    ASSERT_EQ(cp932.size(), 2u);
    EXPECT_EQ(cp932[0].name, "ROAD.csv");
    EXPECT_EQ(cp932[0].bytes, smallStationTableMarked());
    EXPECT_EQ(cp932[1].name, "ROAD.JG1.csv");
    EXPECT_EQ(cp932[1].bytes, smallGroundLine());

    std::vector<CsvFile> utf8 = exported(p, CsvEncoding::Utf8);
    ASSERT_EQ(utf8.size(), 2u);
    EXPECT_EQ(utf8[0].bytes, kBom + toUtf8(smallStationTableMarked()));
    EXPECT_EQ(utf8[1].bytes, kBom + "\xE8\xB7\x9D\xE9\x9B\xA2,\xE5\x9C\xB0\xE7\x9B\xA4\xE9\xAB\x98\r\n"
                                    "0.000,10.500\r\n12.250,-1.000\r\n");
}

TEST(CsvExport, AProjectWithoutStationsOrGroundLinesHasAHeaderOnly) {
    ProfileProject p = smallProject();
    p.penCountPairs(2) = 0;
    p.groundLineCount() = 0;
    std::vector<CsvFile> files = exported(p, CsvEncoding::Cp932);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].bytes, sjis(u8"1 測点,2,3,\"4 距離,累加\",5\r\n"));
}

// The project as it is after its own file set has been saved and loaded.
ProfileProject reloaded(const ProfileProject& saved) {
    std::vector<ProjectFile> files = fileSet(saved);
    ProjectFileContents contents;
    contents.name = "MAXPROJ";
    for (ProjectFile& f : files) {
        if (f.extension == ".td") contents.mainFile = f.contents;
        else if (f.extension == ".JK") contents.decorationFile = f.contents;
        else contents.groundLines[static_cast<std::size_t>(std::stoi(f.extension.substr(3), nullptr, 16))] = f.contents;
    }
    ProfileProject p;
    resetForStartup(p);
    HeadlessConsole backend;
    Console console(backend);
    std::string message;
    EXPECT_TRUE(loadProjectContents(p, contents, console, message)) << toUtf8(message);
    normaliseAfterLoad(p);
    return p;
}

TEST(CsvRoundTrip, TheMaximumProjectComesBackUnchanged) {
    const ProfileProject before = reloaded(makeMaxProject());
    for (CsvEncoding e : {CsvEncoding::Utf8, CsvEncoding::Cp932}) {
        ProfileProject p = before;
        std::vector<CsvFile> files = exported(p, e);
        ASSERT_EQ(files.size(), 15u);
        std::vector<CsvInput> inputs;
        for (std::size_t k = 0; k < files.size(); ++k)
            inputs.push_back({files[k].name, files[k].bytes, groundLineOfCsvName(files[k].name)});
        std::vector<CsvTableChange> changes;
        std::string message;
        ASSERT_TRUE(importCsvTables(p, inputs, {}, changes, message)) << message;
        ASSERT_EQ(changes.size(), 15u);
        EXPECT_EQ(changes[0].rowsAfter, kMaxStations);
        for (const CsvTableChange& c : changes) {
            EXPECT_EQ(c.added + c.changed + c.removed, 0) << c.name;
            EXPECT_EQ(c.rowsBefore, c.rowsAfter) << c.name;
        }
        expectSameFileSet(p, before);
        test::expectSameProject(p, before);
    }
}

// What spreadsheet programs write, each read to the same project as the
// exported file.
TEST(CsvImport, ReadsTheFormsSpreadsheetsWrite) {
    const ProfileProject before = smallProject();
    const std::string table = smallStationTable();
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    const std::string lf = replaced(table, "\r\n", "\n");
    const std::string plainNumbers = sjis(u8"1 測点,2,3,\"4 距離,累加\",5\n") + "No.0,,12.346,-99,7\n" +
                                     sjis(u8" A,管1,.5,1234.5,-3\n");
    const struct {
        const char* what;
        std::string bytes;
        CsvReadOptions options;
    } forms[] = {
        {"Shift-JIS with CR LF", table, {}},
        {"UTF-8 with a byte-order mark", kBom + toUtf8(table), {}},
        {"UTF-8 without one", toUtf8(table), {}},
        {"LF line ends", lf, {}},
        {"CR line ends", replaced(table, "\r\n", "\r"), {}},
        {"no line end at the end", table.substr(0, table.size() - 2), {}},
        {"blank rows and rows of empty fields", replaced(lf, "\n\"", "\n\n,,,,\n\"") + "\n\n", {}},
        {"semicolons", replaced(replaced(table, ",", ";"), sjis(u8"\"4 距離;累加\""), sjis(u8"\"4 距離,累加\"")), {}},
        {"tabs", replaced(replaced(table, ",", "\t"), sjis(u8"\"4 距離\t累加\""), sjis(u8"\"4 距離,累加\"")), {}},
        {"numbers only in the header", replaced(table, sjis(u8"1 測点,2,3,\"4 距離,累加\",5"), "1,2,3,4,5"), {}},
        {"empty columns after the last item", replaced(lf, "\n", ",,\n"), {}},
        {"unquoted texts, numbers as a spreadsheet shortens them", plainNumbers, {}},
        {"quoted numbers",
         replaced(table, "12.346,-99.00", "\"12.346\",\"-99.00\""), {}},
        {"blanks around numbers, signs and exponents", replaced(table, "12.346,-99.00,7", " 12.3456 ,-9.9E1, +7 "), {}},
        {"a forced encoding and separator", table, {CsvEncoding::Cp932, ','}},
    };
    for (const auto& f : forms) {
        ProfileProject p = before;
        std::string message;
        ASSERT_TRUE(importOne(p, f.bytes, message, 0, f.options)) << f.what << ": " << toUtf8(message);
        expectSameFileSet(p, before);
        EXPECT_EQ(p.textValues(p.itemRow(2), 2), sjis(u8"管1 ")) << f.what;  // padded as a reload gives it
    }
}

TEST(CsvImport, StoresValuesAsAReloadOfTheSavedFileGivesThem) {
    ProfileProject p = smallProject();
    std::string message;
    ASSERT_TRUE(importOne(p,
                          sjis(u8"1,2,3,4,5\r\n") + "AB,x,1.23456,2.005,2.5\r\n" + "\"  \",,-0.0004,1e2,-2.5\r\n" +
                              "No.9,,-99,-99,-99\r\n",
                          message))
        << message;
    EXPECT_EQ(p.stationCount(), 3);
    // Texts padded to the field; numbers rounded to their decimals, halves
    // away from zero, as the data file will hold them.
    EXPECT_EQ(p.textValues(p.itemRow(1), 1), "AB      ");
    EXPECT_EQ(p.textValues(p.itemRow(2), 1), "x   ");
    EXPECT_EQ(p.numericValues(p.itemRow(3), 1), 1.235f);
    EXPECT_EQ(p.numericValues(p.itemRow(4), 1), 2.01f);
    EXPECT_EQ(p.numericValues(p.itemRow(5), 1), 3.0f);
    EXPECT_EQ(p.textValues(p.itemRow(1), 2), "        ");
    EXPECT_EQ(p.numericValues(p.itemRow(3), 2), 0.0f);
    EXPECT_EQ(p.numericValues(p.itemRow(4), 2), 100.0f);
    EXPECT_EQ(p.numericValues(p.itemRow(5), 2), -3.0f);
    EXPECT_EQ(p.numericValues(p.itemRow(3), 3), -99.0f);
    std::vector<ProjectFile> files = fileSet(p);
    const std::string td = files[0].contents;
    EXPECT_NE(td.find("\r\n\"AB      \" \"x   \"     1.235   2.01   3 \r\n"
                      "\"        \" \"    \"     0.000 100.00  -3 \r\n"
                      "\"No.9    \" \"    \"   -99.000 -99.00 -99 \r\n"),
              std::string::npos)
        << td;
}

TEST(CsvImport, CountsRowsAddedChangedAndRemoved) {
    const ProfileProject before = smallProject();
    struct Case {
        const char* what;
        std::string rows;
        int added, changed, removed;
    } cases[] = {
        {"the same rows", "No.0,,12.346,-99,7\r\n A,管1,0.5,1234.5,-3\r\n", 0, 0, 0},
        {"a value with more decimals than its field, written the same", "No.0,,12.3461,-99,7\r\n A,管1,0.5,1234.5,-3\r\n", 0, 0, 0},
        {"one height", "No.0,,12.347,-99,7\r\n A,管1,0.5,1234.5,-3\r\n", 0, 1, 0},
        {"one text", "No.1,,12.346,-99,7\r\n A,管1,0.5,1234.5,-3\r\n", 0, 1, 0},
        {"a row more", "No.0,,12.346,-99,7\r\n A,管1,0.5,1234.5,-3\r\nNo.2,,1,1,1\r\n", 1, 0, 0},
        {"the first row only, changed", "No.0,,12.346,-98,7\r\n", 0, 1, 1},
        {"no rows", "", 0, 0, 2},
    };
    for (const Case& c : cases) {
        ProfileProject p = before;
        std::vector<CsvTableChange> changes;
        std::string message;
        CsvInput in{"ROAD.csv", sjis(u8"1,2,3,4,5\r\n") + sjis(c.rows), 0};
        ASSERT_TRUE(importCsvTables(p, {in}, {}, changes, message)) << c.what << ": " << message;
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].rowsBefore, 2) << c.what;
        EXPECT_EQ(changes[0].added, c.added) << c.what;
        EXPECT_EQ(changes[0].changed, c.changed) << c.what;
        EXPECT_EQ(changes[0].removed, c.removed) << c.what;
    }
    ProfileProject p = before;
    std::vector<CsvTableChange> changes;
    std::string message;
    CsvInput in{"ROAD.JG1.csv", sjis(u8"距離,地盤高\r\n") + "0,10.5\r\n12.25,-1.001\r\n30,2\r\n", 1};
    ASSERT_TRUE(importCsvTables(p, {in}, {}, changes, message)) << message;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].groundLine, 1);
    EXPECT_EQ(changes[0].rowsAfter, 3);
    EXPECT_EQ(changes[0].added, 1);
    EXPECT_EQ(changes[0].changed, 1);
    EXPECT_EQ(changes[0].removed, 0);
    EXPECT_EQ(p.penCountPairs(4), 3);
    EXPECT_EQ(p.groundHeight(1, 2), -1.001f);
    EXPECT_EQ(p.groundDistance(1, 3), 30.0f);
}

// Shift-JIS has characters with two codes (the NEC and IBM rows): a UTF-8
// table keeps the stored bytes of a text it leaves as it is, and a new
// text takes the usual code. A stored text whose last byte was cut from a
// double-byte character is written with U+FFFD and kept the same way.
TEST(CsvImport, AnUnchangedTextKeepsItsStoredBytes) {
    ProfileProject before = smallProject();
    before.textValues(before.itemRow(1), 1) = "\x87\x9a" "A     ";  // NEC "∵"
    before.textValues(before.itemRow(2), 1) = "AB\x88 ";             // a lead byte alone
    std::vector<CsvFile> files;
    std::vector<std::string> warnings;
    std::string message;
    ASSERT_TRUE(exportCsvTables(before, "ROAD", CsvEncoding::Utf8, files, warnings, message));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "ROAD.csv line 2, column 2: the text has bytes that are not Shift-JIS; written as U+FFFD");
    EXPECT_NE(files[0].bytes.find("\"'\xE2\x88\xB5" "A\",\"'AB\xEF\xBF\xBD\""), std::string::npos);

    ProfileProject p = before;
    ASSERT_TRUE(importOne(p, files[0].bytes, message)) << message;
    expectSameFileSet(p, before);

    // The same character in a new row is written with its usual code.
    ASSERT_TRUE(importOne(p, files[0].bytes + "\xE2\x88\xB5,,1,1,1\r\n", message)) << message;
    EXPECT_EQ(p.textValues(p.itemRow(1), 3), "\x81\xE6      ");

    // In Shift-JIS the bad byte is written as "?", and reads back as the
    // stored bytes too; a "?" typed in a new row is a "?".
    ASSERT_TRUE(exportCsvTables(before, "ROAD", CsvEncoding::Cp932, files, warnings, message));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "ROAD.csv line 2, column 2: the text has bytes that are not Shift-JIS; written as \"?\"");
    EXPECT_NE(files[0].bytes.find("\"'\x87\x9a" "A\",\"'AB?\""), std::string::npos);
    p = before;
    ASSERT_TRUE(importOne(p, files[0].bytes + "X,AB?,1,1,1\r\n", message)) << message;
    EXPECT_EQ(p.stationCount(), 3);
    p.penCountPairs(2) = 2;
    expectSameFileSet(p, before);
    EXPECT_EQ(p.textValues(p.itemRow(2), 3), "AB? ");
}

// Every refusal: one line naming file, line and column, and the project
// exactly as it was.
TEST(CsvImport, RefusesWhatTheDataFilesCannotHold) {
    const ProfileProject before = smallProject();
    const std::string header = sjis(u8"1 測点,2,3,\"4 距離,累加\",5\r\n");
    const std::string row = "No.0,,12.346,-99,7\r\n";
    std::string tooMany = header;
    for (int s = 0; s <= kMaxStations; ++s) tooMany += row;
    std::string tooManyPoints = sjis(u8"距離,地盤高\r\n");
    for (int j = 0; j <= kMaxGroundPoints; ++j) tooManyPoints += "1,2\n";
    const struct {
        std::string bytes;
        int groundLine;
        std::string message;
        CsvReadOptions options = {};
    } cases[] = {
        {header + "No.0,,12.3x,-99,7\r\n", 0, "ROAD.csv line 2, column 3: \"12.3x\" is not a number"},
        {header + "No.0,,1.2.3,-99,7\r\n", 0, "ROAD.csv line 2, column 3: \"1.2.3\" is not a number"},
        {header + "No.0,,nan,-99,7\r\n", 0, "ROAD.csv line 2, column 3: \"nan\" is not a number"},
        {header + "No.0,,1e39,-99,7\r\n", 0, "ROAD.csv line 2, column 3: \"1e39\" is out of range"},
        {header + "No.0,, ,-99,7\r\n", 0,
         "ROAD.csv line 2, column 3: empty; item 3 takes a number (-99 marks a missing value)"},
        {header + "No.0123456,,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: the text is 10 bytes, item 1 holds 8"},
        {header + sjis(u8"No.0,管管管,1,-99,7\r\n"), 0, "ROAD.csv line 2, column 2: the text is 6 bytes, item 2 holds 4"},
        {header + sjis(u8"No.0,A管管,1,-99,7\r\n"), 0, "ROAD.csv line 2, column 2: the text is 5 bytes, item 2 holds 4"},
        {toUtf8(header) + "No.\xF0\x9F\x98\x80,,1,-99,7\r\n", 0,
         "ROAD.csv line 2, column 1: the character U+1F600 has no Shift-JIS form"},
        {toUtf8(header) + "\xE2\x82\xAC,,1,-99,7\r\n", 0,
         "ROAD.csv line 2, column 1: the character U+20AC has no Shift-JIS form"},
        {header + "\"No\"\"0\",,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: a double quote cannot be stored in a text"},
        {header + "No\"0,,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: a double quote cannot be stored in a text"},
        {header + "\"No.\r\n0\",,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: a line break inside a field cannot be stored"},
        {header + "\"No.0,,1,-99,7", 0, "ROAD.csv line 2, column 1: the quoted field has no closing quote"},
        {header + "\"No.0\"x,,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: characters after the closing quote"},
        {header + "No.\x01,,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: a control character (\\x01) cannot be stored in a text"},
        {header + row + "No.0,,1,-99,7,8\r\n", 0, "ROAD.csv line 3, column 6: more columns than the 5 items"},
        {header + "No.0,,1,-99\r\n", 0, "ROAD.csv line 2: 4 columns, the 5 items need 5"},
        {tooMany, 0, "ROAD.csv line 334: more than 332 stations (the table holds 332)"},
        {sjis(u8"1 測点,2,3,\"4 距離\",5\r\n") + row, 0,
         sjis(u8"ROAD.csv line 1, column 4: the header \"4 距離\" does not match item 4 (\"4 距離,累加\")")},
        {sjis(u8"1,3,2,4,5\r\n") + row, 0, "ROAD.csv line 1, column 2: the header \"3\" does not match item 2 (\"2\")"},
        {sjis(u8"1,2,3,4\r\n") + row, 0, "ROAD.csv line 1: the header has 4 columns, the project has 5 items"},
        {sjis(u8"1,2,3,4,5,6\r\n") + row, 0, "ROAD.csv line 1, column 6: more columns than the 5 items"},
        {"", 0, "ROAD.csv: no header line (the file is empty)"},
        {kBom + "\r\n\r\n", 0, "ROAD.csv: no header line (the file is empty)"},
        {std::string("\xFF\xFE" "1\0,\0", 6), 0, "ROAD.csv: the file is UTF-16; save it as CSV in UTF-8 or Shift-JIS"},
        {"1,2;3,4;5\r\n" + row, 0,
         "ROAD.csv line 1: cannot tell the separator (comma, semicolon or tab): give --separator"},
        {header + "No.\xFF,,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: bytes that are neither UTF-8 nor Shift-JIS"},
        {kBom + toUtf8(header) + "No.\x8A\xC7,,1,-99,7\r\n", 0, "ROAD.csv line 2, column 1: bytes that are not UTF-8"},
        {"1,2,3,4,5\r\nNo.0,A\xC2\xA0,1,-99,7\r\n", 0,
         "ROAD.csv line 2, column 2: bytes that are not Shift-JIS",
         {CsvEncoding::Cp932, 0}},
        {"1,2,3,4,5\r\nNo.0,\x8A\xC7,1,-99,7\r\n", 0, "ROAD.csv line 2, column 2: bytes that are not UTF-8",
         {CsvEncoding::Utf8, 0}},
        {sjis(u8"距離,高さ\r\n") + "1,2\r\n", 1,
         sjis(u8"ROAD.JG1.csv line 1, column 2: the header \"高さ\" does not match \"距離,地盤高\"")},
        {sjis(u8"距離\r\n") + "1\r\n", 1, sjis(u8"ROAD.JG1.csv line 1: the header has 1 column, a ground line has 2 (\"距離,地盤高\")")},
        {sjis(u8"距離,地盤高\r\n") + "1,2,3\r\n", 1,
         "ROAD.JG1.csv line 2, column 3: more columns than the 2 columns of a ground line"},
        {sjis(u8"距離,地盤高\r\n") + "1,\r\n", 1,
         "ROAD.JG1.csv line 2, column 2: empty; the height takes a number (-99 marks a missing value)"},
        {sjis(u8"距離,地盤高\r\n") + "x,1\r\n", 1, "ROAD.JG1.csv line 2, column 1: \"x\" is not a number"},
        {tooManyPoints, 1, "ROAD.JG1.csv line 702: more than 700 points (the table holds 700)"},
        {sjis(u8"距離,地盤高\r\n"), 2, "ROAD.JG1.csv: the project has no ground line 2 (it has 1)"},
    };
    for (const auto& c : cases) {
        ProfileProject p = before;
        std::string message;
        EXPECT_FALSE(importOne(p, c.bytes, message, c.groundLine, c.options)) << toUtf8(c.message);
        EXPECT_EQ(toUtf8(message), toUtf8(c.message));
        test::expectSameProject(p, before);
    }
}

// A fault in the second file leaves the first one unapplied too.
TEST(CsvImport, NothingIsReplacedWhenOneFileIsRefused) {
    const ProfileProject before = smallProject();
    ProfileProject p = before;
    std::vector<CsvTableChange> changes;
    std::string message;
    std::vector<CsvInput> inputs = {
        {"ROAD.csv", sjis(u8"1,2,3,4,5\r\n") + "No.5,,1,1,1\r\n", 0},
        {"ROAD.JG1.csv", sjis(u8"距離,地盤高\r\n") + "1,x\r\n", 1},
    };
    EXPECT_FALSE(importCsvTables(p, inputs, {}, changes, message));
    EXPECT_EQ(message, "ROAD.JG1.csv line 2, column 2: \"x\" is not a number");
    EXPECT_TRUE(changes.empty());
    test::expectSameProject(p, before);
}

// Every table is checked before any goes in, whatever their order; a table
// given twice is read against the project as it was, and the later one
// stands.
TEST(CsvImport, TablesGoInTogetherInTheOrderGiven) {
    const ProfileProject before = smallProject();
    const std::string header = sjis(u8"1,2,3,4,5\r\n");
    const std::string ground = sjis(u8"距離,地盤高\r\n");
    {
        // The ground line read and good, the station table after it refused.
        ProfileProject p = before;
        std::vector<CsvTableChange> changes;
        std::string message;
        std::vector<CsvInput> inputs = {
            {"ROAD.JG1.csv", ground + "1,2\r\n3,4\r\n5,6\r\n", 1},
            {"ROAD.csv", header + "No.5,,1,1,1\r\nNo.6,,1,x,1\r\n", 0},
        };
        EXPECT_FALSE(importCsvTables(p, inputs, {}, changes, message));
        EXPECT_EQ(message, "ROAD.csv line 3, column 4: \"x\" is not a number");
        EXPECT_TRUE(changes.empty());
        test::expectSameProject(p, before);
    }
    {
        // The station table twice: three rows, then one.
        ProfileProject p = before;
        std::vector<CsvTableChange> changes;
        std::string message;
        std::vector<CsvInput> inputs = {
            {"A.csv", header + "No.5,,1,1,1\r\nNo.6,,2,2,2\r\nNo.7,,3,3,3\r\n", 0},
            {"ROAD.JG1.csv", ground + "1,2\r\n", 1},
            {"B.csv", header + "No.8,AB,4,4,4\r\n", 0},
        };
        ASSERT_TRUE(importCsvTables(p, inputs, {}, changes, message)) << message;
        ASSERT_EQ(changes.size(), 3u);
        // Each counted against the project before the import.
        EXPECT_EQ(changes[0].name, "A.csv");
        EXPECT_EQ(changes[0].rowsBefore, 2);
        EXPECT_EQ(changes[0].added, 1);
        EXPECT_EQ(changes[0].changed, 2);
        EXPECT_EQ(changes[1].groundLine, 1);
        EXPECT_EQ(changes[1].removed, 1);
        EXPECT_EQ(changes[2].name, "B.csv");
        EXPECT_EQ(changes[2].rowsBefore, 2);
        EXPECT_EQ(changes[2].removed, 1);
        EXPECT_EQ(p.stationCount(), 1);
        EXPECT_EQ(p.textValues(p.itemRow(1), 1), "No.8    ");
        EXPECT_EQ(p.textValues(p.itemRow(2), 1), "AB  ");
        EXPECT_EQ(p.numericValues(p.itemRow(5), 1), 4.0f);
        // Rows the later table does not reach keep what the earlier one put there.
        EXPECT_EQ(p.textValues(p.itemRow(1), 3), "No.7    ");
        EXPECT_EQ(p.numericValues(p.itemRow(3), 2), 2.0f);
        EXPECT_EQ(p.penCountPairs(4), 1);
        EXPECT_EQ(p.groundHeight(1, 1), 2.0f);
        // The files saved are those of B and the ground line alone.
        ProfileProject q = before;
        ASSERT_TRUE(importCsvTables(q, {inputs[2], inputs[1]}, {}, changes, message)) << message;
        expectSameFileSet(p, q);
    }
}

}  // namespace
}  // namespace tavik
