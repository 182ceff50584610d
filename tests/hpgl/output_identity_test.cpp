// The converters' outputs stay byte for byte what they were before the plot
// was read once for all of them: output_identity.sh makes the JWC and DXF
// files and the PDF pages (their text and their pixels) of the bundled
// projects, the generated maximum-size plots and some hostile files with the
// programs of this build, and its SHA-256 sums must be those in
// data/hpgl/identity/expected.sha256, which the same script gave with the
// programs of the build the rework started from. The large plots are made
// here from the deterministic project generator, so only their sums are
// kept; the small outputs are also compared whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

std::map<std::string, std::string> sums(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 66) out[line.substr(66)] = line.substr(0, 64);
    return out;
}

TEST(OutputIdentity, JwcDxfAndPdfPagesAreAsBefore) {
    const fs::path source(TAVIK_SOURCE_DIR);
    const fs::path expectedDir = fs::path(TAVIK_TEST_DATA) / "hpgl" / "identity";
    Scratch scratch("identity");
    std::string output;
    ASSERT_EQ(run("sh " + shellQuoted(source / "tests" / "hpgl" / "output_identity.sh") + " " +
                      shellQuoted(std::string(TAVIK_BINARY_DIR) + "/bin") + " " + shellQuoted(source) + " " +
                      shellQuoted(scratch.root) + " 2>&1",
                  output),
              0)
        << output;
    const auto now = sums(output);
    const auto before = sums(readFile(expectedDir / "expected.sha256"));
    ASSERT_GT(before.size(), 60u);
    EXPECT_EQ(now.size(), before.size()) << output;
    // The plot files come from the plot output, not from the converters: a
    // different plot means the comparison below compares other inputs.
    for (const char* plot : {"SAMPLE.hpl", "OLDROAD.hpl", "MAXPROJ.hpl", "LARGEJWC.hpl"})
        ASSERT_EQ(now.count(plot) ? now.at(plot) : "", before.at(plot)) << plot << " is not the plot it was";
    for (const auto& [name, sum] : before) {
        auto it = now.find(name);
        EXPECT_TRUE(it != now.end() && it->second == sum) << name << " differs from the earlier build's";
    }
    // The small outputs whole, for a readable difference.
    for (const char* name : {"SAMPLE.jwc", "SAMPLE.dxf", "SAMPLE.pdf.txt", "OLDROAD.jwc", "OLDROAD.dxf",
                             "OLDROAD.pdf.txt", "truncated_label.jwc", "truncated_label.dxf",
                             "truncated_label.sorvak.txt", "number_at_end.jwc", "number_at_end.dxf",
                             "number_at_end.sorvak.txt", "only_semicolon.jwc", "only_semicolon.dxf",
                             "only_semicolon.sorvak.txt"})
        EXPECT_TRUE(readFile(scratch.root / "data" / name) == readFile(expectedDir / name)) << name;
}

}  // namespace
