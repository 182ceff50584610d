// The tavcsv command, run as a program: round trips of whole file sets,
// LibreOffice and Python's csv module as clients, refusals that leave the
// files alone, and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../../bench/gen_max_project.h"
#include "apps/e2e_support.h"
#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/csv_tables.h"
#include "project/data_files.h"
#include "project/file_set_state.h"
#include "project/profile_project.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

// Drives the tavcsv binary on project files copied or generated into a scratch directory, and
// compares the files before and after. The fixture's tavcsv() runs one command there and leaves
// its standard output in out and its standard error in err, both replaced by the next call. Round
// trips compare the project's own files through projectFiles(); refusals and dry runs compare the
// whole directory through stateOf(), modification times included. Some tests also link the
// program's own load, save and lock functions, to make the expected files or to hold a project
// open.
const std::string kTavcsv = std::string(TAVIK_BINARY_DIR) + "/bin/tavcsv";
const fs::path kExamples = fs::path(TAVIK_SOURCE_DIR) / "examples" / "data";

// The modification time is kept beside the bytes because a file rewritten with the same content
// would otherwise pass as untouched.
struct FileState {
    std::string bytes;
    fs::file_time_type mtime;
    // Comparing two DirState maps with == needs this operator for the mapped values.
    bool operator==(const FileState&) const = default;
};
using DirState = std::map<std::string, FileState>;

// Every entry of the directory with its bytes and modification time.
DirState stateOf(const fs::path& dir) {
    DirState m;
    // Subdirectories are passed over. A file that appears or disappears changes the set of keys,
    // so a leftover temporary file makes two states differ.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) m[e.path().filename().string()] = {readFile(e.path()), fs::last_write_time(e.path())};
    return m;
}

// The bytes of the project's files (NAME.td, NAME.JGn, NAME.JK) only.
std::map<std::string, std::string> projectFiles(const fs::path& dir, const std::string& name) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string f = e.path().filename().string();
        // rfind with position 0 is a starts-with test. The dot after the name keeps out names that
        // merely begin alike, and a lock file such as .SAMPLE.td.lock, which starts with a dot.
        // The tables are left out by extension: SAMPLE.JG1.csv begins with "SAMPLE." too.
        if (f.rfind(name + ".", 0) == 0 && e.path().extension() != ".csv") m[f] = readFile(e.path());
    }
    return m;
}

void writeFileWhole(const fs::path& path, const std::string& bytes) {
    // Truncation matters when the new content is shorter than the old; the stream closes on
    // return, so a command started next reads the whole file.
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o << bytes;
}

void copyExample(const std::string& name, const fs::path& dir) {
    // stem() drops the last extension only: SAMPLE.td and SAMPLE.JG1 both give SAMPLE, while
    // SAMPLE.JG1.csv would give SAMPLE.JG1 and stay behind. copy_file throws if the target exists,
    // so an example is copied once into a directory.
    for (const auto& e : fs::directory_iterator(kExamples))
        if (e.path().stem() == name) fs::copy_file(e.path(), dir / e.path().filename());
}

class Tavcsv : public ::testing::Test {
protected:
    // tavcsv in `dir` under a UTF-8 locale; stdout and stderr apart.
    int tavcsv(const std::string& args) {
        // Kept in the scratch root, outside dir, so that it can never show up in a stateOf(dir)
        // comparison.
        const std::string errFile = (scratch.root / "stderr.txt").string();
        // The directory and the paths are quoted, args is not: the shell splits it, so one string
        // carries a whole command line.
        int status = run("cd " + shellQuoted(dir) + " && LC_ALL=C.UTF-8 " + shellQuoted(kTavcsv) + " " + args +
                             " 2>" + shellQuoted(errFile),
                         out);
        err = readFile(errFile);
        fs::remove(errFile);
        return status;
    }
    Scratch scratch{"tavcsv"};
    // Built from scratch.root, so scratch has to be declared first; SetUp() then creates the
    // directory.
    const fs::path dir = scratch.root / "data";
    std::string out, err;
    void SetUp() override { fs::create_directories(dir); }
};

TEST_F(Tavcsv, TheSampleComesBackByteForByteInBothEncodings) {
    copyExample("SAMPLE", dir);
    const auto before = projectFiles(dir, "SAMPLE");
    ASSERT_EQ(before.size(), 5u);
    for (const char* encoding : {"", " --encoding cp932"}) {
        ASSERT_EQ(tavcsv(std::string("export SAMPLE") + encoding), 0) << err;
        // The files written, by their full paths.
        const std::string d = dir.string() + "/";
        EXPECT_EQ(out, "wrote " + d + "SAMPLE.csv\nwrote " + d + "SAMPLE.JG1.csv\nwrote " + d +
                           "SAMPLE.JG2.csv\nwrote " + d + "SAMPLE.JG3.csv\n");
        EXPECT_EQ(err, "");
        const std::string csv = readFile(dir / "SAMPLE.csv");
        EXPECT_EQ(csv.rfind(*encoding ? tavik::sjis(u8"1 測　点,2,3,4 追加距離,") : "\xEF\xBB\xBF" "1 \xE6\xB8\xAC", 0), 0u)
            << csv.substr(0, 40);
        ASSERT_EQ(tavcsv("import SAMPLE.td SAMPLE.csv SAMPLE.JG1.csv SAMPLE.JG2.csv SAMPLE.JG3.csv"), 0) << err;
        EXPECT_EQ(out,
                  "SAMPLE.csv: station table, 26 rows (26 before): 0 added, 0 changed, 0 removed\n"
                  "SAMPLE.JG1.csv: ground line 1, 7 points (7 before): 0 added, 0 changed, 0 removed\n"
                  "SAMPLE.JG2.csv: ground line 2, 6 points (6 before): 0 added, 0 changed, 0 removed\n"
                  "SAMPLE.JG3.csv: ground line 3, 5 points (5 before): 0 added, 0 changed, 0 removed\n");
        EXPECT_EQ(projectFiles(dir, "SAMPLE"), before) << encoding;
    }
}

TEST_F(Tavcsv, TheMaximumProjectComesBackByteForByte) {
    std::string message;
    ASSERT_TRUE(tavik::writeMaxProject(dir.string() + "/", "MAXPROJ", message)) << tavik::toUtf8(message);
    const auto before = projectFiles(dir, "MAXPROJ");
    // One .td, one .JK and fourteen ground lines.
    ASSERT_EQ(before.size(), 16u);
    ASSERT_EQ(tavcsv("export MAXPROJ -o ."), 0) << err;
    std::string args = "import MAXPROJ MAXPROJ.csv";
    for (int g = 1; g <= tavik::kMaxGroundLines; ++g) args += " " + tavik::groundLineCsvName("MAXPROJ", g);
    ASSERT_EQ(tavcsv(args), 0) << err;
    EXPECT_NE(out.find("MAXPROJ.csv: station table, 332 rows (332 before): 0 added, 0 changed, 0 removed\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("MAXPROJ.JGE.csv: ground line 14, 700 points (700 before): 0 added, 0 changed, 0 removed\n"),
              std::string::npos);
    EXPECT_EQ(projectFiles(dir, "MAXPROJ"), before);
}

// The older layout: the import saves the current layout exactly as the
// program's own load and save do, and the tables read the same afterwards.
TEST_F(Tavcsv, AnOlderProjectIsSavedAsTheProgramSavesIt) {
    copyExample("OLDROAD", dir);
    const fs::path saved = scratch.root / "saved";
    fs::create_directories(saved);
    {
        tavik::ProfileProject p;
        // The expected files are made in this process by the program's own functions: load,
        // normalise, lay out the items, reassign their rows, save. The steps between load and save
        // bring the older data into the form being saved, so leaving one out could make the
        // comparison below fail for no fault of tavcsv.
        tavik::resetForStartup(p);
        p.dataDirectory = dir.string() + "/";
        p.currentFileName = "OLDROAD";
        tavik::HeadlessConsole backend;
        tavik::Console console(backend);
        std::string message;
        ASSERT_TRUE(tavik::loadProject(p, console, message)) << tavik::toUtf8(message);
        tavik::normaliseAfterLoad(p);
        tavik::computeItemLayout(p, tavik::itemCountOf(p));
        ASSERT_EQ(tavik::reassignItemRows(p), "");
        // Switched only after the load, so that the save goes to the second directory and the old
        // files in dir remain as input for tavcsv.
        p.dataDirectory = saved.string() + "/";
        ASSERT_TRUE(tavik::saveProject(p, message)) << tavik::toUtf8(message);
    }
    // Makes sure that the example really has the older layout; with a current header the test
    // would show no conversion at all.
    ASSERT_EQ(readFile(dir / "OLDROAD.td").rfind("Tavik", 0), std::string::npos);

    ASSERT_EQ(tavcsv("export OLDROAD"), 0) << err;
    // Both tables are kept from before the import, to compare with a second export made from the
    // converted project.
    const std::string table = readFile(dir / "OLDROAD.csv"), ground = readFile(dir / "OLDROAD.JG1.csv");
    ASSERT_EQ(tavcsv("import OLDROAD OLDROAD.csv OLDROAD.JG1.csv"), 0) << err;
    EXPECT_EQ(projectFiles(dir, "OLDROAD"), projectFiles(saved, "OLDROAD"));
    // projectFiles() equality alone would also hold if both sides had kept the old layout; the
    // header shows that the conversion took place.
    EXPECT_EQ(readFile(dir / "OLDROAD.td").rfind("Tavik DATA  Ver 2.1\r\n", 0), 0u);

    ASSERT_EQ(tavcsv("export OLDROAD"), 0) << err;
    EXPECT_EQ(readFile(dir / "OLDROAD.csv"), table);
    EXPECT_EQ(readFile(dir / "OLDROAD.JG1.csv"), ground);
}

// A table written by Python's csv module (UTF-8 without a byte-order mark,
// texts unquoted) with one height edited changes that value and nothing
// else.
TEST_F(Tavcsv, OneHeightEditedInPythonChangesThatValueOnly) {
    copyExample("SAMPLE", dir);
    const auto before = projectFiles(dir, "SAMPLE");
    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    const std::string script =
        "import csv\n"
        "with open('SAMPLE.csv', newline='', encoding='utf-8-sig') as f:\n"
        "    rows = list(csv.reader(f))\n"
        "assert rows[3][0] == \"'No.1\" and rows[3][4] == '12.100', rows[3]\n"
        "rows[3][4] = '12.125'\n"
        "with open('edited.csv', 'w', newline='', encoding='utf-8') as f:\n"
        "    csv.writer(f).writerows(rows)\n";
    writeFileWhole(dir / "edit.py", script);
    std::string log;
    ASSERT_EQ(run("cd " + shellQuoted(dir) + " && python3 edit.py 2>&1", log), 0) << log;
    ASSERT_EQ(readFile(dir / "edited.csv").rfind("1 \xE6\xB8\xAC", 0), 0u);  // no byte-order mark

    ASSERT_EQ(tavcsv("import SAMPLE edited.csv"), 0) << err;
    EXPECT_EQ(out, "edited.csv: station table, 26 rows (26 before): 0 added, 1 changed, 0 removed\n");
    auto after = projectFiles(dir, "SAMPLE");
    std::string td = before.at("SAMPLE.td");
    const std::string oldLine = tavik::sjis(u8"\"No.1    \" \"管1-1     \"   2   30.00   12.100 ");
    const std::string newLine = tavik::sjis(u8"\"No.1    \" \"管1-1     \"   2   30.00   12.125 ");
    ASSERT_NE(td.find(oldLine), std::string::npos);
    td.replace(td.find(oldLine), oldLine.size(), newLine);
    EXPECT_EQ(after.at("SAMPLE.td"), td);
    after.erase("SAMPLE.td");
    auto others = before;
    others.erase("SAMPLE.td");
    EXPECT_EQ(after, others);
}

// LibreOffice Calc as the spreadsheet: the exported tables turned into
// .xlsx and back into CSV, as UTF-8 and as Shift-JIS, read back into the
// project without changing a byte.
TEST_F(Tavcsv, TablesThroughLibreOfficeComeBackUnchanged) {
    ASSERT_EQ(run("command -v libreoffice >/dev/null 2>&1").status, 0) << "libreoffice is not installed (make deps)";
    copyExample("SAMPLE", dir);
    const auto before = projectFiles(dir, "SAMPLE");
    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    const std::string office = "cd " + shellQuoted(dir) + " && libreoffice -env:UserInstallation=file://" +
                               (scratch.root / "office-profile").string() + " --headless ";
    std::string log;
    // Quoted fields (the texts) stay texts; the numbers become numbers.
    ASSERT_EQ(run(office + "--infilter=CSV:44,34,76,1,,0,true,false --convert-to xlsx --outdir xlsx "
                           "SAMPLE.csv SAMPLE.JG1.csv 2>&1",
                  log),
              0)
        << log;
    ASSERT_TRUE(fs::exists(dir / "xlsx" / "SAMPLE.xlsx")) << log;
    // Back to CSV: UTF-8 (76) and Shift-JIS (64), text cells quoted, the
    // cells' values rather than their shown form.
    for (const auto& [code, sub] : {std::pair{"76", "utf8"}, std::pair{"64", "sjis"}}) {
        ASSERT_EQ(run(office + "--convert-to 'csv:Text - txt - csv (StarCalc):44,34," + code +
                          ",1,,0,true,true,false,false,false' --outdir " + sub +
                          " xlsx/SAMPLE.xlsx xlsx/SAMPLE.JG1.xlsx 2>&1",
                      log),
                  0)
            << log;
        const std::string table = readFile(dir / sub / "SAMPLE.csv");
        ASSERT_FALSE(table.empty()) << log;
        // The spreadsheet's own forms: numbers shortened, texts quoted.
        EXPECT_NE(table.find("\"'No.0\",,1,0,12.35,"), std::string::npos) << table.substr(0, 200);
        const std::string kanji = std::string(sub) == "utf8" ? "\xE6\xB8\xAC" : tavik::sjis(u8"測");
        EXPECT_EQ(table.find("\"1 " + kanji), 0u) << table.substr(0, 40);
        ASSERT_EQ(tavcsv(std::string("import SAMPLE ") + sub + "/SAMPLE.csv " + sub + "/SAMPLE.JG1.csv"), 0) << err;
        EXPECT_EQ(out, std::string(sub) + "/SAMPLE.csv: station table, 26 rows (26 before): 0 added, 0 changed, 0 removed\n" +
                           sub + "/SAMPLE.JG1.csv: ground line 1, 7 points (7 before): 0 added, 0 changed, 0 removed\n");
        EXPECT_EQ(projectFiles(dir, "SAMPLE"), before) << sub;
    }
}

// LibreOffice with its default settings (no filter options): station
// texts that look like numbers or formulas stay the texts they are, are
// never evaluated, and the set reads back unchanged.
TEST_F(Tavcsv, TextsThroughLibreOfficeWithItsDefaultsComeBackUnchanged) {
    ASSERT_EQ(run("command -v soffice >/dev/null 2>&1").status, 0) << "soffice is not installed (make deps)";
    copyExample("SAMPLE", dir);
    // Station names a spreadsheet would change: a leading zero, a trailing
    // zero, a formula, and others beginning with + - @ and an apostrophe.
    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    std::string table = readFile(dir / "SAMPLE.csv");
    const std::vector<std::pair<std::string, std::string>> names = {
        {"\"'No.0\"", "\"'001\""}, {"\"'No.1\"", "\"'0.50\""}, {"\"'No.2\"", "\"'=1+1\""},
        {"\"'No.3\"", "\"'+81\""}, {"\"'No.4\"", "\"'-2\""},   {"\"'No.5\"", "\"'@SUM\""},
        {"\"'No.6\"", "\"''q\""}};
    for (const auto& [from, to] : names) {
        ASSERT_NE(table.find(from), std::string::npos) << from;
        table.replace(table.find(from), from.size(), to);
    }
    writeFileWhole(dir / "named.csv", table);
    ASSERT_EQ(tavcsv("import SAMPLE named.csv"), 0) << err;
    const std::string td = readFile(dir / "SAMPLE.td");
    for (const char* stored : {"\"001     \"", "\"0.50    \"", "\"=1+1    \"", "\"+81     \"", "\"'q      \""})
        EXPECT_NE(td.find(stored), std::string::npos) << stored;
    const auto before = projectFiles(dir, "SAMPLE");

    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    const std::string office = "cd " + shellQuoted(dir) + " && soffice -env:UserInstallation=file://" +
                               (scratch.root / "office-defaults").string() + " --headless ";
    std::string log;
    ASSERT_EQ(run(office + "--convert-to xlsx --outdir xlsx SAMPLE.csv SAMPLE.JG1.csv 2>&1", log), 0) << log;
    ASSERT_TRUE(fs::exists(dir / "xlsx" / "SAMPLE.xlsx")) << log;
    // The sheet holds no formula: nothing was evaluated.
    ASSERT_EQ(run("python3 -c \"import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("
                  "'xl/worksheets/sheet1.xml').decode())\" " +
                      shellQuoted(dir / "xlsx" / "SAMPLE.xlsx"),
                  log),
              0)
        << log;
    ASSERT_NE(log.find("<sheetData>"), std::string::npos) << log.substr(0, 300);
    EXPECT_EQ(log.find("<f>"), std::string::npos) << log.substr(0, 300);
    EXPECT_EQ(log.find("<f "), std::string::npos);
    ASSERT_EQ(run(office + "--convert-to csv --outdir back xlsx/SAMPLE.xlsx xlsx/SAMPLE.JG1.xlsx 2>&1", log), 0) << log;
    const std::string back = readFile(dir / "back" / "SAMPLE.csv");
    ASSERT_FALSE(back.empty()) << log;
    // What the user saw in the cells: each text with its apostrophe.
    for (const char* shown : {"\n'001,", "\n'0.50,", "\n'=1+1,", "\n'+81,", "\n'-2,", "\n'@SUM,", "\n''q,"})
        EXPECT_NE(back.find(shown), std::string::npos) << shown << back.substr(0, 300);
    ASSERT_EQ(tavcsv("import SAMPLE back/SAMPLE.csv back/SAMPLE.JG1.csv"), 0) << err;
    EXPECT_EQ(out,
              "back/SAMPLE.csv: station table, 26 rows (26 before): 0 added, 0 changed, 0 removed\n"
              "back/SAMPLE.JG1.csv: ground line 1, 7 points (7 before): 0 added, 0 changed, 0 removed\n");
    EXPECT_EQ(projectFiles(dir, "SAMPLE"), before);
}

TEST_F(Tavcsv, ADryRunTellsTheChangesAndWritesNothing) {
    copyExample("SAMPLE", dir);
    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    std::string table = readFile(dir / "SAMPLE.csv");
    // One value changed, the last row dropped, two rows added at the end.
    table.replace(table.find(",12.350,"), 8, ",12.360,");
    table.resize(table.rfind("\r\n", table.size() - 3) + 2);
    table += "\"No.11\",\"\",12,300.00,10.000,0.000,0.000,0,1.50,30.00,8.000,8.000,0.300,0.030,4.0,1.50\r\n";
    table += "\"No.12\",\"\",13,330.00,10.000,0.000,0.000,0,1.50,30.00,8.000,8.000,0.300,0.030,4.0,1.50\r\n";
    writeFileWhole(dir / "edited.csv", table);
    // Ground line 1: the second height changed, the last two points dropped.
    std::string ground = readFile(dir / "SAMPLE.JG1.csv");
    ground.replace(ground.find("50.000,12.200"), 13, "50.000,12.300");
    for (int k = 0; k < 2; ++k) ground.resize(ground.rfind("\r\n", ground.size() - 3) + 2);
    writeFileWhole(dir / "edited.JG1.csv", ground);
    const DirState before = stateOf(dir);
    ASSERT_EQ(tavcsv("import --dry-run SAMPLE edited.csv edited.JG1.csv"), 0) << err;
    // Every row and item that would change is named, with its old and new
    // value as the data file holds them.
    const std::vector<std::string> expected = {
        "edited.csv: station table, 27 rows (26 before): 1 added, 2 changed, 0 removed\n",
        "\n  station 1 \"No.0\", item 5: 12.350 -> 12.360\n",
        "\n  station 26 \"INL\", item 1: INL -> No.11\n",
        "\n  station 26 \"INL\", item 5: 8.570 -> 10.000\n",
        "\n  station 27 \"No.12\": added\n",
        "\nedited.JG1.csv: ground line 1, 5 points (7 before): 0 added, 1 changed, 2 removed\n"
        "  point 2, height: 12.200 -> 12.300\n"
        "  point 6: removed\n"
        "  point 7: removed\n"
        "dry run: nothing written\n",
    };
    for (const std::string& line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // Items that keep their value are not named (station 26's distance).
    EXPECT_EQ(out.find("station 26 \"INL\", item 4"), std::string::npos) << out;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(stateOf(dir) == before);
}

// A project open for editing in tavik (its lock held, here by this
// process) is not imported into: one line says who has it, nothing is
// written. Once it is closed the import goes through.
TEST_F(Tavcsv, AProjectOpenForEditingIsNotWritten) {
    copyExample("SAMPLE", dir);
    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    {
        tavik::FileLock lock;
        tavik::LockHolder other;
        std::string error;
        ASSERT_EQ(tavik::lockProject(lock, dir.string() + "/", "SAMPLE", other, error), tavik::LockResult::Taken)
            << error;
        const tavik::LockHolder me = tavik::thisProcessAsHolder();
        const DirState locked = stateOf(dir);
        EXPECT_EQ(tavcsv("import SAMPLE SAMPLE.csv"), 1);
        EXPECT_EQ(out, "");  // refused before it read anything
        // "SAMPLE は USER (HOST, pid N) が YYYY-MM-DD HH:MM から編集中です。 ..."
        const std::string who = "tavcsv: SAMPLE " + tavik::toUtf8(tavik::sjis(u8"は ")) + me.user + " (" + me.host +
                                ", pid " + std::to_string(::getpid()) + ") " + tavik::toUtf8(tavik::sjis(u8"が ")) +
                                me.since.substr(0, 10);
        EXPECT_EQ(err.rfind(who, 0), 0u) << err;
        EXPECT_NE(err.find(tavik::toUtf8(tavik::sjis(u8" から編集中です。 閉じてから取り込んでください。")) + "\n"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(stateOf(dir) == locked);
    }
    ASSERT_EQ(tavcsv("import SAMPLE SAMPLE.csv"), 0) << err;
    EXPECT_EQ(projectFiles(dir, "SAMPLE").size(), 5u);
    EXPECT_FALSE(fs::exists(dir / ".SAMPLE.td.lock"));  // tavcsv's own lock is given up at its end
}

// Each refusal: one line on standard error naming file, line and column,
// exit status 1, and every file of the directory as it was (bytes and
// modification times; no temporary file left).
TEST_F(Tavcsv, RefusalsLeaveEveryFileAsItWas) {
    copyExample("SAMPLE", dir);
    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    const std::string table = readFile(dir / "SAMPLE.csv");
    const std::string header = table.substr(0, table.find("\r\n") + 2);
    const std::string firstRow = table.substr(header.size(), table.find("\r\n", header.size()) + 2 - header.size());
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string t = table;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    std::string tooMany = header;
    for (int s = 0; s <= 332; ++s) tooMany += firstRow;
    std::string brokenTd = readFile(dir / "SAMPLE.td");
    brokenTd.replace(brokenTd.find("   12.350 "), 10, "   12.3x0 ");
    const struct {
        const char* file;
        std::string bytes;
        std::string args;
        std::string message;
    } cases[] = {
        {"a.csv", edited(",12.350,", ",12.3x0,"), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 5: \"12.3x0\" is not a number"},
        {"a.csv", edited("\"'No.0\"", "\"No.0-12345\""), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 1: the text is 10 bytes, item 1 holds 8"},
        {"a.csv", edited("\"'No.0\"", "\"No.\xE2\x91\xA0\xF0\x9F\x98\x80\""), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 1: the character U+1F600 has no Shift-JIS form"},
        {"a.csv", edited(",1.27\r\n", ",1.27,9\r\n"), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 17: more columns than the 16 items"},
        {"a.csv", tooMany, "import SAMPLE a.csv", "tavcsv: a.csv line 334: more than 332 stations (the table holds 332)"},
        {"a.csv", edited("4 \xE8\xBF\xBD\xE5\x8A\xA0", "4 \xE7\xB4\xAF\xE5\x8A\xA0"), "import SAMPLE a.csv",
         "tavcsv: a.csv line 1, column 4: the header \"4 累加距離\" does not match item 4 (\"4 追加距離\")"},
        {"a.csv", edited("\"'No.0\"", "\"No.\n0\""), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 1: a line break inside a field cannot be stored"},
        {"a.csv", edited("\"'No.0\"", "\"No.\"\"0\""), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 1: a double quote cannot be stored in a text"},
        // Control bytes are shown escaped, and the reason is never cut off.
        {"a.csv", edited(",12.350,", std::string(",12\0.35\x1b[2J,", 12)), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 5: \"12\\x00.35\\x1B[2J\" is not a number"},
        {"a.csv", edited("\"'No.0\"", std::string("\"No\0.0\"", 7)), "import SAMPLE a.csv",
         "tavcsv: a.csv line 2, column 1: a control character (\\x00) cannot be stored in a text"},
        {"SAMPLE.JG4.csv", "\xE8\xB7\x9D\xE9\x9B\xA2,\xE5\x9C\xB0\xE7\x9B\xA4\xE9\xAB\x98\r\n1,2\r\n",
         "import SAMPLE SAMPLE.JG4.csv", "tavcsv: SAMPLE.JG4.csv: the project has no ground line 4 (it has 3)"},
        {"a.csv", table, "import SAMPLE a.csv missing.JG1.csv", "tavcsv: missing.JG1.csv: no such file"},
        {"a.csv", table, "import NOSUCH a.csv", "tavcsv: NOSUCH.td: no such project file"},
        {"SAMPLE.td", brokenTd, "import SAMPLE SAMPLE.csv",
         "tavcsv: SAMPLE.td 40行目: 数値ではない値があります"},
        {"SAMPLE.td", brokenTd, "export SAMPLE", "tavcsv: SAMPLE.td 40行目: 数値ではない値があります"},
    };
    for (const auto& c : cases) {
        const std::string keep = readFile(dir / c.file);
        writeFileWhole(dir / c.file, c.bytes);
        const DirState before = stateOf(dir);
        EXPECT_EQ(tavcsv(c.args), 1) << c.args;
        EXPECT_EQ(err, c.message + "\n");
        EXPECT_EQ(out, "");
        EXPECT_TRUE(stateOf(dir) == before) << c.message;
        if (keep.empty()) {
            fs::remove(dir / c.file);
        } else {
            writeFileWhole(dir / c.file, keep);
        }
    }
}

// The messages in a Shift-JIS locale: the same line in its encoding.
TEST_F(Tavcsv, MessagesFollowTheLocalesEncoding) {
    // Which locales are installed depends on the machine, so a missing one skips the test.
    if (run("locale -a | grep -qi '^ja_JP.sjis$'").status != 0) GTEST_SKIP() << "no ja_JP.SJIS locale";
    copyExample("SAMPLE", dir);
    ASSERT_EQ(tavcsv("export SAMPLE"), 0) << err;
    std::string t = readFile(dir / "SAMPLE.csv");
    // Five bytes go: the digit, the space and the three UTF-8 bytes of one Kanji. The rest of the
    // header cell stays, which is why the message shows "4 X加距離".
    t.replace(t.find("4 \xE8\xBF\xBD"), 5, "4 X");
    writeFileWhole(dir / "a.csv", t);
    const std::string errFile = (scratch.root / "e.txt").string();
    // Called directly because the fixture's tavcsv() fixes LC_ALL to C.UTF-8. The exit status is
    // not looked at, only the encoding of the message.
    run("cd " + shellQuoted(dir) + " && LC_ALL=ja_JP.SJIS " + shellQuoted(kTavcsv) + " import SAMPLE a.csv 2>" +
        shellQuoted(errFile));
    EXPECT_EQ(readFile(errFile), tavik::sjis(u8"tavcsv: a.csv line 1, column 4: the header \"4 X加距離\" does not "
                                             u8"match item 4 (\"4 追加距離\")\n"));
}

// Names matched ignoring the case of their ASCII letters only: beside a
// project ア (83 41) the name ヂ (83 61) is not found, so neither export nor
// import reaches ア; names whose second byte is 0x5C (表, ソ, 能) work.
TEST_F(Tavcsv, AJapaneseNameNeverReachesAnotherProject) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"ア", "ヂ"}, {"ヂ", "ア"}, {"泥", "電"}, {"鼎", "田"}, {"０", "Ｐ"}, {"Ｐ", "０"}};
    for (const auto& [there, asked] : pairs) {
        SCOPED_TRACE(there + " there, " + asked + " asked");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        copyExample("SAMPLE", dir);
        for (const auto& e : fs::directory_iterator(dir))
            fs::rename(e.path(), dir / (there + e.path().extension().string()));
        ASSERT_EQ(tavcsv("export " + there), 0) << err;
        const DirState before = stateOf(dir);
        EXPECT_EQ(tavcsv("export " + asked), 1);
        EXPECT_EQ(err, "tavcsv: " + asked + ".td: no such project file\n");
        EXPECT_EQ(tavcsv("import " + asked + " " + there + ".csv " + there + ".JG1.csv"), 1);
        EXPECT_EQ(err, "tavcsv: " + asked + ".td: no such project file\n");
        EXPECT_EQ(stateOf(dir), before);
    }
    for (const std::string name : {"表", "ソ能", "表ソ能"}) {
        SCOPED_TRACE(name);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        copyExample("SAMPLE", dir);
        for (const auto& e : fs::directory_iterator(dir))
            fs::rename(e.path(), dir / (name + e.path().extension().string()));
        const auto files = projectFiles(dir, name);
        ASSERT_EQ(tavcsv("export " + name + ".TD"), 0) << err;
        ASSERT_TRUE(fs::exists(dir / (name + ".csv")));
        ASSERT_EQ(tavcsv("import " + name + " " + name + ".csv " + name + ".JG1.csv"), 0) << err;
        EXPECT_EQ(projectFiles(dir, name), files);
    }
}

// The same names given to tavik in batch: beside ア, "tavik ヂ F" finds no
// project and plots nothing, while "tavik ア F" plots ア.
TEST_F(Tavcsv, TavikPlotsOnlyTheProjectOfThatJapaneseName) {
    copyExample("SAMPLE", dir);
    for (const auto& e : fs::directory_iterator(dir)) fs::rename(e.path(), dir / ("ア" + e.path().extension().string()));
    const std::string tavik = shellQuoted(std::string(TAVIK_BINARY_DIR) + "/bin/tavik");
    const std::string batch = "cd " + shellQuoted(dir) + " && TAVIK=" +
                              shellQuoted(fs::path(TAVIK_SOURCE_DIR) / "examples" / "home") + " LC_ALL=C.UTF-8 " + tavik;
    const DirState before = stateOf(dir);
    std::string log;
    run(batch + " ヂ F </dev/null 2>&1", log);
    EXPECT_NE(log.find("ヂ が見つかりません。"), std::string::npos) << log.substr(0, 300);
    EXPECT_EQ(stateOf(dir), before);
    EXPECT_EQ(run(batch + " ア F </dev/null 2>&1", log), 0) << log.substr(0, 300);
    EXPECT_TRUE(fs::exists(dir / "ア.hpl"));
    EXPECT_FALSE(fs::exists(dir / "ヂ.hpl"));
}

// A journal of a stopped save damaged from outside (here: cut after its
// first member) is not carried out: tavcsv stops with one line naming it and
// what to do, status 1, and touches nothing.
TEST_F(Tavcsv, ADamagedJournalStopsItWithOneLineAndTouchesNothing) {
    copyExample("SAMPLE", dir);
    writeFileWhole(dir / ".SAMPLE.td.tmp12", "new td\r\n");
    writeFileWhole(dir / ".SAMPLE.td.journal", "tavik file set: commit\nB\t.SAMPLE.td.tmp12\tSAMPLE.td\t-\n");
    writeFileWhole(scratch.root / "SAMPLE.JG1.csv", "0,1\n");  // beside the folder
    const DirState before = stateOf(dir);
    for (const char* command : {"export SAMPLE", "import SAMPLE ../SAMPLE.JG1.csv"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(tavcsv(command), 1);
        EXPECT_EQ(err, "tavcsv: SAMPLE.td: 途中で止まった保存を仕上げられません (.SAMPLE.td.journal: 保存の記録が壊れています。"
                       "何も変えていません。同じフォルダの .SAMPLE.*.tmp* (保存途中の新しいファイルと古いファイル) で組を確かめ、"
                       "この記録を別の場所へ移してから開き直してください)\n");
        EXPECT_EQ(stateOf(dir), before);
    }
}

TEST_F(Tavcsv, BadArgumentsGiveTheUsageAndStatusTwo) {
    copyExample("SAMPLE", dir);
    const std::pair<const char*, const char*> cases[] = {
        {"", "tavcsv: no command given (export or import)"},
        {"convert SAMPLE", "tavcsv: unknown command convert"},
        {"export", "tavcsv: export takes one project: none given"},
        {"export SAMPLE SAMPLE.csv", "tavcsv: more than one project: SAMPLE.csv"},
        {"import SAMPLE", "tavcsv: import takes a project and at least one CSV file"},
        {"export SAMPLE --encoding latin1", "tavcsv: unknown encoding latin1"},
        {"export SAMPLE --encoding auto", "tavcsv: export writes utf-8 or cp932, not auto"},
        {"export SAMPLE --encoding", "tavcsv: missing encoding after --encoding"},
        {"import SAMPLE a.csv --separator colon", "tavcsv: unknown separator colon"},
        {"export SAMPLE --dry-run", "tavcsv: --separator and --dry-run are for import only"},
        {"import SAMPLE a.csv -o out", "tavcsv: -o is for export only"},
        {"import SAMPLE a.csv b.csv",
         "tavcsv: more than one station table (a ground line file is named NAME.JGn.csv): b.csv"},
        {"import SAMPLE x/A.JG1.csv y/B.jg1.csv", "tavcsv: two files for one ground line: y/B.jg1.csv"},
        {"export SAMPLE --bogus", "tavcsv: unknown option --bogus"},
        {"export data/", "tavcsv: not a file name: data/"},
    };
    const DirState before = stateOf(dir);
    for (const auto& [args, line] : cases) {
        EXPECT_EQ(tavcsv(args), 2) << args;
        // The first line alone is compared, as the usage follows it on standard error.
        EXPECT_EQ(err.substr(0, err.find('\n')), line) << args;
        EXPECT_NE(err.find("\nusage: tavcsv export NAME[.td]"), std::string::npos) << args;
        EXPECT_EQ(out, "");
    }
    // One comparison after the loop covers all the cases, since none of them may write.
    EXPECT_TRUE(stateOf(dir) == before);

    // Help that was asked for is no error: the usage goes to standard output, with status 0.
    EXPECT_EQ(tavcsv("--help"), 0);
    EXPECT_EQ(out.rfind("usage: tavcsv export NAME[.td] [-o DIR] [--encoding utf-8|cp932]\n", 0), 0u);
    // The same header bytes as the ground line file in RefusalsLeaveEveryFileAsItWas.
    EXPECT_NE(out.find("header \xE8\xB7\x9D\xE9\x9B\xA2,\xE5\x9C\xB0\xE7\x9B\xA4\xE9\xAB\x98"), std::string::npos);
    EXPECT_EQ(err, "");
}

}  // namespace
