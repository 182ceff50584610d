// Project files found by fuzzing the reader and the writer, kept as ordinary
// tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::fixture;

ProjectFileContents roundSetWithMain(const std::string& mainFile) {
    ProjectFileContents set;
    set.name = "round";
    set.mainFile = fixture(mainFile);
    set.groundLines[1] = fixture("round.JG1");
    set.groundLines[2] = fixture("round.JG2");
    set.decorationFile = fixture("round.JK");
    return set;
}

// A value that fills its whole field in the two runs of fields written with
// no blank between them (the settings, "#######.###", and the item
// placements, "####") joins the digits of its neighbour, and the file cannot
// be read again. Such a project is not saved, and the message says why. A
// value one character shorter keeps its blank, a minus sign separates as well,
// and the first field of a line has no neighbour before it: those are saved
// and read back.
TEST(DataFilesRegression, AValueThatWouldJoinItsNeighbourIsNotSaved) {
    HeadlessConsole backend;
    Console console(backend);
    std::string message;
    const std::string refused = sjis(u8"」が欄の幅いっぱいで隣の値とつながるため保存できません");

    // A hand-edited main file with the placement 7000 (blank-separated, so it
    // reads) once wrote "   07000", and the saved set no longer opened.
    ProfileProject p;
    resetForStartup(p);
    ASSERT_TRUE(loadProjectContents(p, roundSetWithMain("joined_placement.td"), console, message)) << toUtf8(message);
    p.currentFileName = "round";
    ASSERT_EQ(p.itemPlacement(4), 7000);
    std::vector<ProjectFile> files;
    EXPECT_FALSE(projectFileSet(p, files, message));
    EXPECT_EQ(toUtf8(message), toUtf8("round.td" + sjis(u8": 値「7000") + refused));

    p.itemPlacement(4) = 999;
    ProfileProject q = p;
    q.settings(2, 3) = 1234567.0f;
    EXPECT_FALSE(projectFileSet(q, files, message));
    EXPECT_EQ(toUtf8(message), toUtf8("round.td" + sjis(u8": 値「1234567.000") + refused));

    q = p;
    q.itemPlacement(5) = -100;
    q.settings(1, 5) = 1234567.0f;
    q.settings(2, 5) = 999999.0f;
    q.settings(3, 5) = -100000.0f;
    ASSERT_TRUE(projectFileSet(q, files, message)) << toUtf8(message);
    const std::string& main = files[0].contents;
    EXPECT_NE(main.find("\r\n   1   1   0 999-100   2   2   1   2   2   0   0\r\n"), std::string::npos);
    EXPECT_NE(main.find("\r\n1234567.000 999999.000-100000.000\r\n"), std::string::npos);

    ProjectFileContents written;
    written.name = "again";
    written.mainFile = main;
    written.groundLines[1] = files[1].contents;
    written.groundLines[2] = files[2].contents;
    written.decorationFile = files[3].contents;
    ProfileProject again;
    resetForStartup(again);
    ASSERT_TRUE(loadProjectContents(again, written, console, message)) << toUtf8(message);
    EXPECT_EQ(again.itemPlacement(4), 999);
    EXPECT_EQ(again.itemPlacement(5), -100);
    EXPECT_EQ(again.settings(1, 5), 1234567.0f);
    EXPECT_EQ(again.settings(2, 5), 999999.0f);
    EXPECT_EQ(again.settings(3, 5), -100000.0f);
}

// A count among the settings is used as its whole part, and written with
// three decimals: a count just below a whole number (0.9999999 plans) was
// written as the next one ("1.000"), and the saved set no longer opened (it
// wanted a plan line, a band line, another item kind, a ground line file or
// a decoration file that the set does not have). Such a count is written as
// the count it is used as; a count with a fraction that survives the three
// decimals is written as it stands.
TEST(DataFilesRegression, ACountJustBelowAWholeNumberSavesAsTheCountItIs) {
    struct Case {
        int row, column;        // the settings cell
        const char* field;      // its text in the file read
        int count;              // the count it is used as
        const char* written;    // its field in the file saved
    };
    const Case cases[] = {
        {1, 2, "   1.9999999", 1, "      1.000"},  // items
        {1, 1, "   0.9999999", 0, "      0.000"},  // bands
        {1, 3, "   0.9999999", 0, "      0.000"},  // ground lines
        {2, 1, "   0.9999999", 0, "      0.000"},  // plans
        {4, 3, "   0.9999999", 0, "      0.000"},  // decorations
        {1, 2, "   1.9990000", 1, "      1.999"},  // kept: it reads back as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column) + " " + c.field);
        // Each case to its end: an ASSERT below leaves this case only.
        [&] {
            // One text item, no bands, plans, ground lines or decorations, and a
            // station line.
            std::string settings[10][3];
            for (auto& row : settings)
                for (auto& field : row) field = "      0.000";
            settings[0][1] = "      1.000";
            settings[c.row - 1][c.column - 1] = c.field;
            std::string main = "Tavik DATA  Ver 2.1\r\n";
            for (auto& row : settings) main += row[0] + row[1] + row[2] + "\r\n";
            main += "    0    1\r\n       0\r\n   1   1\r\n&  &\r\n\"A\" \r\n";

            HeadlessConsole backend;
            Console console(backend);
            std::string message;
            ProjectFileContents set;
            set.name = "counts";
            set.mainFile = main;
            ProfileProject p;
            resetForStartup(p);
            ASSERT_TRUE(loadProjectContents(p, set, console, message)) << toUtf8(message);
            std::vector<ProjectFile> files;
            ASSERT_TRUE(projectFileSet(p, files, message)) << toUtf8(message);
            ASSERT_EQ(files.size(), 1u);
            const std::string savedRow = files[0].contents.substr(21 + 35 * (c.row - 1), 33);
            EXPECT_EQ(savedRow.substr(11 * static_cast<std::size_t>(c.column - 1), 11), c.written) << savedRow;

            ProjectFileContents saved;
            saved.name = "counts";
            saved.mainFile = files[0].contents;
            ProfileProject again;
            resetForStartup(again);
            ASSERT_TRUE(loadProjectContents(again, saved, console, message)) << toUtf8(message);
            EXPECT_EQ(clampCount(again.settings(c.column, c.row), 100), c.count);
            EXPECT_EQ(stationCountOf(again), 1);
            EXPECT_EQ(again.textValues(1, 1), "A   ");  // as wide as its field
            std::vector<ProjectFile> second;
            ASSERT_TRUE(projectFileSet(again, second, message)) << toUtf8(message);
            ASSERT_EQ(second.size(), 1u);
            EXPECT_EQ(second[0].contents, files[0].contents);
        }();
    }
}

}  // namespace
}  // namespace tavik
