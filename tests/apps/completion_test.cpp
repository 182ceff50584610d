// The bash completion scripts (completion/*), run by bash with the
// bash-completion library as an interactive shell loads them: a table of
// command lines and what each completes to, then two keystrokes in a real
// interactive bash inside tmux.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const fs::path kCompletion = fs::path(TAVIK_SOURCE_DIR) / "completion";
const char* kLibrary = "/usr/share/bash-completion/bash_completion";

// complete.sh SCRIPT WORD...: the completion function of SCRIPT's command
// called as bash calls it for the words given (the last one being
// completed); prints COMPREPLY sorted, one per line.
const char* kDriver = R"(source /usr/share/bash-completion/bash_completion
source "$1"; shift
COMP_WORDS=("$@")
COMP_CWORD=$(( $# - 1 ))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
spec=$(complete -p "$1")
fn=${spec#*-F }; fn=${fn%% *}
"$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
)";

void touch(const fs::path& p) { std::ofstream(p) << ""; }

TEST(BashCompletion, EachCommandCompletesItsOptionsNamesAndFiles) {
    ASSERT_TRUE(fs::exists(kLibrary)) << "bash-completion is needed (make deps installs it)";
    Scratch s("completion");
    std::ofstream(s.root / "complete.sh") << kDriver;
    const fs::path dir = s.root / "files";
    fs::create_directories(dir / "data");
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "mini.TD", "Road.Td", "notes.txt", "data/OLD.td", "plot.hpl",
                          "OLD.HPL", "x.Hpl", "a.csv", "SAMPLE.JG1.csv", "B.CSV", "out.pdf", "road.XML"})
        touch(dir / f);
    struct Case {
        std::vector<std::string> words;
        std::string expected;  // sorted, each followed by a blank
    };
    const Case cases[] = {
        // tavik: projects without .td in any case, directories, options, keys.
        {{"tavik", ""}, "Road SAMPLE data/ mini "},
        {{"tavik", "s"}, "SAMPLE "},
        {{"tavik", "M"}, "mini "},
        {{"tavik", "data/"}, "data/OLD "},
        {{"tavik", "-"}, "--help --init --new --quiet --version "},
        {{"tavik", "--init", "x", "--p"}, "--paper "},
        {{"tavik", "--init", "--paper", "a"}, "A0 A1 A2 A3 A4 "},
        {{"tavik", "--new", "X", "r"}, "ROAD Road "},
        {{"tavik", "--quiet", "s"}, "SAMPLE "},
        {{"tavik", "--quiet", "SAMPLE", "f"}, "F "},
        {{"tavik", "SAMPLE", ""}, "D F H J P V W Y "},
        {{"tavik", "SAMPLE", "j"}, "J "},
        {{"tavik", "SAMPLE", "F", ""}, ""},
        {{"tavik", "--init", ""}, "data "},
        // the converters: .hpl files in any case and directories.
        {{"sorvak", ""}, "OLD.HPL data plot.hpl x.Hpl "},
        {{"sorvak", "-"}, "--help --magnification -m "},
        {{"sorvak", "-m", ""}, ""},
        {{"tavkdxf", ""}, "OLD.HPL data plot.hpl x.Hpl "},
        {{"tavkdxf", "-"}, "--help -o "},
        {{"tavkdxf", "-o", ""}, "data "},
        {{"hpglp", ""}, "OLD.HPL data plot.hpl x.Hpl "},
        {{"hpglp", "-"}, "--dpi --help -o -printer= "},
        {{"hpglp", "-o", ""}, "data out.pdf "},
        {{"hpglp", "--dpi", ""}, ""},
        // tavcsv: subcommands, projects, options and their values, .csv files.
        {{"tavcsv", ""}, "--help export import "},
        {{"tavcsv", "e"}, "export "},
        {{"tavcsv", "export", ""}, "Road SAMPLE data/ mini "},
        {{"tavcsv", "export", "SAMPLE", "-"}, "--encoding -o "},
        {{"tavcsv", "export", "SAMPLE", "-o", ""}, "data "},
        {{"tavcsv", "export", "SAMPLE", "--encoding", ""}, "cp932 utf-8 "},
        {{"tavcsv", "export", "SAMPLE", "-o", "data", ""}, ""},
        {{"tavcsv", "import", "r"}, "Road "},
        {{"tavcsv", "import", "SAMPLE", ""}, "B.CSV SAMPLE.JG1.csv a.csv data "},
        {{"tavcsv", "import", "SAMPLE", "a.csv", "S"}, "SAMPLE.JG1.csv "},
        {{"tavcsv", "import", "SAMPLE", "a.csv", "-"}, "--dry-run --encoding "},
        {{"tavcsv", "import", "--encoding", "cp932", "SAMPLE", ""}, "B.CSV SAMPLE.JG1.csv a.csv data "},
        // tavxml: subcommands, projects, options, .xml files in any case.
        {{"tavxml", ""}, "--help export import "},
        {{"tavxml", "export", ""}, "Road SAMPLE data/ mini "},
        {{"tavxml", "export", "SAMPLE", "-"}, "--alignment --from -o "},
        {{"tavxml", "export", "SAMPLE", "--alignment", ""}, "data road.XML "},
        {{"tavxml", "import", "SAMPLE", ""}, "data road.XML "},
        {{"tavxml", "import", "SAMPLE", "road.XML", "-"}, "--alignment --dry-run --interval --new --profile "},
        {{"tavxml", "import", "SAMPLE", "--alignment", ""}, ""},
        {{"tavxml", "import", "SAMPLE", "road.XML", ""}, ""},
        {{"tavxml", "import", "--new", "ROAD", ""}, "Road SAMPLE data/ mini "},
        {{"tavxml", "import", "--new", "ROAD", "SAMPLE", ""}, "data road.XML "},
    };
    for (const Case& c : cases) {
        std::string command = "cd " + shellQuoted(dir) + " && bash " + shellQuoted(s.root / "complete.sh") + " " +
                              shellQuoted(kCompletion / c.words[0]);
        std::string shown;
        for (const std::string& w : c.words) {
            command += " " + shellQuoted(w);
            shown += (shown.empty() ? "" : " ") + (w.empty() ? std::string("<>") : w);
        }
        CommandResult r = run(command + " 2>&1");
        EXPECT_EQ(r.status, 0) << shown;
        EXPECT_EQ(r.out == " " ? std::string() : r.out, c.expected) << shown;
    }
}

TEST(BashCompletion, InAnInteractiveBashTabCompletes) {
    ASSERT_TRUE(tmuxAvailable());
    ASSERT_TRUE(fs::exists(kLibrary));
    Scratch s("completion");
    touch(s.root / "Sample.TD");
    touch(s.root / "plot.hpl");
    // An interactive bash of its own: bash-completion, then the scripts.
    std::ofstream(s.root / "rc") << "source " << kLibrary << "\nfor f in " << shellQuoted(kCompletion) +
                                        "/*; do source \"$f\"; done\nPS1='ready$ '\n";
    Tmux t;
    ASSERT_TRUE(t.start("cd " + shellQuoted(s.root) + " && env -i HOME=" + shellQuoted(s.root) +
                        " PATH=/usr/bin:/bin TERM=screen bash --noprofile --rcfile rc -i"));
    ASSERT_TRUE(t.waitFor("ready$")) << t.screen();  // (the screen has no trailing blanks)
    t.type("tavik sa");
    t.keys("Tab");
    ASSERT_TRUE(t.waitFor("$ tavik Sample")) << t.screen();
    t.type("f");
    t.keys("Tab");
    ASSERT_TRUE(t.waitFor("$ tavik Sample F")) << t.screen();
    t.keys("C-u");
    t.type("hpglp -printer=");
    t.keys("Tab");
    t.keys("Tab");
    ASSERT_TRUE(t.waitFor("0  1")) << t.screen();
    t.type("1 ");
    t.keys("Tab");
    ASSERT_TRUE(t.waitFor("$ hpglp -printer=1 plot.hpl")) << t.screen();
}

}  // namespace
