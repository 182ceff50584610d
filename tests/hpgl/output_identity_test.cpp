// The outputs of the plot output and the converters stay what they were:
// output_identity.sh makes them with the programs of this build (the bundled
// projects, the generated maximum-size plots, some hostile files), and each
// is compared with its expectation in data/hpgl/identity/expected/, which the
// same script gave with an earlier build (see docs/testing.md: these pin
// earlier output, they are not worked out by hand).
//
// What depends only on our code must be the same bytes: the plots, the JWC
// and DXF files, what the converters print. A PDF carries its date and its
// pixels come from the installed cairo, poppler and fonts: its words must be
// the same with their boxes within kBoxTolerance points, and its render the
// same within the render tolerance (a channel within 48 of 255 of a pixel at
// most one pixel away, at most 0.2 % of the pixels beyond it).
//
// TAVIK_RENEW_EXPECTATIONS=1 (make renew-expectations) writes this build's
// outputs as the expectations instead.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/e2e_support.h"
#include "support/expectations.h"
#include "support/render_compare.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;
using namespace tavik::test;

constexpr double kBoxTolerance = 1.0;

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A word list without its boxes: the words alone, one a line.
std::string wordsOnly(const std::string& list) {
    std::istringstream in(list);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::size_t at = 0;
        for (int k = 0; k < 4 && line != "page"; ++k) at = line.find(' ', at) + 1;
        out += line.substr(line == "page" ? 0 : at) + "\n";
    }
    return out;
}

// "" when the words are the same and each box within the tolerance.
std::string compareWords(const std::string& expected, const std::string& actual) {
    if (std::string d = firstDifference(wordsOnly(expected), wordsOnly(actual)); !d.empty())
        return "the words differ (boxes left out): " + d;
    std::istringstream a(expected), b(actual);
    int lineNo = 0;
    for (std::string was, now; std::getline(a, was) && std::getline(b, now);) {
        ++lineNo;
        if (was == "page") continue;
        double p[4], q[4];
        std::sscanf(was.c_str(), "%lf %lf %lf %lf", &p[0], &p[1], &p[2], &p[3]);
        std::sscanf(now.c_str(), "%lf %lf %lf %lf", &q[0], &q[1], &q[2], &q[3]);
        for (int k = 0; k < 4; ++k)
            if (std::fabs(p[k] - q[k]) > kBoxTolerance)
                return "line " + std::to_string(lineNo) + ": the box moved by more than " +
                       std::to_string(kBoxTolerance) + " pt\n  - expected: " + shownLine(was) +
                       "\n  + now:      " + shownLine(now) + "\n";
    }
    return "";
}

TEST(OutputIdentity, PlotsJwcDxfAndPdfPagesAreAsBefore) {
    const fs::path source(TAVIK_SOURCE_DIR);
    const fs::path expectedDir = fs::path(TAVIK_TEST_DATA) / "hpgl" / "identity" / "expected";
    Scratch scratch("identity");
    std::string output;
    ASSERT_EQ(run("sh " + shellQuoted(source / "tests" / "hpgl" / "output_identity.sh") + " " +
                      shellQuoted(std::string(TAVIK_BINARY_DIR) + "/bin") + " " + shellQuoted(source) + " " +
                      shellQuoted(scratch.root) + " 2>&1",
                  output),
              0)
        << output;
    const fs::path out = scratch.root / "out";
    std::set<std::string> made, kept;
    for (const auto& e : fs::directory_iterator(out)) made.insert(e.path().filename().string());
    ASSERT_GT(made.size(), 60u) << output;
    const bool renew = renewingExpectations();
    if (renew) fs::remove_all(expectedDir);
    for (const auto& e : fs::exists(expectedDir) ? fs::directory_iterator(expectedDir) : fs::directory_iterator()) {
        std::string name = e.path().filename().string();
        kept.insert(endsWith(name, ".blocks") ? name.substr(0, name.size() - 7) : name);
    }
    // The plots come from the plot output, not from the converters: another
    // plot means the comparisons below compare other inputs.
    for (const char* plot : {"SAMPLE.hpl", "OLDROAD.hpl", "MAXPROJ.hpl", "LARGEJWC.hpl"}) {
        if (renew) break;
        ASSERT_EQ(compareWithExpected(expectedDir, plot, readFile(out / plot), false), "")
            << plot << " is not the plot it was";
    }
    for (const std::string& name : made) {
        const std::string bytes = readFile(out / name);
        const bool binary = endsWith(name, ".jwc") || endsWith(name, ".png");
        if (renew) {
            if (endsWith(name, ".png") || endsWith(name, ".words")) {
                fs::create_directories(expectedDir);
                writeFile(expectedDir / name, bytes);
            } else {
                renewExpected(expectedDir, name, bytes, binary);
            }
            continue;
        }
        if (!kept.count(name)) {
            ADD_FAILURE() << name << " is made now but has no expectation";
            continue;
        }
        std::string difference;
        if (endsWith(name, ".png")) difference = compareRenderFiles((expectedDir / name).string(), (out / name).string());
        else if (endsWith(name, ".words")) difference = compareWords(readFile(expectedDir / name), bytes);
        else difference = compareWithExpected(expectedDir, name, bytes, binary);
        EXPECT_TRUE(difference.empty()) << name << " differs from the earlier build's:\n" << difference;
    }
    if (renew) {
        std::printf("renewed the expectations of %zu outputs in %s\n", made.size(), expectedDir.string().c_str());
        return;
    }
    for (const std::string& name : kept)
        EXPECT_TRUE(made.count(name)) << name << " was made by the earlier build but is not made now";
}

}  // namespace
