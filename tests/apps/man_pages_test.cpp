// The man pages (man/*.1, man/*.5): lint-clean for mandoc and for man's
// own groff warnings, every section a page needs, and for each command the
// same options in its man page as in its --help.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const fs::path kMan = fs::path(TAVIK_SOURCE_DIR) / "man";

std::vector<fs::path> manPages() {
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(kMan)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".1" || ext == ".5") pages.push_back(e.path());
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Option names (-m, --magnification, -printer) at the start of a label:
// the text up to the first gap of two blanks.
std::set<std::string> optionsOfLabel(const std::string& label) {
    static const std::regex option(R"((^|[\s,\[|])(--?[a-z][a-z0-9-]*))");
    std::set<std::string> names;
    for (std::sregex_iterator i(label.begin(), label.end(), option), end; i != end; ++i) names.insert((*i)[2]);
    return names;
}

// The options --help lists: its lines that begin (after blanks) with "-".
std::set<std::string> helpOptions(const std::string& help) {
    std::set<std::string> names;
    for (const std::string& l : linesOf(help)) {
        std::size_t a = l.find_first_not_of(' ');
        if (a == std::string::npos || l[a] != '-' || a == 0) continue;
        std::string label = l.substr(a, l.find("  ", a) == std::string::npos ? std::string::npos : l.find("  ", a) - a);
        for (const std::string& n : optionsOfLabel(label)) names.insert(n);
    }
    return names;
}

// The options a man page lists: the labels of the .TP items of OPTIONS,
// with the roff escapes of fonts and hyphens taken out.
std::set<std::string> manOptions(const std::string& page) {
    std::set<std::string> names;
    bool inOptions = false, label = false;
    for (std::string l : linesOf(page)) {
        if (l.rfind(".SH", 0) == 0) {
            inOptions = l.find("OPTIONS") != std::string::npos;
            continue;
        }
        if (!inOptions) continue;
        if (l.rfind(".TP", 0) == 0) {
            label = true;
            continue;
        }
        if (!label) continue;
        label = false;
        l = std::regex_replace(l, std::regex(R"(\\-)"), "-");
        l = std::regex_replace(l, std::regex(R"(\\f[BIRP])"), "");
        l = std::regex_replace(l, std::regex(R"(^\.[BIR]{1,2} )"), " ");
        l = std::regex_replace(l, std::regex("\""), "");
        for (const std::string& n : optionsOfLabel(l)) names.insert(n);
    }
    return names;
}

TEST(ManPages, LintCleanWithEverySection) {
    ASSERT_EQ(run("command -v mandoc >/dev/null && command -v man >/dev/null").status, 0)
        << "mandoc and man are needed (make deps installs them)";
    const std::vector<fs::path> pages = manPages();
    std::set<std::string> names;
    for (const fs::path& p : pages) names.insert(p.filename().string());
    for (const char* needed : {"tavik.1", "sorvak.1", "tavkdxf.1", "hpglp.1", "tavik.5"})
        EXPECT_TRUE(names.count(needed)) << needed;
    for (const fs::path& p : pages) {
        CommandResult r = run("mandoc -T lint -W style " + shellQuoted(p) + " 2>&1");
        EXPECT_EQ(r.out, "") << p;
        EXPECT_EQ(r.status, 0) << p;
        r = run("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l " + shellQuoted(p) + " 2>&1 >/dev/null");
        EXPECT_EQ(r.out, "") << p;
        const std::string text = readFile(p);
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
                                    "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
            if (std::string(section) == "OPTIONS" && p.extension() == ".5") continue;  // a file has none
            EXPECT_TRUE(hasLine(text, std::string(".SH ") + section) ||
                        hasLine(text, std::string(".SH \"") + section + "\""))
                << p.filename() << " has no " << section;
        }
    }
}

TEST(ManPages, EachCommandsHelpListsTheOptionsOfItsPage) {
    int commands = 0;
    for (const fs::path& p : manPages()) {
        if (p.extension() != ".1") continue;
        const std::string name = p.stem().string();
        const fs::path binary = fs::path(TAVIK_BINARY_DIR) / "bin" / name;
        ASSERT_TRUE(fs::exists(binary)) << name << " has a man page but is not built";
        ++commands;
        CommandResult help = run(shellQuoted(binary) + " --help 2>&1");
        EXPECT_EQ(help.status, 0) << name;
        std::set<std::string> fromHelp = helpOptions(help.out);
        std::set<std::string> fromMan = manOptions(readFile(p));
        EXPECT_TRUE(fromHelp.count("--help")) << name;
        for (const std::string& o : fromHelp) EXPECT_TRUE(fromMan.count(o)) << name << ": " << o << " is not in its man page";
        for (const std::string& o : fromMan) EXPECT_TRUE(fromHelp.count(o)) << name << ": " << o << " is not in its --help";
    }
    EXPECT_GE(commands, 4);
}

}  // namespace
