// The loader and the writer against the build they were made faster from:
// for the example projects, the test sets, the fuzzing seeds and the
// maximum-capacity project, what a load says and echoes and every member a
// save writes, as sizes and FNV-1a sums, must stay exactly as that build
// gave them. (The sums were made with that build from these same inputs.)
// A console that throws its text away gets no echo and the same project.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../../bench/gen_max_project.h"
#include "console/console.h"
#include "platform/headless_console.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// The 64-bit FNV-1a sum: each byte is mixed in by exclusive or and then multiplied by the FNV
// prime, wrapping at 64 bits. The loop variable is unsigned so that bytes from 0x80 up are not
// sign-extended. Empty input gives the start value, cbf29ce484222325 in hexadecimal; as the msg=
// of an expected report it therefore stands for an empty message.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Gives the size in decimal and the sum as 16 hexadecimal digits with leading zeros, separated by
// a slash. The longest result is 20 + 1 + 16 characters and the closing zero, 38 in all, so the
// buffer is not cut short.
std::string sizeAndSum(std::string_view bytes) {
    char line[48];
    std::snprintf(line, sizeof line, "%zu/%016llx", bytes.size(), static_cast<unsigned long long>(fnv1a(bytes)));
    return line;
}

// One line for each file in the order the writer gave them, so a change of order fails the
// comparison as well. The slash becomes a blank, which gives lines such as "  .JG2 44
// 848fb600100ed94b".
std::string membersOf(const std::vector<ProjectFile>& files) {
    std::string out;
    for (const ProjectFile& f : files) {
        std::string s = sizeAndSum(f.contents);
        out += "  " + f.extension + " " + s.replace(s.find('/'), 1, " ") + "\n";
    }
    return out;
}

// The echo goes nowhere and is not made.
struct DiscardingConsole : HeadlessConsole {
    // Only the answer to this question differs from the base class. The transcript is still kept,
    // and through it the test can see what was sent all the same.
    bool discardsText() const override { return true; }
};

// After a refused load the report is its first line alone and saved is empty.
struct Outcome {
    std::string report;                // load, message, echo, then the saved members
    std::vector<ProjectFile> saved;
};

// Loads into a fresh project, brings it into its normal form and saves it, noting each step in the
// report. The backend belongs to the caller, who can look at its transcript afterwards.
Outcome loadAndSave(const ProjectFileContents& files, HeadlessConsole& backend) {
    ProfileProject p;
    resetForStartup(p);
    Console console(backend);
    std::string message;
    const bool ok = loadProjectContents(p, files, console, message);
    Outcome o;
    // Of the message only the sum is reported, the part after the slash; the echo is given with
    // its size and its sum.
    o.report = "load=" + std::to_string(ok) + " msg=" + sizeAndSum(message).substr(sizeAndSum(message).find('/') + 1) +
               " echo=" + sizeAndSum(backend.transcript) + "\n";
    // Nothing is saved from a project whose load failed. The expected text of "joined" is such a
    // single line.
    if (!ok) return o;
    normaliseAfterLoad(p);
    // The same name is set for the maximum project before its first write. Both writes are held
    // against the same sums, so they must start from the same name.
    p.currentFileName = "X";
    const bool saved = projectFileSet(p, o.saved, message);
    o.report += "  save=" + std::to_string(saved) + "\n" + membersOf(o.saved);
    return o;
}

// The prefix is the path of a project without its extension. Ground lines and the decoration file
// that are not on disk stay unset, which is different from being there and empty.
ProjectFileContents fromDisk(const std::string& name, const fs::path& prefix) {
    ProjectFileContents files;
    files.name = name;
    auto read = [&](const std::string& extension, std::string& out) {
        fs::path path = prefix;
        // The extension is joined on without a separator, so "SAMPLE" becomes "SAMPLE.td"; the
        // operator /= would look for a file inside a directory of that name.
        path += extension;
        if (!fs::exists(path)) return false;
        out = test::readBytes(path);
        return true;
    };
    read(".td", files.mainFile);
    // One buffer serves all the optional files. It is copied only when the read succeeded, so the
    // contents of an earlier file cannot slip into a missing one.
    std::string bytes;
    for (int g = 1; g <= kMaxGroundLines; ++g)
        if (read(groundLineExtension(g), bytes)) files.groundLines[static_cast<std::size_t>(g)] = bytes;
    if (read(".JK", bytes)) files.decorationFile = bytes;
    return files;
}

// A fuzzing seed: the members separated by NUL bytes (main file, decoration
// file, ground lines 1, 2, ...).
ProjectFileContents fromSeed(const std::string& name) {
    const std::string in =
        test::readBytes(fs::path(TAVIK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "project_files" / name);
    std::vector<std::string> parts;
    // Splits at each NUL byte and keeps empty parts, so n separators give n + 1 parts. An empty
    // file still gives one, which is why parts[0] can be used below without a check.
    for (std::size_t at = 0;;) {
        std::size_t nul = in.find('\0', at);
        parts.push_back(in.substr(at, nul == std::string::npos ? std::string::npos : nul - at));
        if (nul == std::string::npos) break;
        at = nul + 1;
    }
    ProjectFileContents files;
    files.name = name;
    files.mainFile = parts[0];
    if (parts.size() > 1) files.decorationFile = parts[1];
    // Ground line g is part g + 1, behind the main file and the decoration file, so the highest g
    // must stay below the number of parts less one. Parts beyond the last possible ground line are
    // left out.
    for (std::size_t g = 1; g <= static_cast<std::size_t>(kMaxGroundLines) && g + 1 < parts.size(); ++g)
        files.groundLines[g] = parts[g + 1];
    return files;
}

// Turns the writer's output into the loader's input, so a project can be saved and loaded without
// touching the disk.
ProjectFileContents asContents(const std::string& name, const std::vector<ProjectFile>& written) {
    ProjectFileContents files;
    files.name = name;
    for (const ProjectFile& f : written) {
        if (f.extension == ".td") files.mainFile = f.contents;
        else if (f.extension == ".JK") files.decorationFile = f.contents;
        // The number is found by comparing with the extension of each ground line. The main file
        // and the decoration file match none of them.
        for (int g = 1; g <= kMaxGroundLines; ++g)
            if (f.extension == groundLineExtension(g)) files.groundLines[static_cast<std::size_t>(g)] = f.contents;
    }
    return files;
}

// What the writer gives for the generated maximum project, and a load and
// save of that.
const std::string kMaxMembers =
    "  .td 165270 ff35ab938a416f9a\n"
    "  .JG1 15400 84aa2916e81d7275\n"
    "  .JG2 15400 8da131ac643ce994\n"
    "  .JG3 15400 50182111594038b7\n"
    "  .JG4 15400 fcae86fe25f86b52\n"
    "  .JG5 15400 ac44e9ece88acdac\n"
    "  .JG6 15400 ccc59218452d2246\n"
    "  .JG7 15400 cda0aeee0acdd086\n"
    "  .JG8 15400 7e786147338ada8c\n"
    "  .JG9 15400 927f8fabfee6b6c2\n"
    "  .JGA 15400 ed905d0683f84c4e\n"
    "  .JGB 15400 cdaca9fddca19d65\n"
    "  .JGC 15400 bf86c53c8551f550\n"
    "  .JGD 15400 f334896cc73e8c36\n"
    "  .JGE 15400 44761957752abf70\n"
    "  .JK 45494 bc002e30f6ca6480\n";

// The input comes from a function and not from a stored value, so files are read and the maximum
// project is built inside a running test, not during static initialisation. The expected text is a
// std::string because one case joins kMaxMembers to it.
struct Case {
    const char* name;
    ProjectFileContents (*files)();
    std::string expected;
};

const fs::path kExamples = fs::path(TAVIK_SOURCE_DIR) / "examples" / "data";
const fs::path kFixtures = fs::path(TAVIK_TEST_DATA) / "project";

// The table must stay below kMaxMembers, which its last entry copies during initialisation.
// Related cases check each other: SAMPLE and sample_set save identical files, and their echoes
// differ by 4 bytes, 2711 against 2715, because the echo includes the name and that is 4
// characters longer.
const Case kCases[] = {
    {"SAMPLE", [] { return fromDisk("SAMPLE", kExamples / "SAMPLE"); },
     "load=1 msg=cbf29ce484222325 echo=2711/8b75a2a900bb403a\n"
     "  save=1\n"
     "  .td 4560 9024e67059ac4a57\n"
     "  .JG1 154 82228c8e634d1f8d\n"
     "  .JG2 132 7709b0c47dc9d3af\n"
     "  .JG3 110 ee18013ac1332d27\n"
     "  .JK 810 149e3d055aeecb95\n"},
    {"OLDROAD", [] { return fromDisk("OLDROAD", kExamples / "OLDROAD"); },
     "load=1 msg=cbf29ce484222325 echo=296/fd08ba46937cae33\n"
     "  save=1\n"
     "  .td 1063 8e066fee255ca088\n"
     "  .JG1 110 d6a1591a36359bd9\n"},
    {"round", [] { return fromDisk("round", kFixtures / "round"); },
     "load=1 msg=cbf29ce484222325 echo=138/93a4c9aa74c8401c\n"
     "  save=1\n"
     "  .td 865 b5559b78b0f7f578\n"
     "  .JG1 66 fc2052c201abbfcc\n"
     "  .JG2 44 848fb600100ed94b\n"
     "  .JK 141 45570df2071fefb8\n"},
    {"older", [] { return fromDisk("older", kFixtures / "older"); },
     "load=1 msg=cbf29ce484222325 echo=86/7ed8a8d6cbf24de0\n"
     "  save=1\n"
     "  .td 785 2c5c224d651b544b\n"},
    {"joined", [] { return fromDisk("joined", kFixtures / "joined_placement"); },
     "load=0 msg=a60dabc748dd89f5 echo=139/26b1e35919f5eb2d\n"},
    {"stations_at_capacity", [] { return fromSeed("stations_at_capacity"); },
     "load=1 msg=cbf29ce484222325 echo=14629/573042e3060b3783\n"
     "  save=1\n"
     "  .td 18960 1dc416743b873478\n"
     "  .JG1 44 848fb600100ed94b\n"
     "  .JG2 44 848fb600100ed94b\n"
     "  .JK 141 45570df2071fefb8\n"},
    {"points_at_capacity", [] { return fromSeed("points_at_capacity"); },
     "load=1 msg=cbf29ce484222325 echo=151/430e97f3b41ab15e\n"
     "  save=1\n"
     "  .td 865 5b3a2739d447714a\n"
     "  .JG1 15400 67f4ad76ce63bee1\n"
     "  .JG2 44 848fb600100ed94b\n"
     "  .JK 141 45570df2071fefb8\n"},
    {"sample_set", [] { return fromSeed("sample_set"); },
     "load=1 msg=cbf29ce484222325 echo=2715/5fecd4bcfe39aa2f\n"
     "  save=1\n"
     "  .td 4560 9024e67059ac4a57\n"
     "  .JG1 154 82228c8e634d1f8d\n"
     "  .JG2 132 7709b0c47dc9d3af\n"
     "  .JG3 110 ee18013ac1332d27\n"
     "  .JK 810 149e3d055aeecb95\n"},
    {"round_set", [] { return fromSeed("round_set"); },
     "load=1 msg=cbf29ce484222325 echo=142/efcaa35e5a505541\n"
     "  save=1\n"
     "  .td 865 b5559b78b0f7f578\n"
     "  .JG1 66 fc2052c201abbfcc\n"
     "  .JG2 44 848fb600100ed94b\n"
     "  .JK 141 45570df2071fefb8\n"},
    {"oldroad_set", [] { return fromSeed("oldroad_set"); },
     "load=1 msg=cbf29ce484222325 echo=300/eefc191d5b270f36\n"
     "  save=1\n"
     "  .td 1063 8e066fee255ca088\n"
     "  .JG1 110 d6a1591a36359bd9\n"},
    {"older_layout", [] { return fromSeed("older_layout"); },
     "load=1 msg=cbf29ce484222325 echo=93/c4a6f4f5146d9973\n"
     "  save=1\n"
     "  .td 785 2c5c224d651b544b\n"},
    {"max",
     [] {
         std::vector<ProjectFile> written;
         std::string message;
         ProfileProject p = makeMaxProject();
         p.currentFileName = "X";
         EXPECT_TRUE(projectFileSet(p, written, message));
         // Checks the writer by itself first. The report compared afterwards then covers a load of
         // these files and a second save, which must give the same bytes.
         EXPECT_EQ(membersOf(written), kMaxMembers) << "the writer on the maximum project";
         return asContents("max", written);
     },
     "load=1 msg=cbf29ce484222325 echo=141768/7f1aa4cfbdb38d50\n"
     "  save=1\n" +
         kMaxMembers},
};

TEST(DataFilesIdentity, LoadsAndSavesGiveTheBytesTheyGaveBefore) {
    for (const Case& c : kCases) {
        // A new backend for each case, as the transcript would otherwise run on from one case into
        // the next.
        HeadlessConsole backend;
        EXPECT_EQ(loadAndSave(c.files(), backend).report, c.expected) << c.name;
    }
}

TEST(DataFilesIdentity, AConsoleThatDiscardsTextGetsNoEchoAndTheSameProject) {
    for (const Case& c : kCases) {
        // The input is made once and loaded twice, so the console is all that differs between the
        // two runs.
        const ProjectFileContents files = c.files();
        HeadlessConsole shown;
        const Outcome echoed = loadAndSave(files, shown);
        DiscardingConsole discarding;
        const Outcome silent = loadAndSave(files, discarding);
        // Only the name line, none of the station lines.
        EXPECT_EQ(discarding.transcript, std::string(files.name) + "\n") << c.name;
        EXPECT_GT(shown.transcript.size(), discarding.transcript.size()) << c.name;
        // For the case whose load is refused both sets are empty and the loop below does nothing.
        // The reports are not compared, because they contain the size and sum of the echo, which
        // must differ.
        ASSERT_EQ(silent.saved.size(), echoed.saved.size()) << c.name;
        for (std::size_t k = 0; k < echoed.saved.size(); ++k) {
            EXPECT_EQ(silent.saved[k].extension, echoed.saved[k].extension) << c.name;
            // Compared inside EXPECT_TRUE so that a mismatch names the case and the file without
            // printing the contents, which reach 165270 bytes.
            EXPECT_TRUE(silent.saved[k].contents == echoed.saved[k].contents) << c.name << echoed.saved[k].extension;
        }
    }
}

}  // namespace
}  // namespace tavik
