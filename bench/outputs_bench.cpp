// The DXF and printer outputs on the plot of the maximum-capacity project:
// tavkdxf against hp2xx -m dxf on the same file, and hpglp writing the PDF,
// with their peak memory, measured in the same run. Prints one line. Targets:
// tavkdxf at most as long as hp2xx, hpglp at most 1 s, each at most 64 MB.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace fs = std::filesystem;
using tavik::bench::Run;
using tavik::bench::median;
using tavik::bench::timed;

namespace {

const tavik::bench::Failure fail{"outputs_bench"};

}  // namespace

int main(int argc, char** argv) {
    // tavik, tavkdxf and hpglp lie beside this binary.
    const fs::path bin = fs::canonical(fs::path(argc > 0 ? argv[0] : "outputs_bench")).parent_path();
    for (const char* name : {"tavik", "tavkdxf", "hpglp"})
        if (!fs::exists(bin / name)) return fail((bin / name).string() + " is missing");

    fs::path root;
    if (!tavik::bench::makeScratchDirectory("tavik_outputs_bench", root))
        return fail("cannot make a temporary directory");
    std::string data, home, message;
    const std::string waku = " 0             0             33640         23760\r\n";
    if (!tavik::bench::prepareMaxPlot(root, waku, data, home, message))
        return fail(message);
    if (!timed({(bin / "tavik").string(), "MAXPROJ", "F"}, data, {"TAVIK=" + home}).ok)
        return fail("tavik MAXPROJ F failed");
    const std::uintmax_t bytes = fs::file_size(data + "MAXPROJ.hpl");

    const int rounds = 5;
    std::vector<double> dxf, hp2xx, pdf;
    long peakDxf = 0, peakPdf = 0;
    for (int r = 0; r < rounds; ++r) {
        Run d = timed({(bin / "tavkdxf").string(), "MAXPROJ.hpl"}, data, {});
        if (!d.ok) return fail("tavkdxf failed");
        dxf.push_back(d.milliseconds);
        peakDxf = std::max(peakDxf, d.peakKilobytes);

        Run h = timed({"hp2xx", "-q", "-m", "dxf", "-f", "hp2xx.dxf", "MAXPROJ.hpl"}, data, {});
        if (!h.ok) return fail("hp2xx failed (is it installed?)");
        hp2xx.push_back(h.milliseconds);

        Run p = timed({(bin / "hpglp").string(), "-o", "MAXPROJ.pdf", "MAXPROJ.hpl"}, data, {"HOME=" + root.string()});
        if (!p.ok) return fail("hpglp failed");
        pdf.push_back(p.milliseconds);
        peakPdf = std::max(peakPdf, p.peakKilobytes);
    }
    const std::uintmax_t dxfBytes = fs::file_size(data + "MAXPROJ.dxf");
    const std::uintmax_t pdfBytes = fs::file_size(data + "MAXPROJ.pdf");
    fs::remove_all(root);

    double td = median(dxf), th = median(hp2xx), tp = median(pdf);
    std::printf("outputs: maximum project's plot (%ju bytes of HP-GL): tavkdxf %.1f ms (%ju bytes of DXF), "
                "hp2xx -m dxf %.1f ms, ratio %.2f (target <= 1), peak %.1f MB; hpglp %.1f ms (target <= 1000, "
                "%ju bytes of PDF), peak %.1f MB (targets <= 64), median of %d\n",
                bytes, td, dxfBytes, th, td / th, static_cast<double>(peakDxf) / 1024.0, tp, pdfBytes,
                static_cast<double>(peakPdf) / 1024.0, rounds);
    return 0;
}
