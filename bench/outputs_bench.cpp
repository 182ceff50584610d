// The three plot converters against the peer, hp2xx, on the same files,
// measured in one run as a user times them: each a whole process (spawned,
// its wall time from start to exit, flushes included), ours and the peer
// alternating, the median of several runs, with the peak memory. Prints one
// line per target:
//   sorvak          <= 0.3 x hp2xx -m dxf on the largest plot whose labels fit
//                   the JWC string area (this project at 86 stations: at 87
//                   and more the labels exceed it and sorvak refuses);
//   tavkdxf         <= 0.5 x hp2xx -m dxf on the maximum project's plot;
//   hpglp (PDF)     <= 1.5 x hp2xx -m eps on the maximum project's plot;
//   peak memory of each <= 16 MB on the maximum plot and <= 64 MB on a plot
//   of two million instructions (500,000 pen-up/pen-down pairs, and the same
//   strokes as one pen's run of PA, PU, PD, PU);
// and, for the record, each on a plot of one instruction (start-up and the
// end of a run alone), with the CPU time and the page faults of every run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace fs = std::filesystem;
using tavik::bench::Run;
using tavik::bench::median;
using tavik::bench::timed;

namespace {

const tavik::bench::Failure fail{"outputs_bench"};

struct Measured {
    std::vector<double> ours, peer, oursCpu;
    long peakKilobytes = 0;
    long minorFaults = 0;
};

// Runs ours and the peer alternately; false when one fails.
bool compare(const std::vector<std::string>& ours, const std::vector<std::string>& peer, const std::string& dir,
             int rounds, Measured& m) {
    for (int r = 0; r < rounds; ++r) {
        Run a = timed(ours, dir, {"HOME=" + dir});
        if (!a.ok) return false;
        m.ours.push_back(a.milliseconds);
        m.oursCpu.push_back(a.cpuMilliseconds);
        m.peakKilobytes = std::max(m.peakKilobytes, a.peakKilobytes);
        m.minorFaults = std::max(m.minorFaults, a.minorFaults);
        Run b = timed(peer, dir, {});
        if (!b.ok) return false;
        m.peer.push_back(b.milliseconds);
    }
    return true;
}

void report(const char* what, const Measured& m, double target, long peakTargetMb) {
    double a = median(m.ours), b = median(m.peer);
    // A target of 0: none, the figure is for the record.
    const std::string ratioTarget = target > 0 ? " (target <= " + std::to_string(target).substr(0, 3) + ")" : "";
    const std::string peakTarget = peakTargetMb > 0 ? " (target <= " + std::to_string(peakTargetMb) + ")" : "";
    std::printf("outputs: %s %.1f ms, peer %.1f ms, ratio %.2f%s, peak %.1f MB%s; ours %.1f ms of CPU, %ld page faults\n",
                what, a, b, a / b, ratioTarget.c_str(), static_cast<double>(m.peakKilobytes) / 1024.0,
                peakTarget.c_str(), median(m.oursCpu), m.minorFaults);
}

}  // namespace

int main(int argc, char** argv) {
    // tavik, sorvak, tavkdxf and hpglp lie beside this binary, or in the
    // directory given (the installed ones: outputs_bench /usr/local/bin).
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || argv[1][0] == '-'))) {
        std::fprintf(stderr, "usage: outputs_bench [DIRECTORY of tavik, sorvak, tavkdxf and hpglp]\n");
        return 2;
    }
    const fs::path bin = argc == 2 ? fs::absolute(argv[1])
                                   : fs::canonical(fs::path(argc > 0 ? argv[0] : "outputs_bench")).parent_path();
    for (const char* name : {"tavik", "sorvak", "tavkdxf", "hpglp"})
        if (!fs::exists(bin / name)) return fail((bin / name).string() + " is missing");

    fs::path root;
    if (!tavik::bench::makeScratchDirectory("tavik_outputs_bench", root))
        return fail("cannot make a temporary directory");
    std::string data, home, message;
    const std::string waku = " 0             0             33640         23760\r\n";
    if (!tavik::bench::prepareMaxPlot(root, waku, data, home, message)) return fail(message);
    if (!tavik::writeMaxProject(data, "LARGEJWC", message, 86)) return fail(tavik::toUtf8(message));
    for (const char* project : {"MAXPROJ", "LARGEJWC"})
        if (!timed({(bin / "tavik").string(), project, "F"}, data, {"TAVIK=" + home}).ok)
            return fail(std::string("tavik ") + project + " F failed");
    {
        std::ofstream two(data + "TWOMILL.hpl", std::ios::binary);
        two << "IN;\r\nIW 0,0,33640,23760;\r\nSP 1;\r\nPA;\r\n";
        for (long k = 0; k < 500000; ++k) {
            long x = (k * 37) % 33000, y = (k * 53) % 23000;
            two << "PU " << x << "," << y << ";\r\nPD " << x + 200 << "," << y + 100 << ";\r\n";
        }
        two << "SP 0;\r\nNR;\r\n";
        // The same strokes as one pen's run of "PA; PU; PD; PU;": two million
        // instructions again.
        std::ofstream run(data + "PENRUN.hpl", std::ios::binary);
        run << "IN;\r\nIW 0,0,33640,23760;\r\nSP 1;\r\n";
        for (long k = 0; k < 500000; ++k) {
            long x = (k * 37) % 33000, y = (k * 53) % 23000;
            run << "PA;\r\nPU " << x << "," << y << ";\r\nPD " << x + 200 << "," << y + 100 << ";\r\nPU;\r\n";
        }
        run << "SP 0;\r\nNR;\r\n";
    }
    const std::string hp2xx = "hp2xx";
    const int rounds = 7;
    Measured jwc, dxf, pdf, dxfTwo, pdfTwo, jwcTwo;
    if (!compare({(bin / "sorvak").string(), "LARGEJWC.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "LARGEJWC.hpl"},
                 data, rounds, jwc))
        return fail("sorvak or hp2xx failed on LARGEJWC.hpl (is hp2xx installed?)");
    if (!compare({(bin / "tavkdxf").string(), "MAXPROJ.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "MAXPROJ.hpl"},
                 data, rounds, dxf))
        return fail("tavkdxf or hp2xx failed on MAXPROJ.hpl");
    if (!compare({(bin / "hpglp").string(), "-o", "MAXPROJ.pdf", "MAXPROJ.hpl"},
                 {hp2xx, "-q", "-m", "eps", "-f", "peer.eps", "MAXPROJ.hpl"}, data, rounds, pdf))
        return fail("hpglp or hp2xx failed on MAXPROJ.hpl");
    if (!compare({(bin / "sorvak").string(), "TWOMILL.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "TWOMILL.hpl"},
                 data, 1, jwcTwo) ||
        !compare({(bin / "tavkdxf").string(), "TWOMILL.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "TWOMILL.hpl"},
                 data, 1, dxfTwo) ||
        !compare({(bin / "hpglp").string(), "-o", "TWOMILL.pdf", "TWOMILL.hpl"},
                 {hp2xx, "-q", "-m", "eps", "-f", "peer.eps", "TWOMILL.hpl"}, data, 1, pdfTwo))
        return fail("a converter or hp2xx failed on TWOMILL.hpl");
    Measured jwcRun, dxfRun;
    if (!compare({(bin / "sorvak").string(), "PENRUN.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "PENRUN.hpl"},
                 data, 1, jwcRun) ||
        !compare({(bin / "tavkdxf").string(), "PENRUN.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "PENRUN.hpl"},
                 data, 1, dxfRun))
        return fail("sorvak, tavkdxf or hp2xx failed on PENRUN.hpl");
    // Start-up and the end of a run alone: each converter on a plot of one
    // instruction, against hp2xx on the same.
    {
        std::ofstream tiny(data + "TINY.hpl", std::ios::binary);
        tiny << "IN;\r\n";
    }
    Measured startJwc, startDxf, startPdf;
    if (!compare({(bin / "sorvak").string(), "TINY.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "TINY.hpl"}, data,
                 rounds, startJwc) ||
        !compare({(bin / "tavkdxf").string(), "TINY.hpl"}, {hp2xx, "-q", "-m", "dxf", "-f", "peer.dxf", "TINY.hpl"},
                 data, rounds, startDxf) ||
        !compare({(bin / "hpglp").string(), "-o", "TINY.pdf", "TINY.hpl"},
                 {hp2xx, "-q", "-m", "eps", "-f", "peer.eps", "TINY.hpl"}, data, rounds, startPdf))
        return fail("a converter or hp2xx failed on a plot of one instruction");
    // sorvak cannot convert the maximum plot (its labels exceed the JWC
    // string area); its memory there is that of its refusal.
    Run refused = timed({(bin / "sorvak").string(), "MAXPROJ.hpl"}, data, {});
    const auto size = [&](const char* f) { return static_cast<double>(fs::file_size(data + f)) / 1048576.0; };
    std::printf("outputs: plots LARGEJWC %.1f MB, MAXPROJ %.1f MB, TWOMILL %.1f MB, PENRUN %.1f MB of HP-GL; median of %d\n",
                size("LARGEJWC.hpl"), size("MAXPROJ.hpl"), size("TWOMILL.hpl"), size("PENRUN.hpl"), rounds);
    report("sorvak LARGEJWC -> JWC vs hp2xx -m dxf:", jwc, 0.3, 16);
    report("tavkdxf MAXPROJ -> DXF vs hp2xx -m dxf:", dxf, 0.5, 16);
    report("hpglp MAXPROJ -> PDF vs hp2xx -m eps:", pdf, 1.5, 16);
    std::printf("outputs: sorvak refusing MAXPROJ (string area) peak %.1f MB (target <= 16)\n",
                static_cast<double>(refused.peakKilobytes) / 1024.0);
    report("sorvak start-up (one instruction):", startJwc, 0, 0);
    report("tavkdxf start-up (one instruction):", startDxf, 0, 0);
    report("hpglp start-up (one instruction, PDF):", startPdf, 0, 0);
    report("sorvak TWOMILL -> JWC vs hp2xx -m dxf:", jwcTwo, 1, 64);
    report("tavkdxf TWOMILL -> DXF vs hp2xx -m dxf:", dxfTwo, 1, 64);
    report("hpglp TWOMILL -> PDF vs hp2xx -m eps:", pdfTwo, 1.5, 64);
    report("sorvak PENRUN -> JWC vs hp2xx -m dxf:", jwcRun, 0, 64);
    report("tavkdxf PENRUN -> DXF vs hp2xx -m dxf:", dxfRun, 0, 64);
    fs::remove_all(root);
    return 0;
}
