// HP-GL -> JWC conversion of a large plot file against hp2xx -m dxf on the
// same file, measured in the same run. Prints one line; the target is a ratio
// of at most 0.5.
//
// The plot file is written here in the records the plot output writes
// (moves, solid, dashed and chain lines, quarter arcs, circles, labels of
// single-byte text and Kanji, one "LB" line per character), until the
// drawing's maximum-capacity plot can be used instead.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "console/format_patterns.h"
#include "hpgl/jwc_conversion.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/process.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;
using tavik::bench::Clock;
using tavik::bench::millisecondsSince;

namespace {

const tavik::bench::Failure fail{"jwc_convert_bench"};

struct PlotWriter {
    std::string out;
    void record(const std::string& r) { out += r + "\r\n"; }
    void move(float x, float y) {
        record("PA;");
        record(tavik::formatWithPattern("PU########_,########;", {std::round(x), std::round(y)}));
    }
    void draw(float x, float y) {
        record(tavik::formatWithPattern("PD########_,########;", {std::round(x), std::round(y)}));
        record("PU;");
    }
    void line(float x1, float y1, float x2, float y2, int type) {
        if (type > 0) record(tavik::formatWithPattern("LT-3,###.###;", {type / 50.0 + 0.4}));
        if (type < 0) record(tavik::formatWithPattern("LT-5_,#####.###;", {type / 10.0 + 5}));
        move(x1, y1);
        draw(x2, y2);
        if (type != 0) record("LT;");
    }
    void quarterArc(float x, float y, float dx, float dy) {
        record("CT0;");
        record("LT;");
        move(x, y);
        record("PD;");
        record(tavik::formatWithPattern("AA########_,########_,########;",
                                        {std::round(x - dy / 2 + dx / 2), std::round(y + dy / 2 + dx / 2), 90}));
        record("LT;");
    }
    void circle(float x, float y, float r) {
        record("CT0;");
        move(x, y);
        record("CI" + tavik::generalNumberItem(r) + ";");
    }
    void label(float x, float y, const std::string& sjisText) {
        record("DI   100.0,    0.0;");
        move(x + 25, y + 25);
        record("CS0;CA101;DV0;");
        int state = 0;
        for (std::size_t i = 0; i < sjisText.size();) {
            unsigned char b = static_cast<unsigned char>(sjisText[i]);
            if (tavik::isSjisLeadByte(b) && i + 1 < sjisText.size()) {
                if (state != 1) {
                    record("SA;");
                    record("ES   0.27500,0.30000;");
                    record("SI   0.25000,0.28000;");
                    state = 1;
                }
                // Shift-JIS -> JIS X 0208.
                unsigned s1 = b, s2 = static_cast<unsigned char>(sjisText[i + 1]);
                unsigned row = (s1 <= 0x9F ? s1 - 0x70 : s1 - 0xB0) * 2;
                if (s2 < 0x9F) {
                    row -= 1;
                    s2 -= s2 >= 0x80 ? 0x20 : 0x1F;
                } else {
                    s2 -= 0x7E;
                }
                record(std::string("LB") + static_cast<char>(row) + static_cast<char>(s2) + "\x03");
                i += 2;
            } else {
                if (state != 3) {
                    if (state != 2) record("SS;");
                    record("ES   0.12500,0.25000;");
                    record("SI   0.12500,0.25000;");
                    state = 3;
                }
                record(std::string("LB") + static_cast<char>(b) + "\x03");
                i += 1;
            }
        }
        record("PU;");
    }
};

// Lines, arcs and circles first, then the labels: once a label has been
// read, every later pen-up ends a (mostly empty) text, and the JWC string
// area holds at most 65535 bytes.
std::string makePlot(std::size_t targetBytes) {
    PlotWriter w;
    w.record("IN;");
    w.record("IW        430.000        200.000      10430.000       7400.000;");
    for (int n = 0; w.out.size() < targetBytes; ++n) {
        float x = 430 + static_cast<float>(n % 400) * 25;
        float y = 200 + static_cast<float>((n / 400) % 280) * 25;
        w.record(tavik::formatWithPattern("SP##;", {n % 8 + 1}));
        w.line(x, y, x + 180, y + 40 * std::sin(static_cast<float>(n)), 0);
        w.line(x, y + 10, x + 120, y + 10, 5);
        w.line(x, y + 20, x + 120, y - 30, -2);
        if (n % 3 == 0) w.quarterArc(x, y, 40, 40);
        if (n % 7 == 0) w.circle(x + 50, y + 50, 20);
    }
    const std::string names[] = {tavik::sjis(u8"管渠"), "No.", tavik::sjis(u8"地盤高"), "GH=", tavik::sjis(u8"人孔")};
    for (int n = 0; n < 5000; ++n) {
        float x = 430 + static_cast<float>(n % 400) * 25;
        float y = 200 + static_cast<float>(n / 400) * 400;
        w.label(x, y, names[n % 5] + tavik::generalNumber(static_cast<double>(n) / 8).substr(1));
    }
    w.record("SP 0;");
    w.record("NR;");
    return w.out;
}

}  // namespace

// With a file name: only writes the plot file there.
int main(int argc, char** argv) {
    if (argc == 2) {
        std::string error;
        return tavik::writeFileAtomically(argv[1], makePlot(40u << 20), error) ? 0 : fail(error);
    }
    fs::path root;
    if (!tavik::bench::makeScratchDirectory("tavik_jwc_bench", root)) return fail("cannot make a temporary directory");
    const std::string base = (root / "maxplot").string();
    std::string error;
    const std::string plot = makePlot(40u << 20);
    if (!tavik::writeFileAtomically(base + ".hpl", plot, error)) return fail(error);

    const int rounds = 3;
    std::vector<double> ours, theirs;
    tavik::JwcConversionResult result;
    for (int r = 0; r < rounds; ++r) {
        tavik::HeadlessConsole backend;
        tavik::Console console(backend);
        Clock::time_point start = Clock::now();
        result = tavik::convertHpglToJwc(console, base, 1, (root / "nohome").string() + "/");
        ours.push_back(millisecondsSince(start));
        if (!result.ok) return fail(tavik::toUtf8(result.message));

        // hp2xx reports the plot output's alternate character set on
        // standard error; that is not a result line.
        std::fflush(stderr);
        int savedErr = ::dup(2);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        start = Clock::now();
        tavik::ProcessResult hp = tavik::runProcess({"hp2xx", "-q", "-m", "dxf", "-f", base + ".dxf", base + ".hpl"});
        theirs.push_back(millisecondsSince(start));
        ::dup2(savedErr, 2);
        ::close(savedErr);
        ::close(devNull);
        if (!hp.succeeded) return fail("hp2xx: " + tavik::toUtf8(hp.message));
    }
    std::uintmax_t jwcBytes = fs::file_size(base + ".jwc");
    fs::remove_all(root);

    double a = tavik::bench::median(ours), b = tavik::bench::median(theirs);
    std::printf("jwc_convert: %.1f MB HP-GL -> %.1f MB JWC in %.0f ms, hp2xx -m dxf %.0f ms, ratio %.2f "
                "(target <= 0.5, median of %d)\n",
                static_cast<double>(plot.size()) / 1048576.0, static_cast<double>(jwcBytes) / 1048576.0, a, b, a / b,
                rounds);
    return 0;
}
