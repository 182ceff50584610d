// tavcsv import beside other writers of the same project, as real
// processes: imports started together, and an editor whose save falls
// between an import's load and its save. Whatever the timing, each change
// is either in the files or refused with status 1 and one line saying why;
// none is lost.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "../../bench/gen_max_project.h"
#include "apps/tavik_copy.h"

namespace fs = std::filesystem;

namespace {

using namespace tavik::e2e;

const std::string kTavcsv = std::string(TAVIK_BINARY_DIR) + "/bin/tavcsv";

// The largest project, as SAMPLE in `data` (in place of the example), and
// its tables exported into `root`: its load and save take long enough for
// two programs to meet.
void makeLargeSample(const fs::path& data, const fs::path& root) {
    for (const auto& e : fs::directory_iterator(data)) fs::remove(e.path());
    std::string message;
    ASSERT_TRUE(tavik::writeMaxProject(data.string() + "/", "SAMPLE", message)) << message;
    std::string out;
    ASSERT_EQ(run("cd " + shellQuoted(data) + " && " + shellQuoted(kTavcsv) + " export SAMPLE -o " +
                      shellQuoted(root) + " 2>&1",
                  out),
              0)
        << out;
}

// An exported ground line CSV with the height of its first point replaced.
std::string groundLineCsv(const fs::path& exported, const std::string& newHeight) {
    std::string csv = readFile(exported);
    const std::size_t row = csv.find("\r\n") + 2, comma = csv.find(',', row), end = csv.find("\r\n", row);
    return csv.replace(comma + 1, end - comma - 1, newHeight);
}

// `command` run in `dir`, its status into `rc` and its standard error into
// `errFile`.
std::string background(const fs::path& dir, const std::string& command, const fs::path& rc, const fs::path& errFile) {
    return "( cd " + shellQuoted(dir) + " && " + command + " >/dev/null 2>" + shellQuoted(errFile) + "; echo $? > " +
           shellQuoted(rc) + " )";
}

// An import into SAMPLE in `data` of the station table `table` (unchanged)
// and the ground line `csv`, stopped (SIGSTOP) as soon as it opens `table`,
// which it reads once the project is loaded: between its load and its save
// (the tables still to be read and checked). A child of the test in a
// process group of its own, so that no other process's end can make the
// kernel hang up its stopped group (an orphaned one).
struct StoppedImport {
    fs::path err;
    pid_t pid = 0;
    StoppedImport(const fs::path& data, const fs::path& table, const fs::path& csv, const fs::path& root,
                  const std::string& tag)
        : err(root / (tag + ".err")) {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, table.parent_path().c_str(), IN_OPEN) < 0) return;
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            const int out = ::open("/dev/null", O_WRONLY), errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || errors < 0 || ::dup2(out, 1) < 0 || ::dup2(errors, 2) < 0 || ::chdir(data.c_str()) != 0) ::_exit(99);
            ::execl(kTavcsv.c_str(), "tavcsv", "import", "SAMPLE", table.c_str(), csv.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(98);
        }
        if (child < 0) return;
        ::setpgid(child, child);
        pid = child;
        bool opened = false;
        char events[4096];
        for (int k = 0; k < 100 && !opened; ++k) {
            pollfd pfd{watch, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            ssize_t n = ::read(watch, events, sizeof events);
            for (char* p = events; n > 0 && p < events + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len > 0 && e->name == table.filename().string()) opened = true;
                p += sizeof(inotify_event) + e->len;
            }
        }
        ::close(watch);
        if (opened && ::kill(child, SIGSTOP) == 0) {
            int status = 0;
            if (::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) stopped = true;
        }
    }
    // Continues it and waits for its end: its exit status, -1 when it was
    // ended by a signal.
    int finish() {
        ::kill(pid, SIGCONT);
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, 0);
        pid = 0;
        if (ended <= 0) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A test that stopped early does not leave it stopped.
    ~StoppedImport() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    StoppedImport(const StoppedImport&) = delete;
    StoppedImport& operator=(const StoppedImport&) = delete;
    bool stopped = false;
};

// Nothing of the import's save begun yet: the files as made, no temporary
// or journal beside them, and no save holding the directory's turn (an
// exclusive flock on the directory, which a shared one would wait for).
bool beforeItsSave(const fs::path& data) {
    if (readFile(data / "SAMPLE.JG1").find("20.500") != std::string::npos) return false;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string()[0] == '.' && e.path().filename() != ".SAMPLE.td.lock") return false;
    const int dir = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = dir >= 0 && ::flock(dir, LOCK_SH | LOCK_NB) == 0;
    if (dir >= 0) ::close(dir);
    return free;
}

// The large SAMPLE made afresh and an import of a changed first ground line
// (20.500) into it started and stopped after its load. On a busy machine
// the stop may arrive only once the save has begun: then it is all done
// again, up to twenty times. Null when it never stopped in time.
std::unique_ptr<StoppedImport> stopAnImport(const fs::path& data, const fs::path& root, const std::string& tag) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        makeLargeSample(data, root);
        fs::create_directories(root / "a");
        fs::copy_file(root / "SAMPLE.csv", root / "a" / "SAMPLE.csv", fs::copy_options::overwrite_existing);
        writeFile(root / "a" / "SAMPLE.JG1.csv", groundLineCsv(root / "SAMPLE.JG1.csv", "20.500"));
        auto import = std::make_unique<StoppedImport>(data, root / "a" / "SAMPLE.csv", root / "a" / "SAMPLE.JG1.csv",
                                                      root, tag);
        if (import->stopped && beforeItsSave(data)) return import;
        import->finish();
    }
    return nullptr;
}

}  // namespace

// Two imports started at the same moment, twenty times: each changes its
// own ground line. Both applied (one after the other), or one refused with
// status 1 and a line naming the other holder; never both 0 with one change
// missing, never a change written by an import that said 1.
TEST(ImportLocking, TwentyPairsOfImportsStartedTogetherLoseNothing) {
    SampleProject project("import-pairs");
    const fs::path &root = project.root, &data = project.data;
    makeLargeSample(data, root);
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    int refused = 0;
    std::string out;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        const std::string heightA = std::to_string(20 + i) + ".500", heightB = std::to_string(60 + i) + ".500";
        writeFile(root / "a" / "SAMPLE.JG1.csv", groundLineCsv(root / "SAMPLE.JG1.csv", heightA));
        writeFile(root / "b" / "SAMPLE.JG2.csv", groundLineCsv(root / "SAMPLE.JG2.csv", heightB));
        for (const char* f : {"a.rc", "b.rc", "a.err", "b.err"}) fs::remove(root / f);
        run("{ " +
                background(data, shellQuoted(kTavcsv) + " import SAMPLE " + shellQuoted(root / "a" / "SAMPLE.JG1.csv"),
                           root / "a.rc", root / "a.err") +
                " & " +
                background(data, shellQuoted(kTavcsv) + " import SAMPLE " + shellQuoted(root / "b" / "SAMPLE.JG2.csv"),
                           root / "b.rc", root / "b.err") +
                " & wait; }",
            out);
        const bool inA = readFile(data / "SAMPLE.JG1").find(heightA) != std::string::npos;
        const bool inB = readFile(data / "SAMPLE.JG2").find(heightB) != std::string::npos;
        for (auto [rc, in, err] : {std::tuple{readFile(root / "a.rc"), inA, readFile(root / "a.err")},
                                   std::tuple{readFile(root / "b.rc"), inB, readFile(root / "b.err")}}) {
            ASSERT_TRUE(rc == "0\n" || rc == "1\n") << rc << err;
            EXPECT_EQ(in, rc == "0\n") << "status " << rc << err;
            if (rc == "1\n") {
                EXPECT_TRUE(err.find(reinterpret_cast<const char*>(u8"から編集中です。")) != std::string::npos ||
                            err.find(reinterpret_cast<const char*>(u8"ほかで変更されています")) != std::string::npos)
                    << err;
                ++refused;
            }
        }
        EXPECT_FALSE(fs::exists(data / ".SAMPLE.td.lock"));
    }
    // How many pairs met depends on the machine; those that met were refused.
    std::printf("%d of 40 imports refused\n", refused);
}

// The pair that lost an import: the first stopped right after its load,
// the second run to its end meanwhile, then the first continued. The second
// is refused (the first holds the project), the first goes through.
TEST(ImportLocking, AnImportBetweenAnotherImportsLoadAndSaveIsRefused) {
    SampleProject project("import-stopped");
    const fs::path &root = project.root, &data = project.data;
    makeLargeSample(data, root);
    fs::create_directories(root / "b");
    writeFile(root / "b" / "SAMPLE.JG2.csv", groundLineCsv(root / "SAMPLE.JG2.csv", "60.500"));
    std::unique_ptr<StoppedImport> stopped = stopAnImport(data, root, "first");
    ASSERT_TRUE(stopped) << "the import was never stopped after its load";
    StoppedImport& first = *stopped;
    std::string out;
    const int second = run("cd " + shellQuoted(data) + " && timeout 20 " + shellQuoted(kTavcsv) + " import SAMPLE " +
                               shellQuoted(root / "b" / "SAMPLE.JG2.csv") + " 2>&1 >/dev/null",
                           out);
    EXPECT_EQ(second, 1) << out;
    EXPECT_NE(out.find("pid " + std::to_string(first.pid)), std::string::npos) << out;
    EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"から編集中です。")), std::string::npos) << out;
    EXPECT_EQ(first.finish(), 0) << readFile(first.err);
    EXPECT_NE(readFile(data / "SAMPLE.JG1").find("20.500"), std::string::npos);
    EXPECT_EQ(readFile(data / "SAMPLE.JG2").find("60.500"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / ".SAMPLE.td.lock"));
}

// An editor opens the project while an import is between its load and its
// save (the import stopped there), is told the import has it, opens it all
// the same and saves. The import, continued, finds the set changed since it
// loaded it: status 1, the changed file named, the editor's save kept.
TEST(ImportLocking, AnEditorsSaveInsideAnImportsWindowIsNotLost) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    SampleProject project("import-editor");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    Copy editor("editorW", root, home);
    ASSERT_TRUE(editor.t.waitFor(u8"FULL PASS")) << editor.t.screen();
    std::unique_ptr<StoppedImport> stopped = stopAnImport(data, root, "import");
    ASSERT_TRUE(stopped) << "the import was never stopped after its load";
    StoppedImport& import = *stopped;
    ASSERT_EQ(readFile(data / "SAMPLE.JG1").find("20.500"), std::string::npos);

    editor.openSample();
    ASSERT_TRUE(editor.t.waitFor(u8"から編集中です。")) << editor.t.screen();
    EXPECT_NE(editor.t.screen().find("pid " + std::to_string(import.pid)), std::string::npos) << editor.t.screen();
    editor.t.keys("y");
    ASSERT_TRUE(editor.t.waitFor(u8"縦断図作成data  :SAMPLE")) << editor.t.screen();
    editor.setScaleAndSave("250");
    editor.end();
    ASSERT_EQ(scaleLine(readFile(data / "SAMPLE.td")).substr(0, 11), "    250.000");

    EXPECT_EQ(import.finish(), 1);
    const std::string err = readFile(import.err);
    EXPECT_NE(err.find("SAMPLE.td"), std::string::npos) << err;
    EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"ほかで変更されています")), std::string::npos) << err;
    // The editor's save stands; the import wrote nothing.
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")).substr(0, 11), "    250.000");
    EXPECT_EQ(readFile(data / "SAMPLE.JG1").find("20.500"), std::string::npos);
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path().filename();
}
