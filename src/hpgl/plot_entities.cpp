/*
 * Turns a compiled HP-GL program into strokes, arcs and labels in plotter units. measureHpglPlot
 * must come first: it walks the program once per kind for extents, pens and counts and then fixes
 * the diagonal that pattern lengths are percentages of. readStrokes, readArcs and readLabels copy
 * that diagonal into a fresh reader, and nextStroke, nextArc and nextLabel hand out one entity per
 * call until they return false. readHpglDrawing runs both stages and keeps the entities in lists.
 */
#include "hpgl/plot_entities.h"

#include <algorithm>
#include <cmath>

#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Plotter units per centimetre of paper: the "SI" sizes are centimetres.
constexpr double kPlotterUnitsPerCm = 400.0;
// A label without any "SI" before it: the plot output's own character size.
constexpr double kDefaultLabelHeightCm = 0.25;
// "LT" without a pattern length: 4 % of the P1-P2 diagonal, as on a plotter.
constexpr double kDefaultPatternPercent = 4.0;

// Rounds to a whole pen and forces it into 1..255, counting each change in `clamped`. The negated
// test also catches NaN: 0 and NaN give 1, 300 gives 255. Callers index pensUsed with the result,
// so the range must hold.
int penNumber(float pen, long& clamped) {
    double p = std::nearbyint(static_cast<double>(pen));
    if (!(p >= 1)) {
        ++clamped;
        return 1;
    }
    if (p > 255) {
        ++clamped;
        return 255;
    }
    return static_cast<int>(p);
}

double degrees(double radians) { return radians * 180.0 / kPi; }

// An angle taken into 0 <= a < 360.
double normalisedDegrees(double a) {
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

// A length that is zero, negative or NaN falls back to the default percentage. With a diagonal of
// 10000 units, length 2 gives 200 units, which is 5 mm.
double patternLength(float length, double diagonal) {
    double percent = length > 0 ? static_cast<double>(length) : kDefaultPatternPercent;
    return percent / 100 * diagonal;
}

// The diagonal is copied here, so a reader made before measuring has finished carries 0 and yields
// pattern lengths of 0. `plot.program` is dereferenced and must be set.
HpglEntityReader entityReader(const HpglPlot& plot, HpglPass pass) {
    HpglEntityReader r;
    r.reader = startHpglPass(*plot.program, pass);
    r.patternDiagonal = plot.patternDiagonal;
    return r;
}

}  // namespace

// Takes the whole number without its sign: -5 becomes 5 and is a chain line. A plain 0 or NaN
// would come out dashed here.
HpglLineStyle lineStyleOf(float lineType) {
    double n = std::fabs(std::nearbyint(static_cast<double>(lineType)));
    if (n == 1) return HpglLineStyle::Solid;
    if (n >= 4 && n <= 6) return HpglLineStyle::Chain;
    return HpglLineStyle::Dashed;
}

double labelCellWidth(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (sjisCharLength(text, pos) == 2) return 1.5;
    if (text[pos] == ',' || text[pos] == '.') return 0.5;
    return 0.75;
}

// Non-finite points are dropped, so one bad coordinate cannot spoil the box. The first point sets
// both corners; after that low <= high holds on both axes.
void HpglBox::add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    auto fx = static_cast<float>(x);
    auto fy = static_cast<float>(y);
    if (empty) {
        low = {fx, fy};
        high = {fx, fy};
        empty = false;
        return;
    }
    low.x = std::min(low.x, fx);
    low.y = std::min(low.y, fy);
    high.x = std::max(high.x, fx);
    high.y = std::max(high.y, fy);
}

// The corners of an empty box are not points of the plot, and adding them would stretch this box.
void HpglBox::add(const HpglBox& other) {
    if (other.empty) return;
    add(other.low.x, other.low.y);
    add(other.high.x, other.high.y);
}

HpglEntityReader readStrokes(const HpglPlot& plot) { return entityReader(plot, HpglPass::Line); }
HpglEntityReader readArcs(const HpglPlot& plot) { return entityReader(plot, HpglPass::Arc); }
HpglEntityReader readLabels(const HpglPlot& plot) { return entityReader(plot, HpglPass::Text); }

// Skips the events of other kinds. Changed pen numbers add up in the reader, so the caller reads
// r.clampedPens after the last stroke.
bool nextStroke(HpglEntityReader& r, HpglStroke& s) {
    HpglEvent e;
    while (nextHpglEvent(r.reader, e)) {
        if (e.kind != HpglEventKind::Line) continue;
        s = HpglStroke{};
        s.from = e.from;
        s.to = e.to;
        s.pen = penNumber(e.pen, r.clampedPens);
        s.style = lineStyleOf(e.lineType);
        s.patternLength = patternLength(e.lineTypeLength, r.patternDiagonal);
        return true;
    }
    return false;
}

// Yields circles and arcs in one sequence. `a` is reset for every event looked at, so its content
// means nothing once false is returned.
bool nextArc(HpglEntityReader& r, HpglArc& a) {
    HpglEvent e;
    while (nextHpglEvent(r.reader, e)) {
        a = HpglArc{};
        if (e.kind == HpglEventKind::Circle) {
            a.centre = e.to;
            a.radius = std::fabs(static_cast<double>(e.radius));
            a.circle = true;
        } else if (e.kind == HpglEventKind::Arc) {
            // From the current point about the centre; a negative sweep
            // turns clockwise, which is the same arc run the other way.
            double dx = static_cast<double>(e.from.x) - e.to.x;
            double dy = static_cast<double>(e.from.y) - e.to.y;
            double sweep = e.sweep;
            a.centre = e.to;
            a.radius = std::sqrt(dx * dx + dy * dy);
            if (sweep == 0) continue;
            // A full turn or more is drawn as a circle and keeps the default start 0 and sweep
            // 360.
            if (std::fabs(sweep) >= 360) {
                a.circle = true;
            } else {
                double start = degrees(std::atan2(dy, dx));
                // A sweep of -90 from 0 degrees becomes a start of -90, normalised to 270, with a
                // sweep of +90: the same quarter, run counter-clockwise.
                if (sweep < 0) {
                    start += sweep;
                    sweep = -sweep;
                }
                a.startDegrees = normalisedDegrees(start);
                a.sweepDegrees = sweep;
            }
        } else {
            continue;
        }
        // The negated comparison also rejects a NaN radius. Skipped arcs never reach penNumber, so
        // their pens are not counted as clamped.
        if (!(a.radius > 0) || !std::isfinite(a.radius)) continue;  // draws nothing
        a.pen = penNumber(e.pen, r.clampedPens);
        a.style = lineStyleOf(e.lineType);
        a.patternLength = patternLength(e.lineTypeLength, r.patternDiagonal);
        return true;
    }
    return false;
}

// Computes height, direction, length and end point of the next label that has text. The text stays
// a view, so the program must outlive the label.
bool nextLabel(HpglEntityReader& r, HpglLabel& l) {
    HpglEvent e;
    while (nextHpglEvent(r.reader, e)) {
        if (e.kind != HpglEventKind::Label) continue;
        // The last "SI" before the label's end belongs to its last character:
        // a double-byte one is as wide as the label height, a single-byte one
        // as high.
        double heightCm = e.charSet == 2 ? e.width : e.height;
        if (!(heightCm > 0) || !std::isfinite(heightCm)) heightCm = kDefaultLabelHeightCm;
        l = HpglLabel{};
        l.position = e.from;
        // For a height of 0.25 cm this gives 100 units; the text "A," is then 0.75 * 100 + 0.5 *
        // 100 = 125 units long.
        l.height = heightCm * kPlotterUnitsPerCm;
        // "DI" 0,0 is no direction: the plotter keeps its default, along +x.
        double angle = (e.run == 0 && e.rise == 0) ? 0.0 : std::atan2(static_cast<double>(e.rise), e.run);
        l.angleDegrees = degrees(angle);
        // (labelCellWidth, each character's length taken once)
        for (std::size_t i = 0; i < e.text.size();) {
            const std::size_t n = sjisCharLength(e.text, i);
            const char c = e.text.data()[i];
            const double cell = n == 2 ? 1.5 : (c == ',' || c == '.') ? 0.5 : 0.75;
            l.length += cell * l.height;
            i += n;
        }
        // The pen stands after the last character: a label without a move
        // of its own goes on from there.
        l.ux = std::cos(angle);
        l.uy = std::sin(angle);
        l.end = {static_cast<float>(l.position.x + l.length * l.ux), static_cast<float>(l.position.y + l.length * l.uy)};
        // Written back into the reader's state, so labels must be read in order with the same
        // reader. This has to happen before the next event is fetched.
        r.reader.state.current = l.end;
        if (e.text.empty()) continue;
        l.text = e.text;
        l.pen = penNumber(e.pen, r.clampedPens);
        return true;
    }
    return false;
}

// Walks the program three times, each time with a new reader. The diagonal comes last because
// without a frame it depends on the extents from all three walks.
HpglPlot measureHpglPlot(const HpglProgram& program) {
    HpglPlot d;
    d.program = &program;
    if (program.haveFrame) {
        d.haveFrame = true;
        d.frame.add(0, 0);
        // P2 relative to P1. The box sorts the corners itself, so a P2 left of or below P1 still
        // gives a valid frame.
        d.frame.add(static_cast<double>(program.frame[2]) - program.frame[0],
                    static_cast<double>(program.frame[3]) - program.frame[1]);
    }
    // Summed over the three readers, as each one counts only its own kind.
    long clamped = 0;
    {
        HpglEntityReader r = readStrokes(d);
        HpglStroke s;
        while (nextStroke(r, s)) {
            ++d.strokes;
            d.pensUsed[static_cast<std::size_t>(s.pen)] = true;
            d.extents.add(s.from.x, s.from.y);
            d.extents.add(s.to.x, s.to.y);
        }
        clamped += r.clampedPens;
    }
    {
        HpglEntityReader r = readArcs(d);
        HpglArc a;
        while (nextArc(r, a)) {
            ++d.arcs;
            d.pensUsed[static_cast<std::size_t>(a.pen)] = true;
            // Arcs count with the box of their full circle, so the extents can be larger than what
            // a short arc covers.
            d.extents.add(a.centre.x - a.radius, a.centre.y - a.radius);
            d.extents.add(a.centre.x + a.radius, a.centre.y + a.radius);
        }
        clamped += r.clampedPens;
    }
    {
        HpglEntityReader r = readLabels(d);
        HpglLabel l;
        while (nextLabel(r, l)) {
            ++d.labels;
            d.pensUsed[static_cast<std::size_t>(l.pen)] = true;
            // A double-byte character stands 1.12 heights high.
            double vx = -l.uy * l.height * 1.12;
            // (-uy, ux) is the label's upward direction. A horizontal label 100 units high reaches
            // 112 units above its base line; both ends of the base line and both points above them
            // go into the extents.
            double vy = l.ux * l.height * 1.12;
            HpglPoint end = l.end;
            d.extents.add(l.position.x, l.position.y);
            d.extents.add(l.position.x + vx, l.position.y + vy);
            d.extents.add(end.x, end.y);
            d.extents.add(end.x + vx, end.y + vy);
        }
        clamped += r.clampedPens;
    }
    d.clampedPens = clamped;
    HpglBox reference = d.haveFrame ? d.frame : d.extents;
    double diagonal = 0;
    if (!reference.empty)
        diagonal = std::hypot(static_cast<double>(reference.high.x) - reference.low.x,
                              static_cast<double>(reference.high.y) - reference.low.y);
    if (!(diagonal > 0)) diagonal = kPlotterUnitsPerMm * 100;  // nothing to measure: 10 cm
    d.patternDiagonal = diagonal;
    return d;
}

HpglDrawing readHpglDrawing(std::string_view hpgl) {
    HpglDrawing d;
    // The program is held on the heap by a shared pointer because d.plot and the label texts point
    // into it. Copying or moving the drawing leaves those pointers valid.
    d.program = std::make_shared<const HpglProgram>(compileHpgl(hpgl, true));
    d.plot = measureHpglPlot(*d.program);
    d.haveFrame = d.plot.haveFrame;
    d.frame = d.plot.frame;
    d.extents = d.plot.extents;
    // Taken from the measuring walk. The readers below meet the same pens again, and adding their
    // counts would double the number.
    d.clampedPens = d.plot.clampedPens;
    // Made only after measuring, so the reader carries the final diagonal.
    HpglEntityReader strokes = readStrokes(d.plot);
    for (HpglStroke s; nextStroke(strokes, s);) d.strokes.push_back(s);
    HpglEntityReader arcs = readArcs(d.plot);
    for (HpglArc a; nextArc(arcs, a);) d.arcs.push_back(a);
    HpglEntityReader labels = readLabels(d.plot);
    for (HpglLabel l; nextLabel(labels, l);) d.labels.push_back(l);
    return d;
}

}  // namespace tavik
