/*
 * Draws the band table with its captions, the scale triangle and the datum bar as stage lines and
 * labels. drawBandFrame walks the bands upward from Y twice, for boxes and then for captions, and
 * both walks must advance by the same width and gap. Pen, anchor and character size stay in the
 * run between calls, and neither function puts the earlier values back.
 */
#include "drawing/band_frame.h"

#include <cmath>

#include "drawing/stage_operations.h"
#include "editors/number_formatter.h"

namespace tavik {
namespace {

std::string trimRight(std::string s) {
    // For an empty or all-blank text the search gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// n MOD m = 0 for the rounded values; a modulus that rounds to 0 never matches.
bool multipleOf(double n, float modulus) {
    double m = std::nearbyint(static_cast<double>(modulus));
    if (!(m != 0) || !std::isfinite(m)) return false;
    return std::fmod(n, m) == 0;
}

}  // namespace

std::string scaleText(float value) {
    std::string s = formatNumber(value, 1, 1, 0);
    s.erase(0, s.find_first_not_of(' '));
    return "1:" + s;
}

void drawBandFrame(DrawingRun& run, float X, float Y) {
    ProfileProject& p = run.project;
    PlotTransform& t = run.t;
    const float xb = X + p.barToLeft();
    const float w = p.nameBoxHeight();
    const float xl = xb + p.bandInterval();
    const float xr = xl + p.bandLength();
    const int bands = roundedCount(p.bandCount(), kMaxBands);
    selectPenValue(run, p.boldPen());

    float y = Y;
    for (int b = 1; b <= bands; ++b) {
        const float width = p.bandGeometry(1, b);
        const float top = y + width;
        // The name box is closed; the data box from xl gets three sides, with no line at xr.
        stageLine(run, xb - w, y, xb, y, 0);
        stageLine(run, xb, y, xb, top, 0);
        stageLine(run, xb, top, xb - w, top, 0);
        stageLine(run, xb - w, top, xb - w, y, 0);
        stageLine(run, xl, y, xr, y, 0);
        stageLine(run, xr, top, xl, top, 0);
        stageLine(run, xl, top, xl, y, 0);
        y = y + width + p.bandGeometry(2, b);
    }
    // y already includes the gap above the last band: two bands of width 2 and gap 1 from Y = 0
    // put this line at 6, not 5.
    const float ytop = y;
    stageLine(run, X, ytop, xr, ytop, 0);
    selectPenValue(run, 1);

    if (run.layout.scMarkOff == 0) {
        const float xa = xb - 3;
        stageLine(run, xa, ytop + 1.5f, xa - 1.5f, ytop + 1.5f, 0);
        stageLine(run, xa - 1.5f, ytop + 1.5f, xa, ytop + 4, 0);
        stageLine(run, xa, ytop + 4, xa, ytop + 1.5f, 0);
        t.textAnchor = 3;
        // A magnified plot has a smaller scale number: 200 at magnification 2 reads "1:100". No
        // character size is set before these two labels, so they use the one found on entry.
        stageLabel(run, xa, ytop + 2, t.pi / 2, scaleText(p.verticalScale() / run.plotMagnification));
        t.textAnchor = 3;
        stageLabel(run, xb - 4.3f, ytop + 1.22f, 0, scaleText(p.horizontalScale() / run.plotMagnification));
    }

    y = Y;
    t.textAnchor = 1;
    const float angle = t.pi / 2;
    for (int b = 1; b <= bands; ++b) {
        const float captionPen = p.bandStyle(3, b);
        // Pen 0 leaves out the captions only; y still advances below, so later captions stay
        // beside their own bands.
        if (captionPen != 0) {
            selectPenValue(run, captionPen);
            const float size = p.bandStyle(4, b);
            t.charSize = size * t.unitsPerCm / 160000;
            t.charHalfSize = t.charSize * 0.5f;
            // The text is turned a quarter, so its lines are spaced along x: size 100 puts the
            // second 0.35 and the third 0.7 left of xb.
            const float d = size * 0.0035f;
            stageLabel(run, xb, y, angle, trimRight(p.textValues(0, ProfileProject::bandCaptionIndex(b, 1))));
            stageLabel(run, xb - d, y, angle, trimRight(p.textValues(0, ProfileProject::bandCaptionIndex(b, 2))));
            stageLabel(run, xb - 2 * d, y, angle,
                       trimRight(p.textValues(0, ProfileProject::bandCaptionIndex(b, 3))));
        }
        y = y + p.bandGeometry(1, b) + p.bandGeometry(2, b);
    }
}

void drawDatumBar(DrawingRun& run, float X, float Y) {
    ProfileProject& p = run.project;
    PlotTransform& t = run.t;
    t.charSize = t.unitsPerCm * 0.75f / 800;
    t.charHalfSize = t.charSize * 0.5f;

    selectPenValue(run, p.boldPen());
    const float xd = X + p.barToLeft() + p.bandInterval();
    stageLine(run, xd, Y, xd, Y + p.riseHeight(), 0);

    selectPenValue(run, p.textPen());
    t.textAnchor = 1;
    stageLabel(run, X, Y, 0, "DL=" + formatNumber(p.datumLevel(), 0, 1, 3) + "m");

    // Turns the bar's drawn height into metres, the reverse of the y formula in the loop: 10 at
    // scale 200 gives 20.
    const float top = p.riseHeight() * p.verticalScale() / 100;
    const float pitch = p.dlBarPitch();
    // A pitch of 0 or below gives no tick sequence; the bar stays plain.
    if (pitch > 0 && std::isfinite(pitch)) {
        for (float h = pitch; h <= top; h += pitch) {
            const float y = Y + h / p.verticalScale() * 100;
            // Ticks are numbered from height 0, not from the datum, and the long-bar and text
            // pitches count ticks, not metres. With datum 100, pitch 5 and long pitch 2, h = 5 is
            // tick 21 (short) and h = 10 is tick 22 (long). Rounding absorbs the error that h
            // gathers by repeated addition.
            const double n = std::nearbyint(static_cast<double>((p.datumLevel() + h) / pitch));
            const float x2 = multipleOf(n, p.dlLongBarPitch()) ? xd - 0.5f : xd - 0.2f;
            // Selected anew for each tick, because a height label on the previous one leaves the
            // text pen active.
            selectPenValue(run, p.boldPen());
            stageLine(run, xd, y, x2, y, 0);
            if (multipleOf(n, p.dlTextPitch())) {
                selectPenValue(run, p.textPen());
                t.textAnchor = 7;
                stageLabel(run, x2, y, 0, formatNumber(p.datumLevel() + h, 1, 1, 2));
            }
            // Without this exit h would stop growing while still below top, and the loop would not
            // end.
            if (h + pitch == h) break;  // the pitch is lost below the float's precision
        }
    }

    // Leaves a fixed size rather than the one found on entry; code that scales the current size,
    // as drawDecorations does, would start from it.
    t.charSize = t.unitsPerCm / 1600;
    t.charHalfSize = t.charSize * 0.5f;
}

}  // namespace tavik
