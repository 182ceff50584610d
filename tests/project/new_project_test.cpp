#include "project/new_project.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(TAVIK_SOURCE_DIR) + "/examples/data/";

bool loadInto(ProfileProject& p, const std::string& directory, const std::string& name, std::string& message) {
    resetForStartup(p);
    p.dataDirectory = directory;
    p.currentFileName = name;
    HeadlessConsole none;
    Console c(none);
    if (!loadProject(p, c, message)) return false;
    normaliseAfterLoad(p);
    return true;
}

void copySet(const std::string& from, const std::string& name, const fs::path& to) {
    for (const auto& e : fs::directory_iterator(from))
        if (e.path().stem() == name) fs::copy_file(e.path(), to / e.path().filename());
}

// What a new project keeps of its template: everything but the line's data.
void expectSameLayout(const ProfileProject& made, const ProfileProject& from) {
    EXPECT_EQ(made.settings.data, from.settings.data);
    EXPECT_EQ(made.itemKind.data, from.itemKind.data);
    EXPECT_EQ(made.itemPlacement.data, from.itemPlacement.data);
    EXPECT_EQ(made.itemFormat.data, from.itemFormat.data);
    EXPECT_EQ(made.planItems.data, from.planItems.data);
    EXPECT_EQ(made.bandGeometry.data, from.bandGeometry.data);
    EXPECT_EQ(made.bandStyle.data, from.bandStyle.data);
    EXPECT_EQ(made.decorations.data, from.decorations.data);
    EXPECT_EQ(made.decorationPoints.data, from.decorationPoints.data);
    EXPECT_EQ(made.decorationTexts.data, from.decorationTexts.data);
    for (int s = 0; s <= kMaxStations; ++s) EXPECT_EQ(made.textValues(0, s), from.textValues(0, s)) << s;
    for (int g = 0; g <= kMaxGroundLines; ++g) EXPECT_EQ(made.penCountPairs(2 * g + 1), from.penCountPairs(2 * g + 1));
}

void expectNoLineData(const ProfileProject& p) {
    EXPECT_EQ(p.stationCount(), 0);
    for (int g = 1; g <= kMaxGroundLines; ++g) EXPECT_EQ(groundPointCountOf(p, g), 0) << g;
    for (float v : p.numericValues.data) ASSERT_EQ(v, 0);
    for (float v : p.groundDistance.data) ASSERT_EQ(v, 0);
    for (float v : p.groundHeight.data) ASSERT_EQ(v, 0);
    for (int row = 1; row <= kMaxTextRows; ++row)
        for (int s = 0; s <= kMaxStations; ++s) ASSERT_EQ(p.textValues(row, s), "") << row << " " << s;
}

TEST(NewProject, TheTemplatesLayoutWithoutStationsOrGroundPoints) {
    ProfileProject sample;
    std::string message;
    ASSERT_TRUE(loadInto(sample, kExamples, "SAMPLE", message)) << message;
    ASSERT_GT(sample.stationCount(), 0);
    ASSERT_GT(groundPointCountOf(sample, 1), 0);

    ProfileProject made;
    resetForStartup(made);
    made.dataDirectory = "mine/";
    made.currentFileName = "OLD";
    ASSERT_TRUE(makeProjectFromTemplate(made, kExamples + "sample.TD", message)) << message;
    expectSameLayout(made, sample);
    expectNoLineData(made);
    EXPECT_EQ(made.groundLineCount(), 3);  // the ground lines stay, empty
    // It belongs to no file yet; the data directory is the caller's.
    EXPECT_EQ(made.currentFileName, "");
    EXPECT_EQ(made.dataDirectory, "mine/");
    EXPECT_EQ(made.loadedFiles.prefix, "");

    // A template that is not there leaves the project as it was.
    made.currentFileName = "KEPT";
    EXPECT_FALSE(makeProjectFromTemplate(made, kExamples + "NOSUCH.td", message));
    EXPECT_NE(message.find("NOSUCH"), std::string::npos);
    EXPECT_EQ(made.currentFileName, "KEPT");
}

TEST(NewProject, IsSavedAndReadsBackAsTheTemplatesLayout) {
    test::ScratchDir dir("newproj");
    const std::string data = dir.root.string() + "/";
    std::string message;
    std::vector<std::string> written;
    ASSERT_TRUE(createProjectFromTemplate(data, "NEW1", kExamples + "SAMPLE.td", message, &written)) << message;
    EXPECT_EQ(written, (std::vector<std::string>{data + "NEW1.td", data + "NEW1.JG1", data + "NEW1.JG2",
                                                 data + "NEW1.JG3", data + "NEW1.JK"}));
    ProfileProject sample, back;
    ASSERT_TRUE(loadInto(sample, kExamples, "SAMPLE", message)) << message;
    ASSERT_TRUE(loadInto(back, data, "NEW1", message)) << message;
    expectSameLayout(back, sample);
    expectNoLineData(back);
    // The old layout (no version line) makes a project in today's.
    ASSERT_TRUE(createProjectFromTemplate(data, "ROAD2", kExamples + "OLDROAD", message)) << message;
    EXPECT_EQ(test::readFile(dir.root / "ROAD2.td").rfind("Tavik DATA  Ver 2.1\r\n", 0), 0u);
}

TEST(NewProject, ANameThatExistsOrCannotBeAFileNameIsRefusedAndNothingWritten) {
    test::ScratchDir dir("newproj");
    const std::string data = dir.root.string() + "/";
    test::writeFile(dir.root / "Old.td", "old main");
    test::writeFile(dir.root / "half.jk", "a stray decoration file");
    std::string message;
    struct Case {
        const char* name;
        const char8_t* says;
    };
    const Case cases[] = {
        {"OLD", u8"は既に存在します"},   // any case
        {"HALF", u8"は既に存在します"},  // any member of the set, not only .td
        {"", u8"データ名がありません"},
        {"a/b", u8"使えない文字"},
        {"a\"b", u8"使えない文字"},
        {"-x", u8"で始めたり"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", u8"長すぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(createProjectFromTemplate(data, c.name, kExamples + "SAMPLE.td", message));
        EXPECT_NE(message.find(sjis(c.says)), std::string::npos) << toUtf8(message);
    }
    EXPECT_EQ(test::readFile(dir.root / "Old.td"), "old main");
    EXPECT_EQ(test::readFile(dir.root / "half.jk"), "a stray decoration file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root), {}), 2);
}

TEST(NewProject, TemplatesAreFoundByNameHomeFirstOrByPath) {
    test::ScratchDir dir("newproj");
    const fs::path home = dir.root / "home";
    fs::create_directories(home / "templates");
    fs::create_directories(dir.root / "data");
    copySet(kExamples, "OLDROAD", home / "templates");
    // A template of the home directory named as a shipped one comes first.
    fs::copy_file(kExamples + "OLDROAD.td", home / "templates" / "Sewer.td");
    copySet(kExamples, "SAMPLE", dir.root / "data");
    const std::string homeDir = home.string() + "/", dataDir = (dir.root / "data").string() + "/";

    std::vector<ProjectTemplate> list = listTemplates(homeDir);
    std::vector<std::string> names;
    for (const ProjectTemplate& t : list) names.push_back(t.name);
    // The home's two, then the build tree's road (its sewer is shadowed).
    EXPECT_EQ(names, (std::vector<std::string>{"OLDROAD", "Sewer", "ROAD"}));

    struct Case {
        std::string given;
        std::string found;  // "" = not found
    };
    const Case cases[] = {
        {"", homeDir + "templates/Sewer.td"},  // the default, SEWER, in any case
        {"oldroad", homeDir + "templates/OLDROAD.td"},
        {"OLDROAD.TD", homeDir + "templates/OLDROAD.td"},
        {"ROAD", list[2].mainFile},
        {"SAMPLE", dataDir + "SAMPLE.td"},  // a project of the data directory
        {kExamples + "SAMPLE", kExamples + "SAMPLE.td"},  // a path
        {kExamples + "SAMPLE.td", kExamples + "SAMPLE.td"},
        {"NOSUCH", ""},
        {dataDir + "NOSUCH", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::string mainFile;
        EXPECT_EQ(findTemplate(c.given, homeDir, dataDir, mainFile), !c.found.empty());
        if (!c.found.empty()) {
            EXPECT_EQ(mainFile, c.found);
        }
    }
    EXPECT_NE(list[2].mainFile.find("/examples/templates/ROAD.td"), std::string::npos) << list[2].mainFile;
    // Without a home of its own the shipped sewer line is the default.
    std::string mainFile;
    ASSERT_TRUE(findTemplate("", "", dataDir, mainFile));
    EXPECT_NE(mainFile.find("/examples/templates/SEWER.td"), std::string::npos) << mainFile;
}

}  // namespace
}  // namespace tavik
