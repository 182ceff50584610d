// The command lines of the three plot converters (sorvak, tavkdxf, hpglp),
// run as programs: one table of help and bad arguments for all three.
#include <gtest/gtest.h>

#include <string>

#include "apps/e2e_support.h"

namespace {

using namespace tavik::e2e;

struct ArgumentCase {
    const char* program;
    const char* args;
    int status;
    const char* output;  // the first line of its output (stdout and stderr)
};

// Bad arguments: status 2, one line naming what is wrong, then the usage.
const ArgumentCase kCases[] = {
    {"sorvak", "--help", 0, "usage: sorvak FILE[.hpl] [-m MAGNIFICATION]"},
    {"tavkdxf", "--help", 0, "usage: tavkdxf FILE[.hpl] [-o FILE.dxf]"},
    {"hpglp", "--help", 0, "usage: hpglp [-printer=N] [-o FILE.pdf|FILE.svg|FILE.png [--dpi N]] FILE[.hpl]"},
    {"sorvak", "-h", 0, "usage: sorvak FILE[.hpl] [-m MAGNIFICATION]"},
    // What all three refuse alike.
    {"sorvak", "", 2, "sorvak: no file given"},
    {"tavkdxf", "", 2, "tavkdxf: no file given"},
    {"hpglp", "", 2, "hpglp: no file given"},
    {"sorvak", "a.hpl b.hpl", 2, "sorvak: more than one file: b.hpl"},
    {"tavkdxf", "a.hpl b.hpl", 2, "tavkdxf: more than one file: b.hpl"},
    {"hpglp", "a.hpl b.hpl", 2, "hpglp: more than one file: b.hpl"},
    {"sorvak", "plot --frobnicate", 2, "sorvak: unknown option --frobnicate"},
    {"tavkdxf", "--frobnicate a.hpl", 2, "tavkdxf: unknown option --frobnicate"},
    {"hpglp", "--frobnicate a.hpl", 2, "hpglp: unknown option --frobnicate"},
    // sorvak's magnification.
    {"sorvak", "plot -m x", 2, "sorvak: the magnification must be a number above 0: x"},
    {"sorvak", "plot -m 0", 2, "sorvak: the magnification must be a number above 0: 0"},
    {"sorvak", "plot -m", 2, "sorvak: missing magnification after -m"},
    // hpglp's printer, output file and resolution.
    {"hpglp", "-printer=7 small.hpl", 2, "hpglp: the printer must be 0 (none) or 1 (the default printer): -printer=7"},
    {"hpglp", "small.hpl -o", 2, "hpglp: missing file name after -o"},
    {"hpglp", "-o a.png --dpi 5 small.hpl", 2, "hpglp: the dpi must be a whole number 10..2400: 5"},
    {"hpglp", "-o a.png --dpi 72x small.hpl", 2, "hpglp: the dpi must be a whole number 10..2400: 72x"},
    {"hpglp", "-o a.png --dpi", 2, "hpglp: missing number after --dpi"},
    {"hpglp", "--dpi 300 small.hpl", 2, "hpglp: --dpi is for a PNG file (-o FILE.png), not for the PDF"},
    {"hpglp", "--dpi=300 -o a.svg small.hpl", 2, "hpglp: --dpi is for a PNG file (-o FILE.png), not for a.svg"},
    {"hpglp", "-printer=1 -o a.svg small.hpl", 2, "hpglp: the printer takes the PDF: -printer=1 cannot go with a.svg"},
};

TEST(ConverterArguments, HelpAndBadArgumentsOfAllThree) {
    Scratch scratch("converter-args");
    for (const ArgumentCase& c : kCases) {
        std::string output;
        int status = run("cd " + shellQuoted(scratch.root) + " && LC_ALL=C.UTF-8 " +
                             shellQuoted(std::string(TAVIK_BINARY_DIR) + "/bin/" + c.program) + " " + c.args + " 2>&1",
                         output);
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_EQ(output.substr(0, output.find('\n')), c.output) << output;
        if (c.status == 2) {
            // The usage follows the reason, and nothing was written.
            std::string usage = "usage: " + std::string(c.program) + " ";
            EXPECT_NE(output.find("\n" + usage), std::string::npos) << output;
        }
    }
    long files = 0;
    for (const auto& e : std::filesystem::directory_iterator(scratch.root)) files += e.is_regular_file();
    EXPECT_EQ(files, 0);
}

}  // namespace
