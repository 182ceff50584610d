// The Debian package, built by CPack from the install rules, unpacked with
// dpkg-deb into a temporary root and used from there: a fresh HOME, no
// TAVIK, nothing of the checkout. And lintian on the package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "apps/e2e_support.h"
#include "shell/tavik_main.h"
#include "support/default_home.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const fs::path kBuild(TAVIK_BINARY_DIR);

// One package per test process, built into its own directory.
struct Package {
    Scratch scratch{"package"};
    fs::path deb;
    std::string log;
    Package() {
        std::string arch;
        run("dpkg --print-architecture", arch);
        while (!arch.empty() && arch.back() == '\n') arch.pop_back();
        int rc = run("cd " + shellQuoted(kBuild) + " && cpack -G DEB --config CPackConfig.cmake -B " +
                         shellQuoted(scratch.root / "out") + " 2>&1",
                     log);
        // tavik_<version>_<arch>.deb, the version being the program's.
        std::string version(tavik::kVersionText);
        version = version.substr(0, version.find(' '));
        fs::path expected = scratch.root / "out" / ("tavik_" + version + "_" + arch + ".deb");
        if (rc == 0 && fs::exists(expected)) deb = expected;
        else log += "\nno " + expected.string();
    }
};

Package& package() {
    static Package p;
    return p;
}

// The files (not directories) of a tree, as paths relative to `root`.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> s;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) s.insert(fs::relative(e.path(), root).string());
    return s;
}

TEST(PackageEndToEnd, TheUnpackedTreeWorksWithoutTheCheckout) {
    Package& p = package();
    ASSERT_FALSE(p.deb.empty()) << p.log;
    const fs::path root = p.scratch.root / "root";
    ASSERT_EQ(run("dpkg-deb -x " + shellQuoted(p.deb) + " " + shellQuoted(root) + " 2>&1").status, 0);
    const fs::path bin = root / "usr" / "bin";
    for (const char* f : {"usr/bin/tavik", "usr/bin/sorvak", "usr/bin/tavkdxf", "usr/bin/hpglp",
                          "usr/share/tavik/home/waku.mem", "usr/share/tavik/examples/SAMPLE.td",
                          "usr/share/doc/tavik/copyright", "usr/share/doc/tavik/changelog.gz",
                          "usr/share/doc/tavik/README.md", "usr/share/doc/tavik/docs/keys.md",
                          "usr/share/man/man1/tavik.1.gz", "usr/share/man/man5/tavik.5.gz",
                          "usr/share/bash-completion/completions/tavik", "usr/bin/tavxml",
                          "usr/share/man/man1/tavxml.1.gz", "usr/share/bash-completion/completions/tavxml"})
        EXPECT_TRUE(fs::exists(root / f)) << f;

    // A new user: HOME of its own, no TAVIK, the unpacked bin/ on PATH.
    const fs::path home = p.scratch.root / "home";
    const fs::path work = p.scratch.root / "work";
    fs::create_directories(home);
    fs::create_directories(work);
    const std::string env = "cd " + shellQuoted(work) + " && env -i HOME=" + shellQuoted(home) +
                            " PATH=" + shellQuoted(bin.string() + ":/usr/bin:/bin") + " LANG=C.UTF-8 ";
    const fs::path myHome = p.scratch.root / "myhome";
    CommandResult r = run(env + "tavik --init " + shellQuoted(myHome) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(hasLine(r.out, "tavik: home directory " + myHome.string() + "/ (use it with TAVIK=" + myHome.string() + ")"))
        << r.out;
    EXPECT_EQ(readFile(myHome / "waku.mem"), tavik::test::kDefaultWaku);
    EXPECT_EQ(readFile(myHome / "work.mem"), tavik::test::kDefaultWork);
    EXPECT_EQ(readFile(myHome / "sorvak.ini"), tavik::test::kDefaultSorvak);

    // The installed example, plotted with that home.
    for (const auto& e : fs::directory_iterator(root / "usr" / "share" / "tavik" / "examples"))
        if (e.path().stem() == "SAMPLE") fs::copy_file(e.path(), work / e.path().filename());
    r = run(env + "TAVIK=" + shellQuoted(myHome) + " tavik SAMPLE F </dev/null 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string hpgl = readFile(work / "SAMPLE.hpl");
    EXPECT_GT(hpgl.size(), 1000u);
    // The same plot as the build tree's tavik with the example home (whose
    // waku.mem holds the same A1 frame).
    Scratch again("package-ref");
    std::string log;
    ASSERT_EQ(plotSampleInto(again.root, log), 0) << log;
    EXPECT_EQ(hpgl, readFile(again.root / "SAMPLE.hpl"));
    EXPECT_TRUE(fs::exists(work / "SAMPLE.png"));

    // The companions on the result.
    r = run(env + "TAVIK=" + shellQuoted(myHome) + " sorvak SAMPLE.hpl 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("sorvak.ini] より文字 DATA を読み込みます."), std::string::npos) << r.out;
    EXPECT_GT(fs::file_size(work / "SAMPLE.jwc"), 1709u);
    r = run(env + "tavkdxf SAMPLE.hpl 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    // ezdxf, as the DXF tests use it (Debian's python3, which has python3-ezdxf).
    r = run("/usr/bin/python3 -c 'import ezdxf, sys; d = ezdxf.readfile(sys.argv[1]); a = d.audit(); "
            "print(len(d.modelspace())); sys.exit(1 if a.has_errors else 0)' " + shellQuoted(work / "SAMPLE.dxf") + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_GT(std::atoi(r.out.c_str()), 100) << r.out;  // the drawing's entities
    r = run(env + "hpglp SAMPLE.hpl 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(work / "SAMPLE.pdf").rfind("%PDF-", 0), 0u);
    if (run("command -v pdftoppm >/dev/null").status == 0) {
        EXPECT_EQ(run("pdftoppm -r 10 -png " + shellQuoted(work / "SAMPLE.pdf") + " " + shellQuoted(work / "page") + " 2>&1").status, 0);
    }

    // The profile as LandXML; the package depends on the libxml2 it reads with.
    r = run(env + "tavxml export SAMPLE 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(work / "SAMPLE.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LandXML ", 0), 0u);
    r = run("dpkg-deb -f " + shellQuoted(p.deb) + " Depends");
    EXPECT_NE(r.out.find("libxml2"), std::string::npos) << r.out;

    // Nothing was made in the fresh HOME: every run was told its home.
    EXPECT_TRUE(fs::is_empty(home));
}

TEST(PackageEndToEnd, MakeInstallInstallsTheSameTree) {
    Package& p = package();
    ASSERT_FALSE(p.deb.empty()) << p.log;
    const fs::path root = p.scratch.root / "root2";
    ASSERT_EQ(run("dpkg-deb -x " + shellQuoted(p.deb) + " " + shellQuoted(root) + " 2>&1").status, 0);
    const fs::path prefix = p.scratch.root / "prefix";
    std::string log;
    ASSERT_EQ(run("cmake --install " + shellQuoted(kBuild) + " --prefix " + shellQuoted(prefix) + " 2>&1", log), 0) << log;
    EXPECT_EQ(filesUnder(prefix), filesUnder(root / "usr"));
}

TEST(PackageEndToEnd, LintianFindsNoErrors) {
    Package& p = package();
    ASSERT_FALSE(p.deb.empty()) << p.log;
    ASSERT_EQ(run("command -v lintian >/dev/null").status, 0) << "lintian is needed (make deps installs it)";
    std::string out;
    int rc = run("lintian --fail-on error " + shellQuoted(p.deb) + " 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("\nE: "), std::string::npos) << out;
    EXPECT_NE(out.rfind("E: ", 0), 0u) << out;
    // The description as apt shows it: lines of at most 80 columns.
    EXPECT_EQ(out.find("extended-description-line-too-long"), std::string::npos) << out;
}

// The description names every program the package installs.
TEST(PackageEndToEnd, TheDescriptionNamesEveryProgram) {
    Package& p = package();
    ASSERT_FALSE(p.deb.empty()) << p.log;
    std::string description;
    ASSERT_EQ(run("dpkg-deb -f " + shellQuoted(p.deb) + " Description 2>&1", description), 0) << description;
    for (const char* program : {"tavik", "sorvak", "tavkdxf", "hpglp", "tavcsv", "tavxml"})
        EXPECT_NE(description.find(program), std::string::npos) << program << " missing from:\n" << description;
}

}  // namespace
