// hpglp -printer=1 against a real CUPS server: a cupsd of the test's own
// (private configuration, port, spool and state) with a cups-pdf queue as
// the default printer. The PDF cups-pdf makes of the job shows the paper
// the job asked for; a queue whose PPD lacks the page's paper and a stopped
// queue are said so. Skipped, saying why, where cupsd, cups-pdf or root (to
// start cupsd, which runs the filters as its own user) is missing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const char* const kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

class PrintingCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/sbin/cupsd")) GTEST_SKIP() << "no cupsd (/usr/sbin/cupsd): the CUPS test cannot run";
        if (!fs::exists("/usr/lib/cups/backend/cups-pdf") || !fs::exists(kCupsPdfPpd))
            GTEST_SKIP() << "no cups-pdf (printer-driver-cups-pdf): the CUPS test cannot run";
        if (geteuid() != 0) GTEST_SKIP() << "not root: the test cannot start a cupsd of its own";
        // cupsd runs the filters as its user lp: they must reach the spool.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        for (const char* d : {"spool", "cache", "state", "log", "tmp", "ppd"}) fs::create_directory(dir / d);
        fs::permissions(dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
        port = 20000 + static_cast<int>(getpid() % 20000);
        server = "127.0.0.1:" + std::to_string(port);
        std::ofstream(dir / "cupsd.conf") << "Listen " << server << "\nLogLevel debug\nWebInterface No\nBrowsing Off\n"
                                          << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                          << "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                          << "  </Limit>\n</Policy>\n";
        std::ofstream(dir / "cups-files.conf")
            << "ServerRoot " << dir.string() << "\nRequestRoot " << (dir / "spool").string() << "\nCacheDir "
            << (dir / "cache").string() << "\nStateDir " << (dir / "state").string() << "\nTempDir "
            << (dir / "tmp").string() << "\nErrorLog " << (dir / "log" / "error_log").string() << "\nAccessLog "
            << (dir / "log" / "access_log").string() << "\nPageLog " << (dir / "log" / "page_log").string() << "\n";
        cupsd = fork();
        if (cupsd == 0) {
            setpgid(0, 0);
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir / "cupsd.conf").c_str(), "-s",
                  (dir / "cups-files.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(cupsd, 0);
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            up = cups("lpstat -r") == 0 && output.find("scheduler is running") != std::string::npos;
        }
        ASSERT_TRUE(up) << "cupsd did not start: " << readFile(dir / "log" / "error_log");
        ASSERT_EQ(cups(std::string("lpadmin -p tavikpdf -v cups-pdf:/ -P ") + kCupsPdfPpd + " -E"), 0) << output;
        ASSERT_EQ(cups("lpadmin -d tavikpdf"), 0) << output;
        // cups-pdf writes the jobs of the user into ~/PDF.
        const passwd* pw = getpwuid(geteuid());
        outDir = fs::path(pw && pw->pw_dir ? pw->pw_dir : "/root") / "PDF";
        if (fs::exists(outDir))
            for (const auto& e : fs::directory_iterator(outDir)) before.insert(e.path());
    }
    void TearDown() override {
        if (cupsd > 0) {
            cups("cancel -a");
            kill(cupsd, SIGTERM);
            int status = 0;
            waitpid(cupsd, &status, 0);
        }
        for (const fs::path& p : made) fs::remove(p);
    }
    int cups(const std::string& command) {
        return run("env CUPS_SERVER=" + server + " LC_ALL=C " + command + " 2>&1", output);
    }
    // hpglp's output after lp's own line ("request id is tavikpdf-1 (1
    // file(s))"), which lp writes to the terminal as it always did.
    int hpglp(const std::string& args) {
        int status = run("cd " + shellQuoted(dir) + " && env CUPS_SERVER=" + server + " LC_ALL=C.UTF-8 HOME=" +
                       shellQuoted(dir) + " " + shellQuoted(std::string(TAVIK_BINARY_DIR) + "/bin/hpglp") + " " +
                       args + " 2>&1",
                   output);
        std::size_t request = output.find("request id is tavikpdf-");
        std::size_t end = output.find('\n', request);
        if (request != std::string::npos && end != std::string::npos) output.erase(request, end + 1 - request);
        else output = "(no request id from lp) " + output;
        return status;
    }
    // The PDF cups-pdf made of the job of the plot `name` (its title; waits
    // up to 30 s). The tests may run at once, each with its own cupsd, but
    // cups-pdf writes into the same ~/PDF.
    fs::path printed(const std::string& name) {
        for (int i = 0; i < 300; ++i) {
            if (fs::exists(outDir))
                for (const auto& e : fs::directory_iterator(outDir))
                    if (!before.count(e.path()) && !made.count(e.path()) && e.path().extension() == ".pdf" &&
                        e.path().filename().string().rfind(name, 0) == 0) {
                        // Complete once cupsd says the queue is idle again.
                        std::string state;
                        run("env CUPS_SERVER=" + server + " LC_ALL=C lpstat -o tavikpdf", state);
                        if (!state.empty()) break;
                        made.insert(e.path());
                        return e.path();
                    }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    // An A1 plot: the frame of 841 x 594 mm and a line across it.
    void writeA1Plot(const std::string& name) {
        std::ofstream(dir / (name + ".hpl")) << "IN;IW 0,0,33640,23760;SP 1;PA;PU 0,0;PD 33640,23760;PU;\r\n";
    }
    Scratch scratch{"cups"};
    const fs::path dir = scratch.root;
    pid_t cupsd = -1;
    int port = 0;
    std::string server, output;
    fs::path outDir;
    std::set<fs::path> before, made;
};

TEST_F(PrintingCups, TheJobAsksForThePagesOwnPaper) {
    writeA1Plot("paperok");
    ASSERT_EQ(hpglp("-printer=1 paperok.hpl"), 0) << output;
    EXPECT_EQ(output, "hpglp: sent paperok.hpl to the printer tavikpdf\n");
    fs::path pdf = printed("paperok");
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing: " << readFile(dir / "log" / "error_log");
    std::string info;
    ASSERT_EQ(run("pdfinfo " + shellQuoted(pdf), info), 0) << info;
    // A1 (the queue's default is A4, which would shrink the drawing to a third).
    EXPECT_NE(info.find("1684 x 2384 pts (A1)"), std::string::npos) << info;
}

TEST_F(PrintingCups, APrinterWithoutThePaperIsSaidSo) {
    // The same queue with a PPD that has no A1.
    std::ifstream in(kCupsPdfPpd);
    std::ofstream ppd(dir / "noa1.ppd");
    for (std::string line; std::getline(in, line);) {
        bool a1 = false;
        for (const char* k : {"*PageSize A1/", "*PageRegion A1/", "*ImageableArea A1/", "*PaperDimension A1/"})
            a1 = a1 || line.rfind(k, 0) == 0;
        if (!a1) ppd << line << "\n";
    }
    ppd.close();
    ASSERT_EQ(cups("lpadmin -p tavikpdf -P " + shellQuoted(dir / "noa1.ppd")), 0) << output;
    writeA1Plot("nopaper");
    ASSERT_EQ(hpglp("-printer=1 nopaper.hpl"), 0) << output;
    EXPECT_EQ(output,
              "hpglp: the printer tavikpdf has no A1 (594 x 841 mm) paper: it prints the page on a paper it has\n"
              "hpglp: sent nopaper.hpl to the printer tavikpdf\n");
    EXPECT_FALSE(printed("nopaper").empty());
}

TEST_F(PrintingCups, AJobForAStoppedPrinterWaits) {
    ASSERT_EQ(cups("cupsdisable tavikpdf"), 0) << output;
    writeA1Plot("stopped");
    ASSERT_EQ(hpglp("-printer=1 stopped.hpl"), 0) << output;
    EXPECT_EQ(output,
              "hpglp: sent stopped.hpl to the printer tavikpdf, which is stopped: the job waits in its queue until the "
              "printer is started again (cupsenable tavikpdf)\n");
    // The job is there, waiting; it prints once the printer is started.
    ASSERT_EQ(cups("lpstat -o tavikpdf"), 0) << output;
    EXPECT_NE(output.find("tavikpdf-"), std::string::npos) << output;
    ASSERT_EQ(cups("cupsenable tavikpdf"), 0) << output;
    EXPECT_FALSE(printed("stopped").empty());
}

}  // namespace
