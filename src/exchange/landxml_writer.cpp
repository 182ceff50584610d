// Writing the project as LandXML 1.2.
#include <cmath>
#include <set>

#include "console/format_patterns.h"
#include "exchange/landxml.h"
#include "exchange/landxml_source.h"
#include "exchange/station_kinds.h"
#include "platform/sjis.h"
#include "project/profile_project.h"

namespace tavik {

namespace {

const char* const kNamespace = "http://www.landxml.org/schema/LandXML-1.2";

std::string whole(int n) {
    std::string s = generalNumber(static_cast<double>(n));
    return !s.empty() && s[0] == ' ' ? s.substr(1) : s;
}

// A number with `decimals` decimals, as the fields of the data files hold it.
std::string decimal(double v, int decimals) {
    std::string pattern(13, '#');
    if (decimals > 0) pattern += "." + std::string(static_cast<std::size_t>(decimals), '#');
    std::string s = formatWithPattern(pattern, {v});
    std::size_t first = s.find_first_not_of(' ');
    s = first == std::string::npos ? "0" : s.substr(first);
    if (s.find('%') != std::string::npos) {
        s = generalNumber(v);
        if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    }
    return s;
}

// XML text for an attribute or element (UTF-8 in): the five markup
// characters and the line characters as references; the control characters
// XML 1.0 cannot hold at all become U+FFFD.
std::string escaped(std::string_view utf8, bool& replaced) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\xEF\xBF\xBD";
                replaced = true;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A project text (Shift-JIS) as XML text, with a warning when a byte had
// no character.
struct TextOut {
    std::vector<std::string>& warnings;
    std::string operator()(const std::string& sjisText) {
        TextConversion t = sjisToUtf8(sjisText);
        bool replaced = !t.ok;
        std::string s = escaped(t.text, replaced);
        if (replaced) warnings.push_back(sjisText + ": a byte that is no character written as U+FFFD");
        return s;
    }
};

std::string trimmed(const std::string& s) {
    std::size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

int decimalsOf(const ProfileProject& p, int item) {
    int code = static_cast<int>(std::lround(p.itemFormatCode(item)));
    int d = code - 10 * (code / 10);
    return d < 0 ? 0 : d;
}

bool numericItem(const ProfileProject& p, int item) {
    return item >= 1 && item <= itemCountOf(p) && p.itemKind(item) != 0;
}

float valueOf(const ProfileProject& p, int item, int station) { return p.numericValues(p.itemRow(item), station); }

// The first caption line of the band item `item` is written in; empty when
// it is written in none.
std::string captionOf(const ProfileProject& p, int item) {
    if (item < 1 || item > itemCountOf(p)) return "";
    int band = p.itemPlacement(2 * item - 1);
    if (band < 1 || band > bandCountOf(p)) return "";
    return trimmed(p.textValues(0, ProfileProject::bandCaptionIndex(band, 1)));
}

// CoordGeom of an alignment and the CoordinateSystem of its file, copied
// element by element.
struct GeometryCopy : XmlElementVisitor {
    const std::string& wanted;
    XmlSource& src;
    GeometryCopy(const std::string& w, XmlSource& s) : wanted(w), src(s) {}
    std::string coordGeom, coordinateSystem;
    std::string angular = "radians", direction = "radians";  // of the geometry's file
    bool found = false, inAlignment = false;
    std::size_t alignmentDepth = 0, copyDepth = 0, skipDepth = 0;
    std::string* into = nullptr;
    bool pendingOpen = false;

    bool start(const std::vector<std::string>& path, XmlElement& e, std::string& why) override {
        const std::size_t d = path.size();
        if (into) {
            if (skipDepth) return true;
            if (!e.landXml) {
                skipDepth = d;
                return true;
            }
            if (pendingOpen) *into += ">";
            *into += "<" + e.name;
            for (auto& [n, v] : attributesOf(e.reader)) {
                if (n.find(':') != std::string::npos) continue;
                if (n.size() > 3 && n.ends_with("Ref")) {
                    why = src.refusal(e.line, e.column(),
                                      "the alignment's geometry refers to points (" + n +
                                          ") that are not carried over: give it with coordinates");
                    return false;
                }
                bool r = false;
                *into += " " + n + "=\"" + escaped(v, r) + "\"";
            }
            pendingOpen = true;
            return true;
        }
        if (d == 3 && e.landXml && path[1] == "Units" && (e.name == "Metric" || e.name == "Imperial")) {
            double toMetres = 1;
            if (!metricUnits(e, toMetres, angular, direction, why)) return false;
            if (toMetres != 1) {
                why = src.refusal(e.line, e.column(), "the geometry is not in metres: give it in metres");
                return false;
            }
            return true;
        }
        if (d == 2 && e.landXml && e.name == "CoordinateSystem" && coordinateSystem.empty()) {
            into = &coordinateSystem;
            copyDepth = d;
            pendingOpen = false;
            return start(path, e, why);
        }
        if (!found && d == 3 && e.landXml && e.name == "Alignment" && path[1] == "Alignments") {
            if (wanted.empty() || attributeOf(e.reader, "name") == wanted) {
                found = inAlignment = true;
                alignmentDepth = d;
            }
            return true;
        }
        if (inAlignment && d == alignmentDepth + 1 && e.landXml && e.name == "CoordGeom" && coordGeom.empty()) {
            into = &coordGeom;
            copyDepth = d;
            pendingOpen = false;
            return start(path, e, why);
        }
        return true;
    }
    bool end(const std::vector<std::string>& path, XmlElement& e, std::string&) override {
        const std::size_t d = path.size();
        if (into) {
            if (skipDepth) {
                if (d == skipDepth) skipDepth = 0;
                return true;
            }
            if (pendingOpen) {
                *into += "/>";
                pendingOpen = false;
            } else {
                *into += "</" + e.name + ">";
            }
            if (d == copyDepth) into = nullptr;
            return true;
        }
        if (inAlignment && d == alignmentDepth) inAlignment = false;
        return true;
    }
    bool text(const std::vector<std::string>&, const char* t, std::string&) override {
        if (!into || skipDepth) return true;
        if (pendingOpen) {
            *into += ">";
            pendingOpen = false;
        }
        bool r = false;
        *into += escaped(t, r);
        return true;
    }
};

// Names unique within the profile: a second one gets " (2)" and so on.
std::string uniqueName(std::set<std::string>& taken, const std::string& name) {
    std::string n = name;
    for (int k = 2; taken.count(n); ++k) n = name + " (" + whole(k) + ")";
    taken.insert(n);
    return n;
}

void tavikFeature(std::string& x, const char* label, int value) {
    x += "<Feature name=\"tavik\"><Property label=\"";
    x += label;
    x += "\" value=\"" + whole(value) + "\"/></Feature>";
}

}  // namespace

std::string groundLineProfileName(const ProfileProject&, int groundLine) {
    return sjis(u8"地盤") + whole(groundLine);
}

std::string heightProfileName(const ProfileProject& project) {
    std::string c = captionOf(project, 5);
    return c.empty() ? sjis(u8"高さ") : c;
}

std::string planProfileName(const ProfileProject& project, int plan) {
    std::string c = captionOf(project, project.planItems(1, plan));
    return c.empty() ? sjis(u8"計画") + whole(plan) : c;
}

bool exportLandXml(const ProfileProject& p, const std::string& name, const LandXmlExportOptions& options,
                   std::string& xml, std::vector<std::string>& warnings, std::string& message) {
    TextOut text{warnings};
    std::string coordGeom, coordinateSystem;
    std::string angular = "decimal degrees", direction = "decimal degrees";
    if (!options.geometryPath.empty() || !options.geometrySource.empty()) {
        XmlSource s;
        if (!options.geometryPath.empty()) {
            if (!openXmlSource(s, options.geometryPath, options.geometrySourceName, message)) return false;
        } else {
            s.fileName = options.geometrySourceName;
            s.memory = options.geometrySource;
        }
        GeometryCopy copy(options.geometryAlignment, s);
        if (!walkXml(s, copy, message)) return false;
        if (!copy.found) {
            message = s.refusal(1, 1,
                                options.geometryAlignment.empty()
                                    ? std::string("no Alignment in the file")
                                    : "no such alignment: " + utf8ToSjis(options.geometryAlignment).text);
            return false;
        }
        if (copy.coordGeom.empty()) warnings.push_back(options.geometrySourceName + ": the alignment has no CoordGeom");
        coordGeom = copy.coordGeom;
        coordinateSystem = copy.coordinateSystem;
        // The geometry's angles and directions keep the units they were given in.
        angular = copy.angular;
        direction = copy.direction;
    }

    const int S = stationCountOf(p);
    const int distanceItem = 4;
    const bool haveDistances = numericItem(p, distanceItem);
    const int distanceDecimals = haveDistances ? decimalsOf(p, distanceItem) : 3;
    auto distanceAt = [&](int s) -> double { return haveDistances ? valueOf(p, distanceItem, s) : 0.0; };
    double staStart = 0, length = 0;
    if (S > 0 && haveDistances) {
        staStart = distanceAt(1);
        length = std::max(0.0, static_cast<double>(distanceAt(S)) - staStart);
    }

    xml.clear();
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<LandXML xmlns=\"" + std::string(kNamespace) +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" + kNamespace + " " +
           kNamespace + "/LandXML-1.2.xsd\" date=\"" + options.date + "\" time=\"" + options.time +
           "\" version=\"1.2\" language=\"Japanese\" readOnly=\"false\">\n";
    bool replaced = false;
    xml += "  <Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
           "temperatureUnit=\"celsius\" pressureUnit=\"HPA\" angularUnit=\"" + escaped(angular, replaced) +
           "\" directionUnit=\"" + escaped(direction, replaced) + "\"/></Units>\n";
    if (!coordinateSystem.empty()) xml += "  " + coordinateSystem + "\n";
    const std::string shownName = text(name);
    xml += "  <Project name=\"" + shownName + "\"/>\n";
    xml += "  <Application name=\"tavik\" manufacturer=\"tavik\" version=\"" + options.applicationVersion + "\"/>\n";
    xml += "  <Alignments>\n";
    xml += "    <Alignment name=\"" + shownName + "\" staStart=\"" + decimal(staStart, distanceDecimals) +
           "\" length=\"" + decimal(length, distanceDecimals) + "\">\n";
    if (!coordGeom.empty()) xml += "      " + coordGeom + "\n";

    std::string profile;
    std::set<std::string> taken;
    // Ground lines, the points as stored.
    for (int g = 1; g <= groundLineCountOf(p); ++g) {
        int n = groundPointCountOf(p, g);
        std::string title = text(groundLineProfileName(p, g));
        if (n == 0) {
            warnings.push_back(groundLineProfileName(p, g) + ": no points, not written");
            continue;
        }
        profile += "        <ProfSurf name=\"" + uniqueName(taken, title) + "\">\n          <PntList2D>";
        for (int j = 1; j <= n; ++j) {
            if (j > 1) profile += (j - 1) % 5 == 0 ? "\n            " : " ";
            profile += decimal(p.groundDistance(g, j), 3) + " " + decimal(p.groundHeight(g, j), 3);
        }
        profile += "</PntList2D>\n          ";
        tavikFeature(profile, "groundLine", g);
        profile += "\n        </ProfSurf>\n";
    }

    // A line of heights along the stations as PVIs where its grade changes.
    auto writeAlign = [&](const std::string& title, const std::vector<double>& st, const std::vector<double>& h,
                          int decimals, const char* label, int value) {
        if (st.size() < 2) {
            warnings.push_back(title + ": fewer than two heights, not written");
            return;
        }
        std::vector<double> ks, kh;
        reduceToGradeChanges(st, h, 0.25 * std::pow(10.0, -decimals), ks, kh);
        profile += "        <ProfAlign name=\"" + uniqueName(taken, text(title)) + "\">\n";
        for (std::size_t k = 0; k < ks.size(); ++k)
            profile += "          <PVI>" + decimal(ks[k], distanceDecimals) + " " + decimal(kh[k], decimals) + "</PVI>\n";
        profile += "          ";
        tavikFeature(profile, label, value);
        profile += "\n        </ProfAlign>\n";
    };
    // Stations along the line in order; a station behind the one before is
    // left out (a LandXML line never runs back).
    auto addPoint = [&](std::vector<double>& st, std::vector<double>& h, double d, double v, int s) {
        if (!st.empty() && d < st.back()) {
            warnings.push_back(trimmed(p.textValues(p.itemRow(1), s)) + ": behind the station before it, left out of the line");
            return;
        }
        if (!st.empty() && d == st.back() && v == h.back()) return;
        st.push_back(d);
        h.push_back(v);
    };
    if (haveDistances && numericItem(p, 5)) {
        std::vector<double> st, h;
        for (int s = 1; s <= S; ++s) {
            if (!isProfileStation(p.textValues(p.itemRow(1), s))) continue;
            float v = valueOf(p, 5, s);
            if (v == -99) continue;
            addPoint(st, h, distanceAt(s), v, s);
        }
        if (!st.empty()) writeAlign(heightProfileName(p), st, h, decimalsOf(p, 5), "item", 5);
    }
    for (int q = 1; q <= planCountOf(p) && haveDistances; ++q) {
        int fh1 = p.planItems(1, q), fh2 = p.planItems(2, q);
        if (!numericItem(p, fh1) || !numericItem(p, fh2)) {
            warnings.push_back(planProfileName(p, q) + ": its FH1 or FH2 is not a numeric item, not written");
            continue;
        }
        // At the two ends of the line a height on the outer side (FH1 at
        // the first station, FH2 at the last) is written as a second PVI at
        // the station even when it equals the other: one PVI there means
        // the line begins or ends at the station.
        std::vector<int> along;
        for (int s = 1; s <= S; ++s)
            if (!isStructureRecord(p.textValues(p.itemRow(1), s)) &&
                (valueOf(p, fh1, s) != -99 || valueOf(p, fh2, s) != -99))
                along.push_back(s);
        std::vector<double> st, h;
        for (std::size_t k = 0; k < along.size(); ++k) {
            int s = along[k];
            float a = valueOf(p, fh1, s), b = valueOf(p, fh2, s);
            bool end = k == 0 || k + 1 == along.size();
            if (a != -99) addPoint(st, h, distanceAt(s), a, s);
            if (b != -99) {
                if (end && a != -99 && a == b) {
                    st.push_back(distanceAt(s));
                    h.push_back(b);
                } else {
                    addPoint(st, h, distanceAt(s), b, s);
                }
            }
        }
        writeAlign(planProfileName(p, q), st, h, std::max(decimalsOf(p, fh1), decimalsOf(p, fh2)), "plan", q);
    }
    if (!profile.empty()) xml += "      <Profile name=\"" + shownName + "\">\n" + profile + "      </Profile>\n";

    // The stations' names at their chainages.
    if (haveDistances && S > 0) {
        std::string sections;
        std::set<std::string> seen;
        for (int s = 1; s <= S; ++s) {
            const std::string& code = p.textValues(p.itemRow(1), s);
            if (isStructureRecord(code)) continue;
            std::string sta = decimal(distanceAt(s), distanceDecimals);
            if (!seen.insert(sta).second) {
                warnings.push_back(trimmed(code) + ": a second station at the same chainage, no CrossSect written for it");
                continue;
            }
            sections += "        <CrossSect sta=\"" + sta + "\" name=\"" + text(trimmed(code)) + "\"/>\n";
        }
        if (!sections.empty()) xml += "      <CrossSects>\n" + sections + "      </CrossSects>\n";
    }
    xml += "    </Alignment>\n  </Alignments>\n</LandXML>\n";
    return true;
}

}  // namespace tavik
