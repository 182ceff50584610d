#include "hpgl/svg_page_writer.h"

#include <cairo.h>

#include <cairo-ft.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "hpgl/cairo_drawing.h"

namespace tavik {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A path of a run of one pen is ended after so many strokes, so that no
// element of the file grows with the plot.
constexpr long kSegmentsPerPath = 1000;
// Written out whenever this much is waiting.
constexpr std::size_t kChunk = 1 << 16;

// A number with six decimals, trailing zeros and a trailing point cut.
void appendNumber(std::string& out, double v) {
    if (v == 0.0 || !std::isfinite(v)) v = 0.0;
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    std::string_view s(buffer, static_cast<std::size_t>(end - buffer));
    if (s.find('.') != std::string_view::npos) {
        while (s.back() == '0') s.remove_suffix(1);
        if (s.back() == '.') s.remove_suffix(1);
    }
    if (s == "-0") s = "0";
    out += s;
}

std::string number(double v) {
    std::string s;
    appendNumber(s, v);
    return s;
}

std::string xmlNumber(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

void appendXmlText(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
}

std::string percent(double c) { return number(std::round(c * 1000) / 10) + "%"; }

// The style of a path in a pen: its width and colour, round ends, and its
// dash pattern (a chain's dot, a dash of no length, left out, the gaps about
// it joined, as the PDF page draws it).
std::string penStyle(int pen, HpglLineStyle style, double patternLength) {
    const PrintPen& p = printPen(pen);
    std::string s = "fill:none;stroke-width:" + number(penWidth(p)) +
                    ";stroke-linecap:round;stroke-linejoin:round;stroke:rgb(" + percent(p.red) + "," + percent(p.green) +
                    "," + percent(p.blue) + ");stroke-opacity:1;";
    double dashes[4];
    int count = penDashes(style, patternLength, dashes);
    if (count == 2) s += "stroke-dasharray:" + number(dashes[0]) + "," + number(dashes[1]) + ";";
    if (count == 4) s += "stroke-dasharray:" + number(dashes[0]) + "," + number(dashes[1] + dashes[3]) + ";";
    return s + "stroke-miterlimit:10;";
}

struct SvgOutput {
    const PageSink& out;
    std::string pending;
    bool failed = false;
    void flush(bool always = false) {
        if (failed || (!always && pending.size() < kChunk)) return;
        if (!out(pending)) failed = true;
        pending.clear();
    }
};

void writeStrokes(SvgOutput& svg, const PageMapping& m, const HpglPlot& d) {
    std::string style;
    long segments = 0;
    auto open = [&] {
        svg.pending += "<path style=\"" + style + "\" d=\"";
        segments = 0;
    };
    auto close = [&] { svg.pending += "\"/>\n"; };
    walkStrokeRuns(
        m, d,
        [&](const HpglStroke& s) {
            style = penStyle(s.pen, s.style, s.patternLength);
            open();
            return true;
        },
        [&](double x0, double y0, double x1, double y1) {
            if (segments == kSegmentsPerPath) {
                close();
                svg.flush();
                open();
            }
            ++segments;
            svg.pending += "M ";
            appendNumber(svg.pending, x0);
            svg.pending += ' ';
            appendNumber(svg.pending, y0);
            svg.pending += " L ";
            appendNumber(svg.pending, x1);
            svg.pending += ' ';
            appendNumber(svg.pending, y1);
            svg.pending += ' ';
            return !svg.failed;
        },
        [&] {
            close();
            svg.flush();
        });
}

// Arcs and circles as SVG arcs of at most a quarter turn each: clockwise
// with y down is counter-clockwise on paper.
void writeArcs(SvgOutput& svg, const PageMapping& m, const HpglPlot& d) {
    HpglEntityReader arcs = readArcs(d);
    for (HpglArc a; nextArc(arcs, a) && !svg.failed;) {
        const double cx = m.x(a.centre.x), cy = m.y(a.centre.y), r = a.radius * kPointsPerUnit;
        const double start = -a.startDegrees * kPi / 180;
        const double sweep = a.circle ? 2 * kPi : std::min(a.sweepDegrees, 360.0) * kPi / 180;
        if (!std::isfinite(cx) || !std::isfinite(cy) || !(r > 0) || !std::isfinite(r) || !(sweep > 0)) continue;
        svg.pending += "<path style=\"" + penStyle(a.pen, a.style, a.patternLength) + "\" d=\"M ";
        appendNumber(svg.pending, cx + r * std::cos(start));
        svg.pending += ' ';
        appendNumber(svg.pending, cy + r * std::sin(start));
        const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (kPi / 2) - 1e-9)));
        for (int k = 1; k <= pieces; ++k) {
            const double angle = start - sweep * k / pieces;
            svg.pending += " A ";
            appendNumber(svg.pending, r);
            svg.pending += ' ';
            appendNumber(svg.pending, r);
            svg.pending += " 0 0 0 ";
            appendNumber(svg.pending, cx + r * std::cos(angle));
            svg.pending += ' ';
            appendNumber(svg.pending, cy + r * std::sin(angle));
        }
        svg.pending += "\"/>\n";
        svg.flush();
    }
}

// The labels as SVG text (so that they can be found, copied and read by a
// machine): in the same font, each character in its cell, the same size,
// direction and colour as on the PDF page.
void writeLabels(SvgOutput& svg, const PageMapping& m, const HpglPlot& d, double capRatio, const std::string& family) {
    svg.pending += "<g id=\"labels\" xml:space=\"preserve\">\n";
    std::string familyText;
    appendXmlText(familyText, family);
    HpglEntityReader labels = readLabels(d);
    for (HpglLabel l; nextLabel(labels, l) && !svg.failed;) {
        const PrintPen& p = printPen(l.pen);
        double h = l.height * kPointsPerUnit;
        if (!(h > 0)) continue;
        // The em of the font is h / capRatio high and 1.5 h wide.
        double size = h / capRatio;
        double stretch = 1.5 * h / size;
        std::string xs, chars;
        double x = 0;
        for (std::size_t i = 0; i < l.text.size();) {
            double cell = labelCellWidth(l.text, i) * h;
            std::string ch = labelCharacter(l.text, i);
            if (!xs.empty()) xs += ' ';
            xs += xmlNumber(x / stretch);
            appendXmlText(chars, ch);
            x += cell;
        }
        svg.pending += "<text font-family=\"" + familyText + "\" font-size=\"" + xmlNumber(size) + "\" fill=\"rgb(" +
                       std::to_string(std::lround(p.red * 255)) + "," + std::to_string(std::lround(p.green * 255)) +
                       "," + std::to_string(std::lround(p.blue * 255)) + ")\" transform=\"translate(" +
                       xmlNumber(m.x(l.position.x)) + "," + xmlNumber(m.y(l.position.y)) + ") rotate(" +
                       xmlNumber(-l.angleDegrees) + ") scale(" + xmlNumber(stretch) + ",1)\" x=\"" + xs +
                       "\" y=\"0\">" + chars + "</text>\n";
        svg.flush();
    }
    svg.pending += "</g>\n";
}

// The font's capital height at size 1, as cairo measures it on a vector
// surface (unhinted, as for the PDF).
double capitalRatioOf(const LabelFont& font) {
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(font.pattern);
    cairo_set_font_face(cr, face);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    double ratio = capitalRatio(cr);
    cairo_destroy(cr);
    cairo_font_face_destroy(face);
    cairo_surface_destroy(surface);
    return ratio;
}

}  // namespace

PageResult writeSvgPage(const HpglPlot& plot, const PageSink& out, HpglProgram* drawnFrom) {
    PageResult result;
    const PlotPage page = pageOf(plot);
    const PageMapping m{page.box};
    const std::string w = number(page.widthPoints()), h = number(page.heightPoints());
    SvgOutput svg{out, {}, false};
    svg.pending = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
                  w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\" version=\"1.1\">\n<g id=\"surface1\">\n" +
                  "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h +
                  "\" style=\"fill:rgb(100%,100%,100%);fill-opacity:1;stroke:none;\"/>\n";
    writeStrokes(svg, m, plot);
    writeArcs(svg, m, plot);
    svg.pending += "</g>\n";
    LabelFont font;
    if (plot.labels > 0 && !svg.failed && findFont(font)) {
        result.fontFile = font.file;
        result.fontHasKanji = font.hasKanji;
        writeLabels(svg, m, plot, capitalRatioOf(font), font.family);
    }
    if (drawnFrom) *drawnFrom = HpglProgram{};
    svg.pending += "</svg>\n";
    svg.flush(true);
    if (svg.failed) {
        result.error = "cannot write the page";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tavik
