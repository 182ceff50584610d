// The loader and the writer against the build they were made faster from:
// for the example projects, the test sets, the fuzzing seeds and the
// maximum-capacity project, what a load says and echoes and every member a
// save writes must stay exactly as that build gave them. The expectations in
// data/project/identity/ are that build's output on these same inputs (they
// pin earlier output; see docs/testing.md): NAME.load (the load's result and
// message), NAME.echo (what it echoed), NAME.members (the members a save
// wrote, in order) and NAME<extension> for each member.
// TAVIK_RENEW_EXPECTATIONS=1 (make renew-expectations) writes them anew.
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
#include "support/expectations.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

const fs::path kExpected = fs::path(TAVIK_TEST_DATA) / "project" / "identity";

// The echo goes nowhere and is not made.
struct DiscardingConsole : HeadlessConsole {
    // Only the answer to this question differs from the base class. The transcript is still kept,
    // and through it the test can see what was sent all the same.
    bool discardsText() const override { return true; }
};

struct Outcome {
    std::string load;  // the result and the message
    std::string echo;
    std::vector<ProjectFile> saved;
};

Outcome loadAndSave(const ProjectFileContents& files, HeadlessConsole& backend) {
    ProfileProject p;
    resetForStartup(p);
    Console console(backend);
    std::string message;
    const bool ok = loadProjectContents(p, files, console, message);
    Outcome o;
    o.load = "load=" + std::to_string(ok) + "\nmessage: " + message + "\n";
    o.echo = backend.transcript;
    if (!ok) return o;
    normaliseAfterLoad(p);
    p.currentFileName = "X";
    const bool saved = projectFileSet(p, o.saved, message);
    o.load += "save=" + std::to_string(saved) + "\n";
    return o;
}

// "" when the members are those kept for `name`; otherwise which differs and
// where. Renewing, they are written as the expectation.
std::string compareMembers(const std::string& name, const std::vector<ProjectFile>& files) {
    std::string list, out;
    for (const ProjectFile& f : files) list += f.extension + "\n";
    auto check = [&](const std::string& file, const std::string& bytes) {
        if (test::renewingExpectations()) return test::renewExpected(kExpected, file, bytes, false);
        if (std::string d = test::compareWithExpected(kExpected, file, bytes, false); !d.empty())
            out += file + ": " + d;
    };
    check(name + ".members", list);
    for (const ProjectFile& f : files) check(name + f.extension, f.contents);
    return out;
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

struct Case {
    const char* name;
    ProjectFileContents (*files)();
};

const fs::path kExamples = fs::path(TAVIK_SOURCE_DIR) / "examples" / "data";
const fs::path kFixtures = fs::path(TAVIK_TEST_DATA) / "project";

const Case kCases[] = {
    {"SAMPLE", [] { return fromDisk("SAMPLE", kExamples / "SAMPLE"); }},
    {"OLDROAD", [] { return fromDisk("OLDROAD", kExamples / "OLDROAD"); }},
    {"round", [] { return fromDisk("round", kFixtures / "round"); }},
    {"older", [] { return fromDisk("older", kFixtures / "older"); }},
    {"joined", [] { return fromDisk("joined", kFixtures / "joined_placement"); }},
    {"stations_at_capacity", [] { return fromSeed("stations_at_capacity"); }},
    {"points_at_capacity", [] { return fromSeed("points_at_capacity"); }},
    {"sample_set", [] { return fromSeed("sample_set"); }},
    {"round_set", [] { return fromSeed("round_set"); }},
    {"oldroad_set", [] { return fromSeed("oldroad_set"); }},
    {"older_layout", [] { return fromSeed("older_layout"); }},
    {"max",
     [] {
         std::vector<ProjectFile> written;
         std::string message;
         ProfileProject p = makeMaxProject();
         p.currentFileName = "X";
         EXPECT_TRUE(projectFileSet(p, written, message));
         // The writer's own output is what a load and save of it give.
         EXPECT_EQ(compareMembers("max", written), "") << "the writer on the maximum project";
         return asContents("max", written);
     }},
};

TEST(DataFilesIdentity, LoadsAndSavesGiveTheBytesTheyGaveBefore) {
    for (const Case& c : kCases) {
        HeadlessConsole backend;
        const Outcome o = loadAndSave(c.files(), backend);
        const std::string name = c.name;
        for (const auto& [file, bytes] : {std::pair{name + ".load", o.load}, std::pair{name + ".echo", o.echo}}) {
            if (test::renewingExpectations()) {
                test::renewExpected(kExpected, file, bytes, false);
                continue;
            }
            const std::string d = test::compareWithExpected(kExpected, file, bytes, false);
            EXPECT_TRUE(d.empty()) << file << ": " << d;
        }
        if (!o.saved.empty()) {
            EXPECT_EQ(compareMembers(name, o.saved), "") << name;
        }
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
