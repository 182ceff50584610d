// Putting a LandXML profile into the project.
#include <algorithm>
#include <cmath>
#include <string>

#include "console/format_patterns.h"
#include "exchange/landxml.h"
#include "exchange/landxml_source.h"
#include "exchange/station_kinds.h"
#include "platform/sjis.h"
#include "project/profile_project.h"

namespace tavik {

namespace {

constexpr double kSameStation = 1e-6;

std::string whole(double n) {
    std::string s = generalNumber(n);
    return !s.empty() && s[0] == ' ' ? s.substr(1) : s;
}

// A chainage as a plus station writes it: up to three decimals, no
// trailing zeros ("15", "7.5").
std::string plusText(double v) {
    std::string s = formatWithPattern("#########.###", {v});
    s = s.substr(s.find_first_not_of(' '));
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string refusal(const LandXmlProfile& f, int line, int column, const std::string& reason) {
    return oneLine(f.fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason);
}

bool numericItem(const ProfileProject& p, int item) {
    return item >= 1 && item <= itemCountOf(p) && p.itemKind(item) != 0;
}

// A value as the project's files would give it back: rounded to the
// item's field.
float asStored(const std::string& pattern, double v) {
    std::string s = formatWithPattern(pattern, {v});
    if (s.find('%') != std::string::npos) return static_cast<float>(v);
    return static_cast<float>(numericPrefixValue(s));
}

// Whether the field holds the value (a wider one is written with a "%" and
// does not read back).
bool fitsField(const std::string& pattern, double v) {
    return std::isfinite(v) && formatWithPattern(pattern, {v}).find('%') == std::string::npos;
}

const char* const kGroundField = " #####.###";

// Where each ProfAlign goes: a plan line (1..6) or the profile height (0).
struct Target {
    int plan = 0;  // 0: item 5
    std::string name;
    int taken = -1;  // index of the ProfAlign
};

}  // namespace

bool generateIntervalStations(ProfileProject& p, double start, double end, double interval,
                              const std::vector<double>& pluses, std::string& message) {
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(interval) || interval <= 0 || end < start) {
        message = "no stations can be made every " + whole(interval) + " m from " + whole(start) + " to " + whole(end);
        return false;
    }
    if ((end - start) / interval > kMaxStations) {
        message = "stations every " + whole(interval) + " m over " + whole(end - start) + " m are more than a project holds (332)";
        return false;
    }
    std::vector<double> at;
    for (int k = 0; start + k * interval <= end + kSameStation; ++k) at.push_back(start + k * interval);
    std::vector<double> extra(pluses);
    extra.push_back(end);
    for (double x : extra)
        if (std::isfinite(x) && x > start && x <= end + kSameStation) at.push_back(std::min(x, end));
    std::sort(at.begin(), at.end());
    std::vector<double> stations;
    for (double x : at)
        if (stations.empty() || x - stations.back() > kSameStation) stations.push_back(x);
    if (stations.size() > static_cast<std::size_t>(kMaxStations)) {
        message = whole(static_cast<double>(stations.size())) + " stations are more than a project holds (332)";
        return false;
    }
    for (double x : stations)
        if (!fitsField(p.itemFormat(4), x)) {
            message = "the chainage " + whole(x) + " does not fit item 4's field";
            return false;
        }
    const int n = itemCountOf(p);
    for (int s = 1; s <= static_cast<int>(stations.size()); ++s) {
        double x = stations[static_cast<std::size_t>(s - 1)];
        double count = (x - start) / interval;
        double k = std::floor(count + 1e-9);
        double plus = x - start - k * interval;
        std::string name = "No." + whole(k);
        if (plus > kSameStation * 1000) name += "+" + plusText(plus);
        for (int i = 1; i <= n; ++i) {
            if (p.itemKind(i) == 0)
                p.textValues(p.itemRow(i), s) = i == 1 ? name : "";
            else
                p.numericValues(p.itemRow(i), s) = i == 4 ? asStored(p.itemFormat(4), x) : 0.0f;
        }
    }
    p.penCountPairs(2) = static_cast<std::int16_t>(stations.size());
    return true;
}

bool importLandXml(ProfileProject& project, const LandXmlProfile& f, const LandXmlImportOptions& options,
                   std::vector<LandXmlChange>& changes, std::string& message) {
    changes.clear();
    ProfileProject p = project;
    const int alignLine = f.alignmentLine, alignColumn = f.alignmentColumn;

    // --- Stations ---
    if (!numericItem(p, 4)) {
        message = refusal(f, alignLine, alignColumn, "item 4 (the chainage) is not a numeric item in the project");
        return false;
    }
    if (options.interval > 0) {
        if (stationCountOf(p) > 0) {
            message = refusal(f, alignLine, alignColumn,
                              "--interval makes the stations of a project that has none (this one has " +
                                  whole(stationCountOf(p)) + ")");
            return false;
        }
        double start = f.staStart, end = f.staStart + f.length;
        std::vector<double> pluses;
        double lo = INFINITY, hi = -INFINITY;
        for (const ProfileAlignment& a : f.alignments)
            for (const VerticalPoint& v : a.points) {
                pluses.push_back(v.station);
                lo = std::min(lo, v.station);
                hi = std::max(hi, v.station);
            }
        for (const ProfileSurface& s : f.surfaces)
            for (double x : s.stations) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        if (!(f.length > 0) && lo <= hi) {
            start = lo;
            end = hi;
        }
        std::string why;
        if (!generateIntervalStations(p, start, end, options.interval, pluses, why)) {
            message = refusal(f, alignLine, alignColumn, why);
            return false;
        }
        changes.push_back({"stations: " + whole(stationCountOf(p)) + " made every " + whole(options.interval) + " m"});
    } else if (stationCountOf(p) == 0 && !f.crossSections.empty()) {
        if (f.tooManyCrossSections) {
            message = refusal(f, alignLine, alignColumn, "more CrossSect elements than a project holds stations (332)");
            return false;
        }
        for (std::size_t k = 0; k < f.crossSections.size(); ++k) {
            const CrossSection& c = f.crossSections[k];
            if (k > 0 && c.station <= f.crossSections[k - 1].station) {
                message = refusal(f, c.line, c.column, "stations not increasing");
                return false;
            }
            if (!fitsField(p.itemFormat(4), c.station)) {
                message = refusal(f, c.line, c.column, "a chainage that does not fit item 4's field");
                return false;
            }
            TextConversion t = utf8ToSjis(c.name);
            if (!t.ok || t.text.find_first_of("\"\r\n") != std::string::npos ||
                std::any_of(t.text.begin(), t.text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; })) {
                message = refusal(f, c.line, c.column,
                                  "a station name the data files cannot hold (a double quote, a control character "
                                  "or a character without Shift-JIS)");
                return false;
            }
        }
        const int n = itemCountOf(p);
        int s = 0;
        for (const CrossSection& c : f.crossSections) {
            ++s;
            std::string name = utf8ToSjis(c.name).text;
            for (int i = 1; i <= n; ++i) {
                if (p.itemKind(i) == 0)
                    p.textValues(p.itemRow(i), s) = i == 1 ? name : "";
                else
                    p.numericValues(p.itemRow(i), s) = i == 4 ? asStored(p.itemFormat(4), c.station) : 0.0f;
            }
        }
        p.penCountPairs(2) = static_cast<std::int16_t>(s);
        changes.push_back({"stations: " + whole(s) + " made from the CrossSect names"});
    }
    const int S = stationCountOf(p);
    if (S == 0 && !f.alignments.empty()) {
        message = refusal(f, alignLine, alignColumn,
                          "the project has no stations and the file names none (CrossSect): make them with --interval");
        return false;
    }
    auto distance = [&](int s) -> double { return p.numericValues(p.itemRow(4), s); };
    auto code = [&](int s) -> const std::string& { return p.textValues(p.itemRow(1), s); };

    // --- Ground lines ---
    std::vector<int> lineOf(f.surfaces.size(), 0);
    bool used[kMaxGroundLines + 1] = {};
    for (std::size_t k = 0; k < f.surfaces.size(); ++k) {
        int g = f.surfaces[k].mark.groundLine;
        if (g >= 1 && g <= kMaxGroundLines && !used[g]) {
            lineOf[k] = g;
            used[g] = true;
        }
    }
    for (std::size_t k = 0; k < f.surfaces.size(); ++k) {
        if (lineOf[k]) continue;
        int g = 1;
        while (g <= kMaxGroundLines && used[g]) ++g;
        if (g > kMaxGroundLines) {
            message = refusal(f, f.surfaces[k].line, f.surfaces[k].column,
                              "more ground lines than a project holds (14)");
            return false;
        }
        lineOf[k] = g;
        used[g] = true;
    }
    const int oldLines = groundLineCountOf(p);
    int lines = oldLines;
    for (int g : lineOf) lines = std::max(lines, g);
    for (int g = oldLines + 1; g <= lines; ++g) {
        p.penCountPairs(2 * g + 1) = 1;  // a new line is drawn with pen 1, solid
        p.penCountPairs(2 * g + 2) = 0;
    }
    p.groundLineCount() = static_cast<float>(lines);
    for (const ProfileSurface& s : f.surfaces)
        for (std::size_t j = 0; j < s.stations.size(); ++j)
            if (!fitsField(kGroundField, s.stations[j]) || !fitsField(kGroundField, s.heights[j])) {
                message = refusal(f, s.line, s.column,
                                  "a point (" + whole(s.stations[j]) + " " + whole(s.heights[j]) +
                                      ") that does not fit a ground line's fields (-9999.999 to 99999.999)");
                return false;
            }
    for (std::size_t k = 0; k < f.surfaces.size(); ++k) {
        const ProfileSurface& s = f.surfaces[k];
        int g = lineOf[k];
        int before = g <= oldLines ? groundPointCountOf(project, g) : 0;
        int after = static_cast<int>(s.stations.size());
        int changed = 0;
        for (int j = 1; j <= after; ++j) {
            float d = asStored(kGroundField, s.stations[static_cast<std::size_t>(j - 1)]);
            float h = asStored(kGroundField, s.heights[static_cast<std::size_t>(j - 1)]);
            if (j <= before && (formatWithPattern(" #####.###", {p.groundDistance(g, j)}) !=
                                    formatWithPattern(" #####.###", {d}) ||
                                formatWithPattern(" #####.###", {p.groundHeight(g, j)}) !=
                                    formatWithPattern(" #####.###", {h})))
                ++changed;
            p.groundDistance(g, j) = d;
            p.groundHeight(g, j) = h;
        }
        for (int j = after + 1; j <= kMaxGroundPoints; ++j) p.groundDistance(g, j) = p.groundHeight(g, j) = 0;
        p.penCountPairs(2 * g + 2) = static_cast<std::int16_t>(after);
        changes.push_back({oneLine(utf8ToSjis(s.name).text) + " -> ground line " + whole(g) + ", " + whole(after) +
                           " points (" + whole(before) + " before): " +
                           whole(std::max(0, after - before)) + " added, " + whole(changed) +
                           " changed, " + whole(std::max(0, before - after)) + " removed"});
    }

    // --- Planned and profile heights ---
    std::vector<Target> targets;
    for (int q = 1; q <= planCountOf(p); ++q)
        if (numericItem(p, p.planItems(1, q)) && numericItem(p, p.planItems(2, q)))
            targets.push_back({q, planProfileName(p, q), -1});
    if (numericItem(p, 5)) targets.push_back({0, heightProfileName(p), -1});
    std::vector<int> targetOf(f.alignments.size(), -1);
    auto take = [&](std::size_t k, std::size_t t) {
        targets[t].taken = static_cast<int>(k);
        targetOf[k] = static_cast<int>(t);
    };
    for (std::size_t k = 0; k < f.alignments.size(); ++k) {
        const TavikMark& m = f.alignments[k].mark;
        for (std::size_t t = 0; t < targets.size(); ++t)
            if (targets[t].taken < 0 && ((m.plan && targets[t].plan == m.plan) || (m.item == 5 && targets[t].plan == 0))) {
                take(k, t);
                break;
            }
    }
    for (std::size_t k = 0; k < f.alignments.size(); ++k) {
        if (targetOf[k] >= 0) continue;
        std::string name = utf8ToSjis(f.alignments[k].name).text;
        for (std::size_t t = 0; t < targets.size(); ++t)
            if (targets[t].taken < 0 && targets[t].name == name) {
                take(k, t);
                break;
            }
    }
    for (std::size_t k = 0; k < f.alignments.size(); ++k) {
        if (targetOf[k] >= 0) continue;
        for (std::size_t t = 0; t < targets.size(); ++t)
            if (targets[t].taken < 0) {
                take(k, t);
                break;
            }
        if (targetOf[k] < 0) {
            message = refusal(f, f.alignments[k].line, f.alignments[k].column,
                              "ProfAlign " + utf8ToSjis(f.alignments[k].name).text +
                                  ": no plan line or height item of the project is left to take it");
            return false;
        }
    }
    for (std::size_t k = 0; k < f.alignments.size(); ++k) {
        const ProfileAlignment& a = f.alignments[k];
        const Target& t = targets[static_cast<std::size_t>(targetOf[k])];
        const double first = a.points.front().station, last = a.points.back().station;
        int atFirst = 0, atLast = 0;
        for (const VerticalPoint& v : a.points) {
            if (std::fabs(v.station - first) <= kSameStation) ++atFirst;
            if (std::fabs(v.station - last) <= kSameStation) ++atLast;
        }
        int stations = 0, changed = 0, outside = 0;
        int tooWide = 0;  // the item whose field a height does not fit
        double wide = 0;
        auto put = [&](int item, int s, double v) {
            const std::string& pattern = p.itemFormat(item);
            if (v != -99 && !fitsField(pattern, v)) {
                if (!tooWide) {
                    tooWide = item;
                    wide = v;
                }
                return 0;  // refused below
            }
            float stored = v == -99 ? -99.0f : asStored(pattern, v);
            float& cell = p.numericValues(p.itemRow(item), s);
            return formatWithPattern(pattern, {cell}) != formatWithPattern(pattern, {stored}) ? (cell = stored, 1)
                                                                                              : (cell = stored, 0);
        };
        std::string what;
        if (t.plan == 0) {
            what = "profile heights (item 5)";
            for (int s = 1; s <= S; ++s) {
                if (!isProfileStation(code(s))) continue;
                double behind, ahead;
                if (!heightsAt(a, distance(s), behind, ahead)) {
                    ++outside;
                    continue;
                }
                ++stations;
                changed += put(5, s, ahead);
            }
        } else {
            int fh1 = p.planItems(1, t.plan), fh2 = p.planItems(2, t.plan);
            what = "plan line " + whole(t.plan) + " (items " + whole(fh1) + ", " + whole(fh2) + ")";
            for (int s = 1; s <= S; ++s) {
                if (isStructureRecord(code(s))) continue;
                double x = distance(s), behind = -99, ahead = -99;
                int c = 0;
                if (heightsAt(a, x, behind, ahead)) {
                    ++stations;
                    // A line begins or ends at a station of one PVI; two
                    // there carry the height on the outer side too.
                    if (std::fabs(x - first) <= kSameStation && atFirst < 2) behind = -99;
                    if (std::fabs(x - last) <= kSameStation && atLast < 2) ahead = -99;
                } else {
                    ++outside;
                    behind = ahead = -99;
                }
                c += put(fh1, s, behind);
                c += put(fh2, s, ahead);
                changed += c ? 1 : 0;
            }
        }
        if (tooWide) {
            message = refusal(f, a.line, a.column,
                              "a height " + whole(wide) + " that does not fit item " + whole(tooWide) + "'s field");
            return false;
        }
        std::string line = utf8ToSjis(a.name).text + " -> " + what + ", " + whole(stations) + " stations: " +
                           whole(changed) + " changed";
        if (outside) line += ", " + whole(outside) + (t.plan ? " outside the line (no value)" : " outside the line (kept)");
        changes.push_back({oneLine(line)});
    }
    if (changes.empty()) {
        message = refusal(f, alignLine, alignColumn,
                          "nothing to import: the alignment's profile has no ProfSurf or ProfAlign");
        return false;
    }
    project = std::move(p);
    return true;
}

}  // namespace tavik
