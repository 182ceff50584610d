// Bad arguments to the real binaries: exit status 2, the reason and the usage
// on standard error, nothing on standard output (a pipe into another program
// gets no help text as data); --help puts the usage on standard output and
// exits 0.
#include <gtest/gtest.h>

#include <string>

#include "apps/e2e_support.h"

namespace {

using namespace tavik::e2e;

const std::string kBin = std::string(TAVIK_BINARY_DIR) + "/bin/";

struct Streams {
    int status = -1;
    std::string out, err;
};

Streams runSplit(const Scratch& dir, const std::string& binary, const std::string& args) {
    Streams s;
    s.status = run("cd " + shellQuoted(dir.root) + " && " + shellQuoted(kBin + binary) + " " + args +
                   " >out 2>err </dev/null")
                   .status;
    s.out = readFile(dir.root / "out");
    s.err = readFile(dir.root / "err");
    return s;
}

TEST(Usage, BadArgumentsGiveStatusTwoAndTheUsageOnStandardError) {
    Scratch dir("usage");
    writeFile(dir.root / "x.hpl", "IN;\r\n");
    struct Case {
        const char* binary;
        const char* args;
        const char* reason;
    };
    const Case cases[] = {
        {"sorvak", "", "sorvak: no file given"},
        {"sorvak", "--frobnicate x.hpl", "sorvak: unknown option --frobnicate"},
        {"sorvak", "x.hpl -m", "sorvak: missing magnification after -m"},
        {"tavkdxf", "", "tavkdxf: no file given"},
        {"tavkdxf", "x.hpl -m", "tavkdxf: unknown option -m"},
        {"hpglp", "", "hpglp: no file given"},
        {"hpglp", "--frobnicate x.hpl", "hpglp: unknown option --frobnicate"},
        {"tavik", "--frobnicate", "tavik: unknown option --frobnicate"},
        {"tavik", "-H", "tavik: unknown option -H"},
        {"tavik", "x Q", "tavik: unknown plot key Q (the keys are F, Y, J, D, H, P, V, or none)"},
        {"tavik", "--new", "tavik: --new needs the name of the new project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.binary) + " " + c.args);
        Streams s = runSplit(dir, c.binary, c.args);
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(s.out, "");
        EXPECT_EQ(s.err.substr(0, s.err.find('\n')), c.reason);
        const std::string usage = "\nusage: " + std::string(c.binary) + " ";
        EXPECT_EQ(s.err.find(usage), s.err.find('\n')) << s.err;  // the usage on the next line
    }
    EXPECT_FALSE(fs::exists(dir.root / "x.jwc"));
    EXPECT_FALSE(fs::exists(dir.root / "x.dxf"));
    EXPECT_FALSE(fs::exists(dir.root / "x.pdf"));
}

TEST(Usage, HelpGoesToStandardOutputWithStatusZero) {
    Scratch dir("usage");
    for (const char* binary : {"tavik", "sorvak", "tavkdxf", "hpglp"}) {
        SCOPED_TRACE(binary);
        Streams s = runSplit(dir, binary, "--help");
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.err, "");
        EXPECT_EQ(s.out.rfind("usage: " + std::string(binary) + " ", 0), 0u) << s.out.substr(0, 80);
    }
    // -h is the help too, never a project named -H.
    {
        Streams s = runSplit(dir, "tavik", "-h");
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.err, "");
        EXPECT_EQ(s.out, runSplit(dir, "tavik", "--help").out);
    }
}

}  // namespace
