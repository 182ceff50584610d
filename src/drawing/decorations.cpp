/*
 * Places the decoration labels of a project, item by item. Kind 0 writes one fixed text; kinds 1
 * and 2 write a series, each entry passing through decorationEntryText, which checks the
 * template's first field before filling it. Character sizes in the shared transform are changed
 * for each item and restored after the last one. Drawing also writes to the project: pens and
 * trimmed fixed texts are stored back.
 */
#include "drawing/decorations.h"

#include <cmath>

#include "console/format_patterns.h"
#include "drawing/stage_operations.h"
#include "plot/hpgl_writer.h"
#include "plot/labels.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

enum class FieldSort { None, Number, Text };

// The sort of the first field of a format pattern, scanned by the pattern
// rules: "#" starts a numeric field, "&" + blanks + "&" a text field, "_"
// makes the next character literal.
FieldSort firstField(std::string_view pattern) {
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '#') return FieldSort::Number;
        if (c == '&') {
            // k stops at the first character after the blanks. If that is no "&", the opening "&"
            // was literal and scanning resumes at k itself, so "& #" still finds the numeric
            // field. "&&" is a text field without blanks.
            std::size_t k = i + 1;
            while (k < pattern.size() && pattern[k] == ' ') ++k;
            if (k < pattern.size() && pattern[k] == '&') return FieldSort::Text;
            i = k;
            continue;
        }
        // In "_#&  &" the "#" is skipped and the result is Text. A "_" at the very end has nothing
        // to escape and is passed over as an ordinary character below.
        if (c == '_' && i + 1 < pattern.size()) {
            i += 1 + sjisCharLength(pattern, i + 1);
            continue;
        }
        // Steps by whole characters, since the second byte of a double-byte character can equal
        // "_".
        i += sjisCharLength(pattern, i);
    }
    return FieldSort::None;
}

std::string trimBlanks(std::string_view s) {
    std::size_t first = s.find_first_not_of(' ');
    // Needed before substr, which throws when its start is npos.
    if (first == std::string_view::npos) return {};
    std::size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

// Anchor as a whole number 1..9, 0 for any other value.
int anchorNumber(float a) {
    // NaN and fractions such as 4.5 give 0; the range is tested first so that the cast stays
    // defined.
    if (a >= 1 && a <= 9 && a == std::floor(a)) return static_cast<int>(a);
    return 0;
}

// The item's pen, selected and kept capped in the project.
void selectDecorationPen(DrawingRun& run, int i) {
    float pen = run.project.decorations(4, i);
    selectPen(run.out, run.project.boldPen(), pen);
    run.project.decorations(4, i) = pen;
}

}  // namespace

std::optional<std::string> decorationEntryText(const std::string& format, int kind, float number,
                                               const std::string& text) {
    FieldSort sort = firstField(format);
    std::string line;
    if (kind == 1 && sort == FieldSort::Number) {
        line = formatWithPattern(format, {number});
    } else if (kind == 2 && sort == FieldSort::Text) {
        line = formatWithPattern(format, {text});
    } else {
        return std::nullopt;
    }
    // Without a line break the search gives npos and the whole line is kept. "###.##" with 1.5
    // gives "  1.50", trimmed to "1.50"; a blank text gives an empty label, not nullopt.
    line = line.substr(0, line.find_first_of("\r\n"));
    return trimBlanks(line);
}

void drawDecorations(DrawingRun& run, float X, float Y) {
    ProfileProject& p = run.project;
    PlotTransform& t = run.t;
    const int count = roundedCount(p.decorationCount(), kMaxDecorations);
    if (count == 0) return;
    // Item sizes are percentages of these entry values, not of the previous item's: two items of
    // 50 are both drawn at half size.
    const float s0 = t.charSize;
    const float h0 = t.charHalfSize;
    for (int i = 1; i <= count; ++i) {
        const float size = p.decorations(5, i);
        t.charHalfSize = size * h0 / 100;
        t.charSize = size * s0 / 100;
        t.textAnchor = p.decorations(3, i) == 0 ? 1 : p.decorations(3, i);
        const int anchor = anchorNumber(t.textAnchor);
        const float kind = p.decorations(2, i);
        const float y = Y + p.decorations(6, i);
        const float angle = p.decorations(7, i) * t.pi / 180;

        if (kind == 0) {
            float x = X;
            if (anchor >= 1) {
                x = X + p.decorationPoints(i, 1, 2);
                // Column 2 is the start and column 3 the length of a span: start 10 and length 4
                // give 10 for anchors 1 to 3, 12 for 4 to 6 and 14 for 7 to 9. For a fixed text
                // these are drawing units, added to X unscaled.
                if (anchor >= 4 && anchor <= 6) x += p.decorationPoints(i, 1, 3) / 2;
                if (anchor >= 7) x += p.decorationPoints(i, 1, 3);
            }
            selectDecorationPen(run, i);
            // A reference, so the trimming changes the project's own text.
            std::string& fixed = p.textValues(0, ProfileProject::decorationFormatIndex(i));
            fixed = trimBlanks(fixed);
            drawLabel(run.out, t, x, y, angle, fixed);
        } else if (kind == 1 || kind == 2) {
            const std::string format = p.textValues(0, ProfileProject::decorationFormatIndex(i));
            const float entriesValue = p.decorations(1, i);
            // The cap is tested before the cast, fractions are cut (3.7 gives 3), and NaN fails
            // both tests and gives 0.
            const int entries = entriesValue >= kMaxDecorationElements
                                    ? kMaxDecorationElements
                                    : (entriesValue > 0 ? static_cast<int>(entriesValue) : 0);
            for (int k = 1; k <= entries; ++k) {
                float x = X;
                if (anchor >= 1) {
                    float d = p.decorationPoints(i, k, 2);
                    if (anchor >= 4 && anchor <= 6) d = d + p.decorationPoints(i, k, 3) / 2;
                    if (anchor >= 7) d = d + p.decorationPoints(i, k, 3);
                    // Here the distance is scaled as in stationX, but without chainOffset: 50 at
                    // scale 500 lies 10 beyond the start offset.
                    x = X + p.startOffset() + d / p.horizontalScale() * 100;
                }
                std::optional<std::string> text = decorationEntryText(
                    format, kind == 1 ? 1 : 2, p.decorationPoints(i, k, 1), p.decorationTexts(i, k));
                // The refusal depends only on template and kind, so a mismatched template drops
                // the whole series.
                if (!text) continue;
                selectDecorationPen(run, i);
                drawLabel(run.out, t, x, y, angle, *text);
            }
        }
        checkAbort(t);
    }
    t.charSize = s0;
    t.charHalfSize = h0;
}

}  // namespace tavik
