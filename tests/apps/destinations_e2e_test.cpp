// The plotting menu's D and H destinations end to end: `tavik SAMPLE D` and
// `tavik SAMPLE H` in batch, with the real tavkdxf and hpglp on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const std::string kBin = std::string(TAVIK_BINARY_DIR) + "/bin";
const fs::path kSource(TAVIK_SOURCE_DIR);
const fs::path kData = fs::path(TAVIK_TEST_DATA) / "outputs";

// tavik writes its batch lines in blocks, so a command's line may come
// before them: hasLine looks for the line wherever it stands.

class Destinations : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(kSource / "examples" / "data"))
            if (e.path().stem() == "SAMPLE" && e.path().extension() != ".hpl" && e.path().extension() != ".png")
                fs::copy_file(e.path(), dir / e.path().filename());
        fs::create_directory(dir / "stub");
    }
    // `tavik SAMPLE KEY` in dir with the example home; BUILD/bin first on
    // PATH (after dir/stub with `stubs`); no CUPS server can answer.
    int tavik(const std::string& key, bool stubs = false, const char* locale = "C.UTF-8") {
        std::string path = (stubs ? (dir / "stub").string() + ":" : std::string()) + kBin + ":" + std::getenv("PATH");
        return run("cd " + shellQuoted(dir) + " && env LC_ALL=" + locale + " HOME=" + shellQuoted(dir) + " CUPS_SERVER=" +
                       shellQuoted(dir / "no-cups.sock") + " TAVIK=" + shellQuoted(kSource / "examples" / "home") +
                       " PATH=" + shellQuoted(path) + " tavik SAMPLE " + key + " </dev/null 2>&1",
                   output);
    }
    Scratch scratch{"destinations"};
    const fs::path dir = scratch.root;
    std::string output;
};

TEST_F(Destinations, DConvertsToDxfAndRemovesThePlotFile) {
    ASSERT_EQ(tavik("D"), 0) << output;
    EXPECT_FALSE(fs::exists(dir / "SAMPLE.hpl"));
    ASSERT_TRUE(fs::exists(dir / "SAMPLE.dxf")) << output;
    std::string e;
    ASSERT_EQ(run(python3With("ezdxf") + " " + shellQuoted(kData / "dxf_entities.py") + " " + shellQuoted(dir / "SAMPLE.dxf") +
                      " 2>&1",
                  e),
              0)
        << e;
    EXPECT_NE(e.find("\naudit errors 0 fixes 0\n"), std::string::npos) << e.substr(0, 300);
    EXPECT_NE(e.find("\nTEXT PEN1 340.500 294.500 5.000 0.000 kst32b ○○処理分区　汚水管渠縦断図\n"), std::string::npos);
}

TEST_F(Destinations, AFailedDxfConversionKeepsThePlotFile) {
    // SAMPLE.dxf cannot be written: a directory stands in its place.
    fs::create_directory(dir / "SAMPLE.dxf");
    EXPECT_EQ(tavik("D"), 1) << output;
    EXPECT_TRUE(fs::exists(dir / "SAMPLE.hpl"));
    EXPECT_TRUE(hasLine(output, "tavkdxf: SAMPLE.dxf を置き換えられません: Is a directory")) << output;
    EXPECT_NE(output.find("tavkdxf が失敗しました。 (終了コード 1) SAMPLE.hpl は残します。"), std::string::npos) << output;

    // On a Japanese workstation the companion's line on tavik's screen is
    // Japanese through and through, the system's reason included.
    EXPECT_EQ(tavik("D", false, "ja_JP.UTF-8"), 1) << output;
    EXPECT_TRUE(hasLine(output, "tavkdxf: SAMPLE.dxf を置き換えられません: ディレクトリです")) << output;
}

TEST_F(Destinations, HWithoutAPrinterWritesAPdfAndKeepsThePlotFile) {
    ASSERT_EQ(tavik("h"), 0) << output;
    EXPECT_TRUE(fs::exists(dir / "SAMPLE.hpl"));
    EXPECT_TRUE(hasLine(output, "hpglp: no default printer: wrote SAMPLE.pdf")) << output;
    // The run names what it wrote, the print command's PDF first.
    const std::string d = dir.string() + "/";
    EXPECT_NE(output.find("PDF: " + d + "SAMPLE.pdf\nHP-GL: " + d + "SAMPLE.hpl\n"), std::string::npos) << output;
    std::string text;
    ASSERT_EQ(run("pdftotext -raw " + shellQuoted(dir / "SAMPLE.pdf") + " - 2>&1", text), 0) << text;
    EXPECT_NE(text.find("○○処理分区 汚水管渠縦断図"), std::string::npos);
}

TEST_F(Destinations, HSendsThePlotToTheDefaultPrinter) {
    std::ofstream(dir / "stub" / "lpstat") << "#!/bin/sh\necho 'system default destination: office'\n";
    std::ofstream(dir / "stub" / "lp") << "#!/bin/sh\nd=$(dirname \"$0\")\nfor f; do :; done\n"
                                          "cp \"$f\" \"$d/printed.pdf\"\necho \"request id is office-1 (1 file(s))\"\n";
    for (const char* name : {"lpstat", "lp"}) fs::permissions(dir / "stub" / name, fs::perms::owner_all);
    ASSERT_EQ(tavik("H", true), 0) << output;
    EXPECT_TRUE(hasLine(output, "hpglp: sent SAMPLE.hpl to the printer office")) << output;
    EXPECT_TRUE(fs::exists(dir / "SAMPLE.hpl"));
    EXPECT_FALSE(fs::exists(dir / "SAMPLE.pdf"));
    std::ifstream in(dir / "stub" / "printed.pdf", std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}

// Both commands are installed beside tavik, which itself does not draw with
// cairo.
TEST(Installation, TavkdxfAndHpglpGoBesideTavik) {
    Scratch install("install");
    const fs::path prefix = install.root;
    std::string log;
    ASSERT_EQ(run("cmake --install " + shellQuoted(TAVIK_BINARY_DIR) + " --prefix " + shellQuoted(prefix) + " 2>&1", log), 0)
        << log;
    for (const char* name : {"tavik", "tavkdxf", "hpglp"}) {
        std::string help;
        EXPECT_EQ(run(shellQuoted(prefix / "bin" / name) + " --help 2>&1", help), 0) << name << help;
    }
    std::string libraries;
    ASSERT_EQ(run("ldd " + shellQuoted(prefix / "bin" / "tavik"), libraries), 0);
    EXPECT_EQ(libraries.find("cairo"), std::string::npos) << libraries;
    ASSERT_EQ(run("ldd " + shellQuoted(prefix / "bin" / "hpglp"), libraries), 0);
    EXPECT_NE(libraries.find("libcairo"), std::string::npos) << libraries;
}

}  // namespace
