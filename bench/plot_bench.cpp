// The batch plot of the maximum-capacity project (`tavik MAXPROJ F`: load,
// draw, plot file and preview PNG) against cp of the plot file it wrote and
// hp2xx merely reading that file, measured in the same run (median of 15
// rounds), with the peak memory of the plot. Prints one line. Targets: at
// most 3 x cp, at most half of hp2xx, at most 16 MB.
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

const tavik::bench::Failure fail{"plot_bench"};

}  // namespace

int main(int argc, char** argv) {
    // The tavik binary lies beside this one.
    std::string self = fs::canonical(fs::path(argc > 0 ? argv[0] : "plot_bench")).string();
    const std::string tavikBinary = (fs::path(self).parent_path() / "tavik").string();
    if (!fs::exists(tavikBinary)) return fail(tavikBinary + " is missing");

    fs::path root;
    if (!tavik::bench::makeScratchDirectory("tavik_plot_bench", root))
        return fail("cannot make a temporary directory");
    std::string data, home, message;
    const std::string waku = " 0             0             16158         11040\r\n";
    if (!tavik::bench::prepareMaxPlot(root, waku, data, home, message))
        return fail(message);
    const std::vector<std::string> env = {"TAVIK=" + home};

    const int rounds = 15;
    std::vector<double> plot, cp, hp2xx;
    long peak = 0;
    std::uintmax_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        Run p = timed({tavikBinary, "MAXPROJ", "F"}, data, env);
        if (!p.ok) return fail("tavik MAXPROJ F failed");
        plot.push_back(p.milliseconds);
        peak = std::max(peak, p.peakKilobytes);
        bytes = fs::file_size(data + "MAXPROJ.hpl");

        Run c = timed({"cp", "MAXPROJ.hpl", "copy.hpl"}, data, {});
        if (!c.ok) return fail("cp failed");
        cp.push_back(c.milliseconds);

        Run h = timed({"hp2xx", "-q", "-m", "hpgl", "-f", "/dev/null", "MAXPROJ.hpl"}, data, {});
        if (!h.ok) return fail("hp2xx failed (is it installed?)");
        hp2xx.push_back(h.milliseconds);
    }
    fs::remove_all(root);

    double tp = median(plot), tc = median(cp), th = median(hp2xx);
    std::printf("plot: batch plot of the maximum project (%ju bytes of HP-GL) %.1f ms, cp %.1f ms, ratio %.2f "
                "(target <= 3), hp2xx reading it %.1f ms, ratio %.2f (target <= 0.5), peak %.1f MB "
                "(target <= 16), median of %d\n",
                bytes, tp, tc, tp / tc, th, tp / th, static_cast<double>(peak) / 1024.0, rounds);
    return 0;
}
