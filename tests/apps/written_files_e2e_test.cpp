// What a batch run says it wrote: every file by its full path at the end,
// the same lines alone with --quiet, a run that wrote nothing saying so, and
// a project in a folder the user cannot write to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const std::string kBin = std::string(TAVIK_BINARY_DIR) + "/bin";
const fs::path kSource(TAVIK_SOURCE_DIR);

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

class WrittenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(data);
        for (const auto& e : fs::directory_iterator(kSource / "examples" / "data"))
            if (e.path().stem() == "SAMPLE") fs::copy_file(e.path(), data / e.path().filename());
    }
    // `tavik ARGS` in the data folder with the example home, BUILD/bin first
    // on PATH; `prefix` goes before the command (another user).
    int tavik(const std::string& args, const std::string& prefix = "") {
        return run("cd " + shellQuoted(data) + " && " + prefix + " env LC_ALL=C.UTF-8 HOME=" + shellQuoted(scratch.root) +
                       " XDG_CACHE_HOME=" + shellQuoted(cache) + " TAVIK=" + shellQuoted(kSource / "examples" / "home") +
                       " PATH=" + shellQuoted(kBin + ":" + std::getenv("PATH")) + " " + kBin + "/tavik " + args +
                       " </dev/null 2>&1",
                   output);
    }
    Scratch scratch{"written"};
    const fs::path data = scratch.root / "data";
    const fs::path cache = scratch.root / "cache";
    std::string output;
};

TEST_F(WrittenFiles, ABatchRunNamesEveryFileItWroteAndQuietPrintsOnlyThose) {
    const std::string d = data.string() + "/";
    struct Case {
        const char* key;
        std::vector<std::string> lines;  // the last lines, and all of them with --quiet
    };
    const std::vector<Case> cases = {
        {"F", {"HP-GL: " + d + "SAMPLE.hpl", "プレビュー: " + d + "SAMPLE.png"}},
        {"J", {"JWC: " + d + "SAMPLE.jwc", "プレビュー: " + d + "SAMPLE.png"}},
        {"D", {"DXF: " + d + "SAMPLE.dxf", "プレビュー: " + d + "SAMPLE.png"}},
        {"V", {"プレビュー: " + d + "SAMPLE.png"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(tavik(std::string("SAMPLE ") + c.key), 0) << c.key << output;
        std::vector<std::string> all = linesOf(output);
        // The old screen's echo stays for the scripts that read it.
        EXPECT_GT(all.size(), 100u) << c.key;
        ASSERT_GE(all.size(), c.lines.size());
        EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(c.lines.size()), all.end()), c.lines)
            << c.key << output.substr(output.size() > 400 ? output.size() - 400 : 0);

        ASSERT_EQ(tavik(std::string("--quiet SAMPLE ") + c.key), 0) << c.key << output;
        EXPECT_EQ(linesOf(output), c.lines) << c.key << output;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(fs::exists(line.substr(line.find(": ") + 2))) << line;
    }
    EXPECT_FALSE(fs::exists(data / "SAMPLE.hpl.tmp"));

    // A warning stays with --quiet: without tavkdxf the plot file is kept.
    fs::create_directory(scratch.root / "bin");
    ASSERT_EQ(run("cd " + shellQuoted(data) + " && env LC_ALL=C.UTF-8 TAVIK=" +
                      shellQuoted(kSource / "examples" / "home") + " PATH=" + shellQuoted(scratch.root / "bin") + " " +
                      kBin + "/tavik SAMPLE D --quiet </dev/null 2>&1",
                  output),
              1);
    EXPECT_EQ(linesOf(output), (std::vector<std::string>{"tavkdxf が見つかりません。 SAMPLE.hpl は残します。",
                                                         "HP-GL: " + d + "SAMPLE.hpl", "プレビュー: " + d + "SAMPLE.png"}))
        << output;
}

TEST_F(WrittenFiles, ARunThatWroteNothingSaysSo) {
    // The example home names /dev/ttyUSB0, which no test machine has.
    ASSERT_FALSE(fs::exists("/dev/ttyUSB0"));
    EXPECT_EQ(tavik("--quiet SAMPLE Y"), 1);
    std::vector<std::string> lines = linesOf(output);
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_NE(lines[0].find("/dev/ttyUSB0"), std::string::npos) << output;
    EXPECT_EQ(lines[1], "ファイルは書き出していません。") << output;
}

// A colleague's share or a CD: the folder cannot be written to by this user.
// Root writes everywhere, so as root the runs are made as nobody.
TEST_F(WrittenFiles, AReadOnlyFolderIsPreviewedFromTheCacheAndFileRunsSayWhy) {
    std::string prefix;
    if (::geteuid() == 0) {
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        fs::permissions(scratch.root, fs::perms::all);  // the others may enter (sticky-free scratch)
        fs::create_directory(cache);
        fs::permissions(cache, fs::perms::all);
    }
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string d = data.string() + "/";

    ASSERT_EQ(tavik("--quiet SAMPLE V", prefix), 0) << output;
    const std::string png = (cache / "tavik" / "SAMPLE.png").string();
    EXPECT_EQ(linesOf(output), (std::vector<std::string>{"フォルダ " + d + " は読み取り専用のため、プレビューは " +
                                                             (cache / "tavik").string() + "/ に置きます。",
                                                         "プレビュー: " + png}))
        << output;
    EXPECT_TRUE(fs::exists(png));

    struct Case {
        const char* key;
        const char* file;  // the file the key makes
    };
    for (Case c : {Case{"F", "SAMPLE.hpl"}, Case{"D", "SAMPLE.dxf"}, Case{"J", "SAMPLE.jwc"}, Case{"H", "SAMPLE.hpl"}}) {
        EXPECT_EQ(tavik(std::string("--quiet SAMPLE ") + c.key, prefix), 1) << c.key;
        EXPECT_EQ(linesOf(output), (std::vector<std::string>{d + c.file + " を作成できません: フォルダ " + d +
                                                                 " は読み取り専用です。",
                                                             "ファイルは書き出していません。"}))
            << c.key << output;
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(data)) ++entries;
    EXPECT_EQ(entries, 5u);  // the project's own files only
}

}  // namespace
