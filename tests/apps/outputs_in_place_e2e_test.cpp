// Outputs the programs make again whenever they are needed (the preview
// image, the CSV tables of tavcsv export, a DXF) replace only a regular file
// at their name. A directory, a link or a pipe standing there is refused
// with one line naming it, status 1, and stays where it was with all it
// holds: never moved aside to a hidden name. Rule C11 of the set commit
// (file_set_commit.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const fs::path kBin = fs::path(TAVIK_BINARY_DIR) / "bin";
const fs::path kSource(TAVIK_SOURCE_DIR);

// Every entry below `dir`: its kind, and the bytes of a regular file.
std::map<std::string, std::string> entriesOf(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // (lexically: fs::relative would name a link by what it points to)
        const std::string name = e.path().lexically_relative(dir).string();
        if (e.is_symlink()) m[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) m[name] = "directory";
        else if (e.is_fifo()) m[name] = "pipe";
        else m[name] = readFile(e.path());
    }
    return m;
}

void copySample(const fs::path& dir) {
    for (const char* ext : {".td", ".JG1", ".JG2", ".JG3", ".JK"})
        fs::copy_file(kSource / "examples" / "data" / (std::string("SAMPLE") + ext), dir / (std::string("SAMPLE") + ext));
}

// Something other than a regular file at `path`.
enum class Kind { Directory, Link, Pipe };
void standAt(const fs::path& path, Kind kind) {
    if (kind == Kind::Directory) {
        fs::create_directory(path);
        writeFile(path / "inside.txt", "a user's file\n");
    } else if (kind == Kind::Link) {
        writeFile(path.parent_path() / "elsewhere.txt", "kept\n");
        fs::create_symlink("elsewhere.txt", path);
    } else {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
}
const char* kindName(Kind k) { return k == Kind::Directory ? "directory" : k == Kind::Link ? "link" : "pipe"; }

TEST(OutputsInPlace, ThePreviewImageReplacesOnlyARegularFile) {
    for (const char* key : {"F", "V"}) {
        for (Kind kind : {Kind::Directory, Kind::Link}) {
            SCOPED_TRACE(std::string(key) + ", a " + kindName(kind) + " at SAMPLE.png");
            Scratch scratch("outputs-png");
            copySample(scratch.root);
            standAt(scratch.root / "SAMPLE.png", kind);
            // The plot file F writes is the run's own output; only the image is refused.
            const auto before = entriesOf(scratch.root);
            std::string log;
            EXPECT_EQ(run("cd " + shellQuoted(scratch.root) + " && TAVIK=" + shellQuoted(kSource / "examples" / "home") +
                              " LC_ALL=C.UTF-8 " + shellQuoted(kBin / "tavik") + " SAMPLE " + key + " </dev/null 2>&1",
                          log),
                      1);
            EXPECT_TRUE(hasLine(log, kind == Kind::Directory ? "SAMPLE.png を置き換えられません: Is a directory"
                                                             : "SAMPLE.png を置き換えられません: 通常のファイルではありません"))
                << log.substr(log.size() > 400 ? log.size() - 400 : 0);
            auto after = entriesOf(scratch.root);
            after.erase("SAMPLE.hpl");
            EXPECT_EQ(after, before);
        }
    }
}

TEST(OutputsInPlace, TavcsvExportReplacesOnlyRegularFiles) {
    for (const char* name : {"SAMPLE.csv", "SAMPLE.JG2.csv"}) {
        for (Kind kind : {Kind::Directory, Kind::Link, Kind::Pipe}) {
            SCOPED_TRACE(std::string("a ") + kindName(kind) + " at " + name);
            Scratch scratch("outputs-csv");
            copySample(scratch.root);
            // An earlier export stands beside it: the tables go back as they were.
            std::string log;
            ASSERT_EQ(run("cd " + shellQuoted(scratch.root) + " && " + shellQuoted(kBin / "tavcsv") + " export SAMPLE 2>&1", log), 0)
                << log;
            fs::remove(scratch.root / name);
            standAt(scratch.root / name, kind);
            const auto before = entriesOf(scratch.root);
            EXPECT_EQ(run("cd " + shellQuoted(scratch.root) + " && LC_ALL=C.UTF-8 " + shellQuoted(kBin / "tavcsv") +
                              " export SAMPLE 2>&1",
                          log),
                      1);
            EXPECT_EQ(log, std::string("tavcsv: ") + name + " を置き換えられません: " +
                               (kind == Kind::Directory ? "Is a directory" : "通常のファイルではありません") + "\n");
            EXPECT_EQ(entriesOf(scratch.root), before);
        }
    }
}

// The plotting menu's own conversion (J) writes the JWC file beside the
// plot as sorvak does: a link at its name is refused and left as it is.
TEST(OutputsInPlace, ThePlotMenusJwcReplacesOnlyARegularFile) {
    Scratch scratch("outputs-jwc");
    copySample(scratch.root);
    standAt(scratch.root / "SAMPLE.jwc", Kind::Link);
    const auto before = entriesOf(scratch.root);
    std::string log;
    EXPECT_EQ(run("cd " + shellQuoted(scratch.root) + " && TAVIK=" + shellQuoted(kSource / "examples" / "home") +
                      " LC_ALL=C.UTF-8 " + shellQuoted(kBin / "tavik") + " SAMPLE J </dev/null 2>&1",
                  log),
              1);
    EXPECT_NE(log.find("SAMPLE.jwc を置き換えられません: 通常のファイルではありません"), std::string::npos)
        << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    // What stood at the JWC's name is untouched (the plot file is kept for
    // the user and the preview made, as when a conversion fails).
    const auto after = entriesOf(scratch.root);
    for (const char* name : {"SAMPLE.jwc", "elsewhere.txt", "SAMPLE.td"}) {
        ASSERT_TRUE(before.count(name) && after.count(name)) << name;
        EXPECT_EQ(after.at(name), before.at(name)) << name;
    }
}

TEST(OutputsInPlace, ADxfReplacesOnlyARegularFile) {
    Scratch scratch("outputs-dxf");
    std::string log;
    ASSERT_EQ(plotSampleInto(scratch.root, log), 0) << log;
    standAt(scratch.root / "SAMPLE.dxf", Kind::Directory);
    const auto before = entriesOf(scratch.root);
    EXPECT_EQ(run("cd " + shellQuoted(scratch.root) + " && LC_ALL=C.UTF-8 " + shellQuoted(kBin / "tavkdxf") +
                      " SAMPLE.hpl 2>&1",
                  log),
              1);
    EXPECT_NE(log.find("SAMPLE.dxf"), std::string::npos) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    EXPECT_EQ(entriesOf(scratch.root), before);
}

}  // namespace
