// Vertical alignments: the heights of a ProfAlign along its stations, and a
// polyline reduced to the points where its grade changes.
#include <cmath>

#include "exchange/landxml.h"

namespace tavik {

namespace {

// Stations closer than this are the same station (a tenth of a millimetre
// is far below what a profile is drawn or stored to).
constexpr double kSameStation = 1e-6;

double gradeBetween(const VerticalPoint& a, const VerticalPoint& b) {
    return (b.elevation - a.elevation) / (b.station - a.station);
}

// The stretch [begin, end] a curve at interior point i takes along the line.
struct CurveSpan {
    double begin = 0, end = 0;
    bool curved = false;
};

CurveSpan spanOf(const ProfileAlignment& a, std::size_t i) {
    CurveSpan s;
    const VerticalPoint& p = a.points[i];
    s.begin = s.end = p.station;
    if (i == 0 || i + 1 >= a.points.size()) return s;
    switch (p.curve) {
    case VerticalCurveKind::None:
        return s;
    case VerticalCurveKind::Parabola:
        s.begin = p.station - p.length / 2;
        s.end = p.station + p.length / 2;
        break;
    case VerticalCurveKind::UnsymmetricParabola:
        s.begin = p.station - p.lengthIn;
        s.end = p.station + p.lengthOut;
        break;
    case VerticalCurveKind::Circle: {
        double a1 = std::atan(gradeBetween(a.points[i - 1], p)), a2 = std::atan(gradeBetween(p, a.points[i + 1]));
        double t = p.radius * std::tan(std::fabs(a2 - a1) / 2);  // tangent length
        s.begin = p.station - t * std::cos(a1);
        s.end = p.station + t * std::cos(a2);
        break;
    }
    }
    s.curved = s.end > s.begin;
    return s;
}

// The height on the curve at interior point i (x within its span).
double curveHeight(const ProfileAlignment& a, std::size_t i, const CurveSpan& s, double x) {
    const VerticalPoint& p = a.points[i];
    double g1 = gradeBetween(a.points[i - 1], p), g2 = gradeBetween(p, a.points[i + 1]);
    switch (p.curve) {
    case VerticalCurveKind::Parabola: {
        double L = p.length, d = x - s.begin;
        return p.elevation - g1 * L / 2 + g1 * d + (g2 - g1) / (2 * L) * d * d;
    }
    case VerticalCurveKind::UnsymmetricParabola: {
        // Two parabolas meeting under the PVI with a common tangent; the
        // curve passes the PVI's station at e above the grades.
        double L1 = p.lengthIn, L2 = p.lengthOut;
        double e = (g2 - g1) * L1 * L2 / (2 * (L1 + L2));
        if (x <= p.station) {
            double r = L1 > 0 ? (x - s.begin) / L1 : 1;
            return p.elevation + g1 * (x - p.station) + e * r * r;
        }
        double r = L2 > 0 ? (s.end - x) / L2 : 1;
        return p.elevation + g2 * (x - p.station) + e * r * r;
    }
    case VerticalCurveKind::Circle: {
        double a1 = std::atan(g1);
        double yb = p.elevation + g1 * (s.begin - p.station);
        double sign = g2 > g1 ? 1 : -1;  // a sag has its centre above
        double xc = s.begin - sign * p.radius * std::sin(a1), yc = yb + sign * p.radius * std::cos(a1);
        double dx = x - xc, under = p.radius * p.radius - dx * dx;
        return yc - sign * std::sqrt(under > 0 ? under : 0);
    }
    case VerticalCurveKind::None:
        break;
    }
    return p.elevation;
}

double onSegment(const VerticalPoint& a, const VerticalPoint& b, double x) {
    if (x <= a.station) return a.elevation;
    if (x >= b.station) return b.elevation;
    return a.elevation + (b.elevation - a.elevation) * (x - a.station) / (b.station - a.station);
}

}  // namespace

std::string checkVerticalAlignment(const ProfileAlignment& a, const VerticalPoint*& at) {
    at = nullptr;
    const std::size_t n = a.points.size();
    if (n < 2) {
        at = n == 1 ? &a.points[0] : nullptr;
        return "a ProfAlign needs at least two PVIs";
    }
    for (std::size_t i = 0; i < n; ++i) {
        const VerticalPoint& p = a.points[i];
        at = &p;
        if (!std::isfinite(p.station) || !std::isfinite(p.elevation)) return "a PVI without finite numbers";
        if (i > 0 && p.station < a.points[i - 1].station - kSameStation) return "stations not increasing";
        bool curve = p.curve != VerticalCurveKind::None;
        if (!curve) continue;
        if (i == 0 || i + 1 == n) return "a vertical curve at the start or end of the line";
        if (p.station - a.points[i - 1].station < kSameStation || a.points[i + 1].station - p.station < kSameStation)
            return "a vertical curve at a step of the line";
        bool sound = true;
        switch (p.curve) {
        case VerticalCurveKind::Parabola: sound = std::isfinite(p.length) && p.length >= 0; break;
        case VerticalCurveKind::UnsymmetricParabola:
            sound = std::isfinite(p.lengthIn) && std::isfinite(p.lengthOut) && p.lengthIn >= 0 && p.lengthOut >= 0;
            break;
        case VerticalCurveKind::Circle: sound = std::isfinite(p.radius) && p.radius > 0; break;
        case VerticalCurveKind::None: break;
        }
        if (!sound) return "a vertical curve with a negative or missing length or radius";
    }
    // Every curve within its grades and clear of the next one.
    double reached = a.points[0].station;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        CurveSpan s = spanOf(a, i);
        at = &a.points[i];
        if (s.begin < reached - kSameStation) return "a vertical curve longer than its grades";
        if (s.end > a.points[i + 1].station + kSameStation) return "a vertical curve longer than its grades";
        reached = std::max(s.end, a.points[i].station);
    }
    at = nullptr;
    return "";
}

bool heightsAt(const ProfileAlignment& a, double x, double& behind, double& ahead) {
    const std::size_t n = a.points.size();
    if (n < 2 || x < a.points[0].station - kSameStation || x > a.points[n - 1].station + kSameStation) return false;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (a.points[i].curve == VerticalCurveKind::None) continue;
        CurveSpan s = spanOf(a, i);
        if (s.curved && x > s.begin && x < s.end) {
            behind = ahead = curveHeight(a, i, s, x);
            return true;
        }
    }
    // On the grades: the segment arriving at x and the one leaving it.
    std::size_t k = 0;
    while (k + 1 < n && a.points[k + 1].station < x - kSameStation) ++k;
    // Points k+1 .. m lie at x (none, one, or a step).
    std::size_t first = k + 1, last = k;
    while (last + 1 < n && std::fabs(a.points[last + 1].station - x) <= kSameStation) ++last;
    if (std::fabs(a.points[0].station - x) <= kSameStation) first = 0;
    if (first <= last) {
        behind = a.points[first].elevation;
        ahead = a.points[last].elevation;
    } else {
        behind = ahead = onSegment(a.points[k], a.points[k + 1], x);
    }
    return true;
}

void reduceToGradeChanges(const std::vector<double>& s, const std::vector<double>& h, double tolerance,
                          std::vector<double>& keptStations, std::vector<double>& keptHeights) {
    keptStations.clear();
    keptHeights.clear();
    const std::size_t n = std::min(s.size(), h.size());
    if (n == 0) return;
    auto within = [&](std::size_t i, std::size_t k) {
        for (std::size_t m = i + 1; m < k; ++m) {
            double on = h[i] + (h[k] - h[i]) * (s[m] - s[i]) / (s[k] - s[i]);
            if (std::fabs(h[m] - on) > tolerance) return false;
        }
        return true;
    };
    std::size_t i = 0;
    keptStations.push_back(s[0]);
    keptHeights.push_back(h[0]);
    while (i + 1 < n) {
        std::size_t j = i + 1;
        while (j + 1 < n && s[j + 1] > s[j] && s[j] > s[i] && within(i, j + 1)) ++j;
        keptStations.push_back(s[j]);
        keptHeights.push_back(h[j]);
        i = j;
    }
}

}  // namespace tavik
