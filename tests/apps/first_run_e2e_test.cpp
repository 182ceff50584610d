// The first run of an installed tavik: a fresh HOME, no TAVIK, no WAKU.MEM
// anywhere. The installed tree is bin/tavik with share/tavik/home beside it,
// as `make install` and the package lay it out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "apps/e2e_support.h"
#include "support/default_home.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

// Runs the built programs from a throwaway installed tree as a user with almost no environment,
// and checks what they print, their exit status and which files appear. Each test makes its own
// scratch root, fills prefix through installInto, then builds shell commands from freshUser and
// the quoted program path. The snapshots of the home before and after a run are what prove that
// nothing was made or touched. The install has to come before any run, since the defaults are
// expected beside the installed bin.
const fs::path kSource(TAVIK_SOURCE_DIR);

// An installed tree under `prefix`: the built tavik and sorvak in bin/, the
// defaults in share/tavik/home, the examples in share/tavik/examples.
void installInto(const fs::path& prefix) {
    // The copies below name no overwrite option, so copy_file throws on a target that exists: call
    // this once for each new prefix.
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "tavik" / "home");
    fs::create_directories(prefix / "share" / "tavik" / "examples");
    for (const char* b : {"tavik", "sorvak"})
        fs::copy_file(fs::path(TAVIK_BINARY_DIR) / "bin" / b, prefix / "bin" / b);
    for (const auto& e : fs::directory_iterator(kSource / "packaging" / "home"))
        fs::copy_file(e.path(), prefix / "share" / "tavik" / "home" / e.path().filename());
    // stem() drops only the last extension, so SAMPLE.td and SAMPLE.JG1 both match and other
    // examples stay out.
    for (const auto& e : fs::directory_iterator(kSource / "examples" / "data"))
        if (e.path().stem() == "SAMPLE")
            fs::copy_file(e.path(), prefix / "share" / "tavik" / "examples" / e.path().filename());
}

// The environment of a new user: nothing but HOME, PATH and the locale.
std::string freshUser(const fs::path& home, const std::string& more = "") {
    // env -i drops the developer's own TAVIK and XDG_CONFIG_HOME, which would otherwise decide
    // where the home is found. `more` goes in as it stands, so callers quote the values in it; the
    // closing space lets the program path be appended directly.
    return "env -i HOME=" + shellQuoted(home) + " PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=screen " + more + " ";
}

// Names, sizes and modification times of the files under `dir`.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Keyed by path and sorted, so two snapshots compare equal whatever order the directory is
    // read in.
    std::map<std::string, std::string> m;
    // A missing directory counts as an empty one, since the iterator below would throw on it.
    if (!fs::exists(dir)) return m;
    // Directories are visited too and get entries: a lone empty .config would already make the map
    // non-empty.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        // Nanoseconds are kept so that a file rewritten with the same bytes within the same second
        // still shows. A directory's time also moves when an entry in it is added or removed.
        m[e.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                               std::to_string(st.st_mtim.tv_nsec);
    }
    return m;
}

// Both runs use the same command and the same home, so only what the first one left behind can
// make the second differ. The order of the two blocks matters.
TEST(FirstRunEndToEnd, InTmuxTheHomeIsMadeOnceThenTheSettingsScreen) {
    ASSERT_TRUE(tmuxAvailable());
    Scratch s("firstrun");
    installInto(s.root / "prefix");
    fs::create_directories(s.root / "home");
    fs::create_directories(s.root / "work");
    const fs::path userHome = s.root / "home" / ".config" / "tavik";
    // The shell prints the exit status after the program ends, and the sleep keeps the pane open
    // long enough for waitFor to read EXIT=0.
    const std::string command = "cd " + shellQuoted(s.root / "work") + " && " + freshUser(s.root / "home") +
                                shellQuoted(s.root / "prefix" / "bin" / "tavik") + "; echo EXIT=$?; sleep 60";
    {
        TmuxOptions o;
        o.utf8 = true;
        Tmux t(o);
        ASSERT_TRUE(t.start(command));
        ASSERT_TRUE(t.waitFor("データドライブ設定")) << t.screen();
        // Taken once the settings screen is up, so the checks below all look at one capture.
        std::string screen = t.screen();
        EXPECT_NE(screen.find("初めての起動: ホームディレクトリを既定値から作りました"), std::string::npos) << screen;
        EXPECT_NE(screen.find("*.mem        : " + userHome.string() + "/"), std::string::npos) << screen;
        EXPECT_NE(screen.find("RS232C   AS  : /dev/ttyUSB0"), std::string::npos) << screen;
        EXPECT_TRUE(hasLine(screen, "              DATA ﾃﾞｨﾚｸﾄﾘ :")) << screen;  // the current directory
        EXPECT_EQ(readFile(userHome / "waku.mem"), tavik::test::kDefaultWaku);
        EXPECT_EQ(readFile(userHome / "work.mem"), tavik::test::kDefaultWork);
        EXPECT_EQ(readFile(userHome / "sorvak.ini"), tavik::test::kDefaultSorvak);
        // Return goes on to the main menu, ESC ends.
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("作業選択")) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    }
    // Taken after EXIT=0, when the program can no longer write to the home.
    const auto made = snapshot(s.root / "home");
    EXPECT_EQ(made.size(), 5u);  // .config, .config/tavik and its three files
    {
        // The second run finds the same home and makes nothing.
        TmuxOptions o;
        o.utf8 = true;
        Tmux t(o);
        ASSERT_TRUE(t.start(command));
        ASSERT_TRUE(t.waitFor("データドライブ設定")) << t.screen();
        std::string screen = t.screen();
        // Only the opening words of the notice are searched for, so a variant with another ending
        // would fail here too.
        EXPECT_EQ(screen.find("初めての起動"), std::string::npos) << screen;
        EXPECT_NE(screen.find("*.mem        : " + userHome.string() + "/"), std::string::npos) << screen;
        t.keys("Escape");
        ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    }
    // Times are compared as well as names and sizes, so writing the same defaults again would
    // fail.
    EXPECT_EQ(snapshot(s.root / "home"), made);
    EXPECT_TRUE(snapshot(s.root / "work").empty());
}

// The sample project is put in the work directory first, so the missing waku.mem is what stops the
// run, not missing data.
TEST(FirstRunEndToEnd, BatchAndUnattendedRunsMakeNothingAndNameInit) {
    Scratch s("firstrun");
    installInto(s.root / "prefix");
    fs::create_directories(s.root / "home");
    fs::create_directories(s.root / "work");
    for (const auto& e : fs::directory_iterator(s.root / "prefix" / "share" / "tavik" / "examples"))
        fs::copy_file(e.path(), s.root / "work" / e.path().filename());
    const std::string tavik = shellQuoted(s.root / "prefix" / "bin" / "tavik");
    const std::string cd = "cd " + shellQuoted(s.root / "work") + " && ";
    // Compared with the whole output, stdout and stderr together, so one extra line fails the
    // test.
    const std::string expected = "  waku.mem ファイルが見つかりません\n"
                                 "  tavik --init で " +
                                 (s.root / "home" / ".config" / "tavik").string() + "/ に既定値のホームディレクトリを作れます\n";
    // The first case names a project on the command line, the second gives no arguments and has no
    // terminal as input; both must end the same way.
    for (const char* args : {" SAMPLE F", ""}) {
        CommandResult r = run(cd + freshUser(s.root / "home") + tavik + args + " </dev/null 2>&1");
        EXPECT_EQ(r.out, expected) << args;
        EXPECT_EQ(r.status, 1) << args;
    }
    EXPECT_TRUE(snapshot(s.root / "home").empty());

    // XDG_CONFIG_HOME names the per-user configuration directory.
    const fs::path xdg = s.root / "xdg";
    // HOME is still set, so this also shows that XDG_CONFIG_HOME goes before HOME/.config in the
    // path that is offered.
    CommandResult r = run(cd + freshUser(s.root / "home", "XDG_CONFIG_HOME=" + shellQuoted(xdg)) + tavik + " SAMPLE F 2>&1");
    EXPECT_NE(r.out.find("--init で " + (xdg / "tavik").string() + "/ に"), std::string::npos) << r.out;

    // A user with TAVIK sees today's behaviour: that home, nothing made.
    r = run(cd + freshUser(s.root / "home", "TAVIK=" + shellQuoted(kSource / "examples" / "home")) + tavik +
            " SAMPLE F </dev/null 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The plot file shows that the run did its work with that home, beyond returning 0.
    EXPECT_TRUE(fs::exists(s.root / "work" / "SAMPLE.hpl"));
    EXPECT_TRUE(snapshot(s.root / "home").empty());
}

TEST(FirstRunEndToEnd, InitMakesAHomeAndNeverOverwrites) {
    Scratch s("firstrun");
    installInto(s.root / "prefix");
    fs::create_directories(s.root / "home");
    const std::string tavik = shellQuoted(s.root / "prefix" / "bin" / "tavik");
    // The space in the name checks that the path survives as one argument and is printed whole.
    const fs::path dir = s.root / "office home";
    CommandResult r = run("cd " + shellQuoted(s.root) + " && " + freshUser(s.root / "home") + tavik +
                          " --init 'office home' 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The created lines repeat the relative path as it was typed, while the last line gives the
    // absolute one, usable from another directory.
    EXPECT_EQ(r.out, "tavik: created office home/waku.mem\n"
                     "tavik: created office home/work.mem\n"
                     "tavik: created office home/sorvak.ini\n"
                     "tavik: home directory " + dir.string() + "/ (use it with TAVIK=" + dir.string() + ")\n");
    EXPECT_EQ(readFile(dir / "waku.mem"), tavik::test::kDefaultWaku);
    EXPECT_EQ(readFile(dir / "work.mem"), tavik::test::kDefaultWork);
    EXPECT_EQ(readFile(dir / "sorvak.ini"), tavik::test::kDefaultSorvak);

    // The user's own settings stay as they are.
    { std::ofstream(dir / "work.mem", std::ios::binary) << "mine\r\n"; }
    // The home now holds one untouched file, one edited and one missing, so a single run shows
    // both keeping and creating.
    fs::remove(dir / "sorvak.ini");
    r = run(freshUser(s.root / "home") + tavik + " --init " + shellQuoted(dir) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(hasLine(r.out, "tavik: created " + (dir / "sorvak.ini").string())) << r.out;
    EXPECT_TRUE(hasLine(r.out, "tavik: kept " + (dir / "work.mem").string() + " (it was there already)")) << r.out;
    EXPECT_EQ(readFile(dir / "work.mem"), "mine\r\n");

    // Without DIR: the per-user home, which the next run then finds.
    r = run(freshUser(s.root / "home") + tavik + " --init 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(hasLine(r.out, "tavik: home directory " + (s.root / "home" / ".config" / "tavik").string() +
                                   "/ (used when no WAKU.MEM is in the current directory, TAVIK or PATH)"))
        << r.out;
    // ... and sorvak reads its sorvak.ini from there too.
    fs::create_directories(s.root / "plots");
    // The plot goes into a directory without a sorvak.ini, so the settings have to come from the
    // home just made.
    fs::copy_file(kSource / "tests" / "data" / "jwc" / "small_plot.hpl", s.root / "plots" / "p.hpl");
    r = run("cd " + shellQuoted(s.root / "plots") + " && " + freshUser(s.root / "home") +
            shellQuoted(s.root / "prefix" / "bin" / "sorvak") + " p.hpl 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[" + (s.root / "home" / ".config" / "tavik").string() + "/sorvak.ini] より文字 DATA を読み込みます."),
              std::string::npos)
        << r.out;

    // Bad arguments, and the build tree's tavik, which has no defaults.
    EXPECT_EQ(run(freshUser(s.root / "home") + tavik + " --init a b 2>&1").status, 2);
    // Status 1 here is a failure to carry out a valid request, against 2 above for a wrong command
    // line.
    r = run(freshUser(s.root / "home") + shellQuoted(fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik") + " --init x 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the installed defaults are missing"), std::string::npos) << r.out;
}

TEST(FirstRunEndToEnd, InitWithAPaperWritesThatPapersFrame) {
    Scratch s("firstrun");
    installInto(s.root / "prefix");
    fs::create_directories(s.root / "home");
    const std::string tavik = shellQuoted(s.root / "prefix" / "bin" / "tavik");
    // The frames as a plotter with the sheet reports them, written by hand:
    // P1 (0, 0), P2 the sheet less 5 mm a side at 40 units a millimetre.
    struct Case {
        const char* paper;
        const char* waku;
    };
    const Case cases[] = {
        {"A0", " 0             0             47160         33240 \r\n"},
        {"A1", " 0             0             33240         23360 \r\n"},
        {"A2", " 0             0             23360         16400 \r\n"},
        {"a3", " 0             0             16400         11480 \r\n"},
        {"A4", " 0             0             11480         8000 \r\n"},
    };
    const fs::path dir = s.root / "h";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        // The first time the home is made, later the frame of the one there
        // is replaced: the paper was asked for by name.
        CommandResult r =
            run(freshUser(s.root / "home") + tavik + " --init " + shellQuoted(dir) + " --paper " + c.paper + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(readFile(dir / "waku.mem"), c.waku);
        EXPECT_NE(r.out.find("tavik: waku.mem: the frame of A"), std::string::npos) << r.out;
    }
    EXPECT_EQ(readFile(dir / "work.mem"), tavik::test::kDefaultWork);
    // A file run takes that frame without a plotter.
    fs::create_directories(s.root / "work");
    for (const auto& e : fs::directory_iterator(s.root / "prefix" / "share" / "tavik" / "examples"))
        fs::copy_file(e.path(), s.root / "work" / e.path().filename());
    CommandResult r = run("cd " + shellQuoted(s.root / "work") + " && " +
                          freshUser(s.root / "home", "TAVIK=" + shellQuoted(dir)) + tavik + " SAMPLE F 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(s.root / "work" / "SAMPLE.hpl").rfind("IW           0.000          0.000      11480.000       8000.000;\r\n", 0), 0u);

    // Not a paper: status 2, nothing made.
    r = run(freshUser(s.root / "home") + tavik + " --init " + shellQuoted(s.root / "other") + " --paper B4 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "tavik: --init: unknown paper B4 (A0, A1, A2, A3 or A4)\n");
    EXPECT_FALSE(fs::exists(s.root / "other"));
}

TEST(FirstRunEndToEnd, NewProjectsComeFromTheInstalledTemplatesOrTheUsersOwn) {
    Scratch s("firstrun");
    installInto(s.root / "prefix");
    fs::copy(kSource / "examples" / "templates", s.root / "prefix" / "share" / "tavik" / "templates");
    fs::create_directories(s.root / "home");
    fs::create_directories(s.root / "work");
    const std::string tavik = shellQuoted(s.root / "prefix" / "bin" / "tavik");
    const std::string cd = "cd " + shellQuoted(s.root / "work") + " && ";
    // No home yet: the installed sewer line.
    CommandResult r = run(cd + freshUser(s.root / "home") + tavik + " --new first 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find((s.root / "prefix" / "share" / "tavik" / "templates" / "SEWER.td").string()), std::string::npos)
        << r.out;
    EXPECT_EQ(readFile(s.root / "work" / "FIRST.td"), readFile(kSource / "examples" / "templates" / "SEWER.td"));
    // A project the user copies into templates/ of the home is a template too,
    // and comes before an installed one of the same name.
    const fs::path userHome = s.root / "home" / ".config" / "tavik";
    ASSERT_EQ(run(freshUser(s.root / "home") + tavik + " --init 2>&1").status, 0);
    fs::create_directories(userHome / "templates");
    for (const char* ext : {".td", ".JG1"})
        fs::copy_file(kSource / "examples" / "data" / (std::string("OLDROAD") + ext),
                      userHome / "templates" / (std::string("sewer") + ext));
    r = run(cd + freshUser(s.root / "home") + tavik + " --new second 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find((userHome / "templates" / "sewer.td").string()), std::string::npos) << r.out;
    EXPECT_NE(readFile(s.root / "work" / "SECOND.td"), readFile(s.root / "work" / "FIRST.td"));
}

}  // namespace
