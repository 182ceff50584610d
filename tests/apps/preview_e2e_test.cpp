// The inline preview as a user sees it: the real tavik on a pseudo-terminal,
// PLOTTING -> F on SAMPLE from the main menu with real key presses, and what
// it wrote to the terminal read back. The image must come after the screen's
// text, decode with a real client (sixel2png for sixel, libpng for kitty's
// PNG), and nothing may touch its cells before the key that ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "e2e_support.h"
#include "support/png_image.h"

namespace tavik {
namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// tavik on a pseudo-terminal of 80 x 25 cells of 6 x 13 pixels (xterm's
// default font), everything it writes kept.
struct PtyRun {
    int master = -1;
    pid_t child = -1;
    std::string out;

    PtyRun(const fs::path& dir, const fs::path& home, const std::string& images, const fs::path& bin) {
        winsize ws{25, 80, 480, 325};
        child = forkpty(&master, nullptr, nullptr, &ws);
        if (child == 0) {
            ::chdir(dir.c_str());
            ::setenv("TAVIK", home.c_str(), 1);
            ::setenv("TAVIK_IMAGES", images.c_str(), 1);
            ::setenv("TERM", "xterm", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            const char* path = ::getenv("PATH");
            ::setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
            ::unsetenv("LC_ALL");
            ::unsetenv("LC_CTYPE");
            const std::string tavik = (fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik").string();
            ::execl(tavik.c_str(), tavik.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (master >= 0) ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyRun() {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }
    // Reads for up to `ms` milliseconds, or until `until` appears after `from`.
    bool read(int ms, const std::string& until = {}, std::size_t from = 0) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (!until.empty() && out.find(until, from) != std::string::npos) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return until.empty();
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[65536];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EAGAIN) return until.empty();
        }
    }
    // Sends a key once the screen shows `marker` (written after what was
    // read when the previous key was sent).
    bool keyAfter(const std::string& marker, const std::string& key, std::size_t& mark) {
        if (marker.empty()) read(300);
        else if (!read(10000, marker, mark)) return false;
        read(100);  // the rest of that screen
        mark = out.size();
        return ::write(master, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    }
};

// The first problem in what a terminal was sent after an image: an erase,
// insert or delete sequence, or a printable byte (text drawn over it). ""
// when none: only cursor, mode and colour sequences are allowed.
std::string touchesTheScreen(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x40) ++j;
            if (j >= bytes.size()) return "an unfinished sequence";
            if (std::string("JKX@LMPST").find(bytes[j]) != std::string::npos)
                return "the sequence ESC " + bytes.substr(i + 1, j - i);
            i = j + 1;
        } else if (b == 0x1b) {
            i += 2;
        } else if (b >= 0x20) {
            return "text: " + bytes.substr(i, 40);
        } else {
            ++i;  // a bell, say
        }
    }
    return "";
}

std::string base64Decoded(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (char ch : text) {
        int v = ch >= 'A' && ch <= 'Z' ? ch - 'A'
                : ch >= 'a' && ch <= 'z' ? ch - 'a' + 26
                : ch >= '0' && ch <= '9' ? ch - '0' + 52
                : ch == '+' ? 62
                : ch == '/' ? 63
                            : -1;
        if (v < 0) continue;
        value = value << 6 | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(value >> bits & 0xff);
        }
    }
    return out;
}

struct PreviewCase {
    const char* protocol;
    const char* key;  // F: no notes; H: the printer command's line as a note
};

class InlinePreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(InlinePreview, TextFirstThenTheImageAndNothingOverItUntilTheKey) {
    const std::string protocol = GetParam().protocol;
    const std::string key = GetParam().key;
    const bool note = key == "H";
    Scratch scratch("preview-" + protocol);
    const fs::path data = scratch.root / "data";
    const fs::path home = scratch.root / "home";
    fs::create_directories(data);
    fs::create_directories(home);
    const fs::path source(TAVIK_SOURCE_DIR);
    for (const char* ext : {".td", ".JG1", ".JG2", ".JG3", ".JK"})
        if (fs::exists(source / "examples" / "data" / (std::string("SAMPLE") + ext)))
            fs::copy_file(source / "examples" / "data" / (std::string("SAMPLE") + ext), data / (std::string("SAMPLE") + ext));
    for (const auto& e : fs::directory_iterator(source / "examples" / "home"))
        fs::copy_file(e.path(), home / e.path().filename());
    // work.mem: the data directory on its first line.
    std::string work = readFile(home / "work.mem");
    work = data.string() + "/" + work.substr(work.find("\r\n"));
    std::ofstream(home / "work.mem", std::ios::binary) << work;

    // A printer command that says one line, as hpglp does.
    fs::create_directories(scratch.root / "bin");
    std::ofstream(scratch.root / "bin" / "hpglp") << "#!/bin/sh\necho \"hpglp: sent to the printer\"\n";
    fs::permissions(scratch.root / "bin" / "hpglp", fs::perms::owner_all);

    PtyRun t(scratch.root, home, protocol, scratch.root / "bin");
    ASSERT_GT(t.child, 0);
    std::size_t mark = 0;
    ASSERT_TRUE(t.keyAfter("FULL PASS", "\r", mark)) << t.out;          // start-up settings
    // (Markers are ASCII: every double-byte character is positioned on its own.)
    ASSERT_TRUE(t.keyAfter("PLOTTING", "\r", mark)) << t.out;       // main menu: DATA の修正
    ASSERT_TRUE(t.keyAfter("[ESC]", "\r", mark)) << t.out;          // load: SAMPLE, at the cursor
    ASSERT_TRUE(t.keyAfter(" ? ", "y", mark)) << t.out.substr(mark);  // the file name asked about
    ASSERT_TRUE(t.keyAfter("COMMAND", "\x1b", mark)) << t.out;      // the settings screen
    ASSERT_TRUE(t.keyAfter("RET : end", "\r", mark)) << t.out;
    ASSERT_TRUE(t.keyAfter("[A]-[Z]", "\x1b", mark)) << t.out;      // not saved
    ASSERT_TRUE(t.keyAfter("PLOTTING", "x", mark)) << t.out;         // to PLOTTING
    ASSERT_TRUE(t.keyAfter("", "\r", mark)) << t.out;
    ASSERT_TRUE(t.keyAfter("Plotting(S:", key, mark)) << t.out;
    const std::string imageEnd = "\x1b\\\x1b" "8";
    ASSERT_TRUE(t.read(20000, imageEnd, mark)) << "no image after F";
    t.read(700);  // anything the program writes after the image, before the key
    const std::size_t keyAt = t.out.size();
    ASSERT_EQ(::write(t.master, " ", 1), 1);
    ASSERT_TRUE(t.read(10000, "PLOTTING", keyAt)) << "no main menu after the key";

    const std::string shown = t.out.substr(mark, keyAt - mark);
    const std::size_t imageStart = shown.find(protocol == "sixel" ? "\x1bP" : "\x1b_G");
    ASSERT_NE(imageStart, std::string::npos);
    const std::size_t end = shown.find(imageEnd, imageStart);
    ASSERT_NE(end, std::string::npos);
    // The text before the image, and the image below the first row.
    EXPECT_NE(shown.substr(0, imageStart).find("Hit any key !!"), std::string::npos);
    ASSERT_GE(imageStart, 8u);
    // The plot file's and the preview's paths take rows 2 and 3, and the
    // picture starts on row 4; the printer's line comes first and pushes
    // them down by one.
    EXPECT_EQ(shown.substr(imageStart - 8, 8), note ? "\x1b" "7\x1b[5;1H" : "\x1b" "7\x1b[4;1H");
    const std::string before = shown.substr(0, imageStart);
    EXPECT_NE(before.find("HP-GL: " + (data / "SAMPLE.hpl").string()), std::string::npos);
    EXPECT_NE(before.find(": " + (data / "SAMPLE.png").string()), std::string::npos);
    if (note) {
        EXPECT_NE(shown.substr(0, imageStart).find("hpglp: sent to the printer"), std::string::npos);
    }
    // Nothing over the image until the key.
    EXPECT_EQ(touchesTheScreen(shown.substr(end + imageEnd.size())), "");
    // After the key the screen is cleared and drawn anew.
    EXPECT_NE(t.out.find("\x1b[2J", keyAt), std::string::npos);

    // The picture as the terminal gets it.
    test::PngImage image;
    const std::string body = shown.substr(imageStart, end + 2 - imageStart);
    if (protocol == "sixel") {
        std::ofstream(scratch.root / "shown.six", std::ios::binary) << body;
        std::string log;
        ASSERT_EQ(run("sixel2png -i " + shellQuoted(scratch.root / "shown.six") + " -o " +
                          shellQuoted(scratch.root / "shown.png") + " 2>&1",
                      log),
                  0)
            << log;
        ASSERT_TRUE(test::readPng((scratch.root / "shown.png").string(), image));
        // 80 x 21 cells of 6 x 13 pixels: 436 x 273 keeps 640 x 400's shape;
        // 80 x 20 cells: 416 x 260.
        EXPECT_EQ(image.width, note ? 416 : 436);
        EXPECT_EQ(image.height, note ? 260 : 273);
    } else {
        // The PNG in the chunks' payloads, shown over the cells of that size.
        EXPECT_NE(body.find(note ? "c=70,r=20," : "c=73,r=21,"), std::string::npos) << body.substr(0, 40);
        std::string payload;
        for (std::size_t at = 0; (at = body.find("\x1b_G", at)) != std::string::npos;) {
            std::size_t semi = body.find(';', at), stop = body.find("\x1b\\", at);
            payload += body.substr(semi + 1, stop - semi - 1);
            at = stop;
        }
        std::ofstream(scratch.root / "shown.png", std::ios::binary) << base64Decoded(payload);
        ASSERT_TRUE(test::readPng((scratch.root / "shown.png").string(), image));
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 400);
    }
    // The same picture as SAMPLE.png, the preview written beside the plot.
    test::PngImage written;
    ASSERT_TRUE(test::readPng((data / "SAMPLE.png").string(), written));
    int litWritten = 0, litShown = 0, missing = 0;
    auto lit = [](const test::PngImage& im, int x, int y) {
        auto p = im.at(x, y);
        return p[0] + p[1] + p[2] > 0;
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) litShown += lit(image, x, y);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!lit(written, x, y)) continue;
            ++litWritten;
            // Where that pixel lands in the image shown.
            int sx = x * image.width / 640, sy = y * image.height / 400;
            if (!lit(image, sx, sy)) ++missing;
        }
    EXPECT_GT(litWritten, 2000);
    EXPECT_GT(litShown, litWritten / 3);
    EXPECT_EQ(missing, 0);
}

INSTANTIATE_TEST_SUITE_P(Protocols, InlinePreview,
                         ::testing::Values(PreviewCase{"sixel", "F"}, PreviewCase{"kitty", "F"},
                                           PreviewCase{"sixel", "H"}, PreviewCase{"kitty", "H"}),
                         [](const auto& info) { return std::string(info.param.protocol) + info.param.key; });

// The documented batch key for the preview alone: V (or no key) writes
// NAME.png and needs no plotter; P asks the plotter for its paper first and
// fails without one. --help says so.
TEST(BatchPreviewKey, VIsThePreviewOnlyAndPNeedsThePlotter) {
    const fs::path tavik = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
    std::string help;
    ASSERT_EQ(run(shellQuoted(tavik) + " --help", help), 0);
    EXPECT_NE(help.find("V (or no KEY) the preview only"), std::string::npos) << help;
    EXPECT_NE(help.find("P paper set-up: asks the plotter for its paper"), std::string::npos) << help;

    Scratch scratch("batch-preview");
    const fs::path source(TAVIK_SOURCE_DIR);
    for (const char* ext : {".td", ".JG1", ".JG2", ".JG3", ".JK"})
        fs::copy_file(source / "examples" / "data" / (std::string("SAMPLE") + ext), scratch.root / (std::string("SAMPLE") + ext));
    // work.mem names a plotter that is not there.
    fs::create_directories(scratch.root / "home");
    for (const auto& e : fs::directory_iterator(source / "examples" / "home"))
        fs::copy_file(e.path(), scratch.root / "home" / e.path().filename());
    std::string work = readFile(scratch.root / "home" / "work.mem");
    std::size_t line3 = work.find("\r\n", work.find("\r\n") + 2) + 2;
    work = work.substr(0, line3) + "/dev/tavik-no-plotter" + work.substr(work.find("\r\n", line3));
    std::ofstream(scratch.root / "home" / "work.mem", std::ios::binary) << work;
    const std::string batch = "cd " + shellQuoted(scratch.root) + " && TAVIK=" + shellQuoted(scratch.root / "home") +
                              " LC_ALL=C.UTF-8 " + shellQuoted(tavik) + " SAMPLE ";
    std::string log;
    EXPECT_EQ(run(batch + "V </dev/null 2>&1", log), 0) << log;
    EXPECT_TRUE(fs::exists(scratch.root / "SAMPLE.png")) << log;
    EXPECT_FALSE(fs::exists(scratch.root / "SAMPLE.hpl")) << log;
    fs::remove(scratch.root / "SAMPLE.png");
    EXPECT_EQ(run(batch + "P </dev/null 2>&1", log), 1) << log;
    EXPECT_NE(log.find("/dev/tavik-no-plotter"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(scratch.root / "SAMPLE.png")) << log;
}

}  // namespace
}  // namespace tavik
