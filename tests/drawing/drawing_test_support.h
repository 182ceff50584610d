// Helpers of the drawing tests: a small project to build on, a drawing run
// on a memory sink with the plain transform (400 plotter units and 10 pixels
// per drawing unit, plotter origin 0), and the expected HP-GL records
// spelled out from their record formats.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/drawing_run.h"
#include "plot/plot_channels.h"
#include "project/profile_project.h"

namespace tavik::test {

// Items 1, 2 text, 3.. numeric, `items` in use; the station table empty.
inline ProfileProject baseProject(int items = 9) {
    ProfileProject p;
    resetForStartup(p);
    p.itemCount() = static_cast<float>(items);
    assignRowsByKind(p);
    for (int i = 1; i <= items; ++i) p.itemFormatCode(i) = 93;
    computeItemLayout(p, items);
    p.horizontalScale() = 100;  // 1 m along the line = 1 cm of paper
    p.verticalScale() = 100;    // 1 m of height = 1 cm of paper
    p.datumLevel() = 10;
    p.boldPen() = 1;
    p.textPen() = 7;
    return p;
}

// Station j: its name (item 1), cumulative distance (item 4) and height (item 5).
inline void setStation(ProfileProject& p, int j, const std::string& name, float distance, float height) {
    p.textValues(p.itemRow(1), j) = name;
    p.numericValues(p.itemRow(4), j) = distance;
    p.numericValues(p.itemRow(5), j) = height;
    if (p.penCountPairs(2) < j) p.penCountPairs(2) = static_cast<std::int16_t>(j);
}

inline void setValue(ProfileProject& p, int item, int j, float v) { p.numericValues(p.itemRow(item), j) = v; }

// A run on a memory sink; layout from the project with profileBaseY and
// relDistance filled in as the plot sequence does.
struct TestRun {
    ProfileProject project;
    PlotOutput out;
    PlotTransform t;
    std::unique_ptr<DrawingRun> run;

    explicit TestRun(ProfileProject p) : project(std::move(p)) {
        openMemoryOutput(out);
        for (int i = 1; i <= 9; ++i) out.penColourTable[static_cast<std::size_t>(i)] = static_cast<float>(i);
        t.screenOriginX = 100;
        t.screenOriginY = 300;
        run = std::make_unique<DrawingRun>(DrawingRun{project, out, t});
        float first = project.numericValues(project.itemRow(4), 1);
        for (int j = 1; j <= project.stationCount(); ++j)
            run->layout.relDistance[static_cast<std::size_t>(j)] = project.numericValues(project.itemRow(4), j) - first;
    }
    DrawingRun& operator*() { return *run; }
};

// ---- expected records ---------------------------------------------------------

constexpr const char* CRLF = "\r\n";

inline std::string field(long v, int width = 8) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(width > static_cast<int>(s.size()) ? width - static_cast<int>(s.size()) : 0), ' ') + s;
}
inline std::string fixed(double v, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}
inline std::string rec(const std::string& text) { return text + CRLF; }
inline std::string sp(int pen) { return rec("SP" + field(pen, 2) + ";"); }
inline std::string pa(long x, long y) { return rec("PA;") + rec("PU" + field(x) + "," + field(y) + ";"); }
inline std::string pd(long x, long y) { return rec("PD" + field(x) + "," + field(y) + ";") + rec("PU;"); }
inline std::string pu(long x, long y) { return rec("PU" + field(x) + "," + field(y) + ";"); }
// A solid line between two points in plotter units.
inline std::string line(long x1, long y1, long x2, long y2) { return pa(x1, y1) + pd(x2, y2); }
// A dashed or chain line: the line-type record around it.
inline std::string styledLine(const std::string& lt, long x1, long y1, long x2, long y2) {
    return rec(lt) + line(x1, y1, x2, y2) + rec("LT;");
}
inline std::string arc(const std::string& lt, long x, long y, long cx, long cy) {
    return rec("CT0;") + rec(lt) + pa(x, y) + rec("PD;") + rec("AA" + field(cx) + "," + field(cy) + "," + field(90) + ";") +
           rec("LT;");
}
inline std::string direction(const std::string& cosText, const std::string& sinText) {
    return rec("DI " + cosText + "," + sinText + ";");
}
inline const std::string kUpward = "DI     0.0,  100.0;\r\n";   // angle pi/2
inline const std::string kRightward = "DI   100.0,    0.0;\r\n";  // angle 0

// JIS X 0208 codes of the double-byte characters the tests label with.
inline const std::map<std::string, std::string>& jisCodes() {
    static const std::map<std::string, std::string> codes = {
        {"\x81\x40", "\x21\x21"},  // ideographic space
        {"\x8d\x86", "\x39\x66"},  // 号
        {"\x83\x7d", "\x25\x5e"},  // マ
        {"\x83\x93", "\x25\x73"},  // ン
        {"\x83\x7a", "\x25\x5b"},  // ホ
        {"\x81\x7c", "\x21\x5d"},  // full-width minus
        {"\x83\x8b", "\x25\x6b"},  // ル
    };
    return codes;
}

// The text part of a label of height H: set selection, then per character
// its size records on a change of class and its "LB" record, then "PU;".
inline std::string labelText(float H, const std::string& text) {
    std::string s = rec("CS0;CA101;DV0;");
    int state = 0;
    auto sizes = [&](double esw, double esh, double siw, double sih) {
        s += rec("ES" + fixed(esw, 12, 5) + "," + fixed(esh, 11, 5) + ";");
        s += rec("SI" + fixed(siw, 12, 5) + "," + fixed(sih, 11, 5) + ";");
    };
    const double h = H, half = H / 2.0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        bool dbl = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
        int cls = dbl ? 1 : (b == ',' || b == '.') ? 2 : 3;
        if (cls != state) {
            if (cls == 1) {
                s += rec("SA;");
                sizes(half * 1.1, h * 1.2, half * 2, h * 1.12);
            } else {
                if (state == 0 || state == 1) s += rec("SS;");
                if (cls == 2) sizes(half * 0.6, h, half * 2 / 3, h);
                else sizes(half, h, half, h);
            }
            state = cls;
        }
        if (dbl) {
            std::string jis = jisCodes().at(text.substr(i, 2));
            s += rec("LB" + jis + "\x03");
            i += 2;
        } else {
            s += rec(std::string("LB") + text[i] + "\x03");
            i += 1;
        }
    }
    return s + rec("PU;");
}

// A whole label: direction, move to its start point, text.
inline std::string label(const std::string& dir, long sx, long sy, float H, const std::string& text) {
    return dir + pa(sx, sy) + labelText(H, text);
}

// Splits records at CR LF, for readable failure messages.
inline std::vector<std::string> records(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(s.substr(start) + "<no CR LF>");
            break;
        }
        out.push_back(s.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

}  // namespace tavik::test
