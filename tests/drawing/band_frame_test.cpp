#include "drawing/band_frame.h"

#include <gtest/gtest.h>

#include "drawing_test_support.h"

namespace tavik {
namespace {

using namespace test;

std::size_t count(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t i = s.find(part); i != std::string::npos; i = s.find(part, i + 1)) ++n;
    return n;
}

TEST(ScaleText, GroupsThousandsWithoutDecimals) {
    EXPECT_EQ(scaleText(1000), "1:1,000");
    EXPECT_EQ(scaleText(50), "1:50");
    EXPECT_EQ(scaleText(12500), "1:12,500");
}

TEST(BandFrame, NameBoxesRowsTopLineAndNamesUpward) {
    ProfileProject p = baseProject();
    p.barToLeft() = 3;
    p.nameBoxHeight() = 2;
    p.bandInterval() = 0.5f;
    p.bandLength() = 10;
    p.bandCount() = 2;
    p.bandGeometry(1, 1) = 1;
    p.bandGeometry(2, 1) = 0.5f;
    p.bandGeometry(1, 2) = 1.5f;
    p.bandGeometry(2, 2) = 0.25f;
    p.bandStyle(3, 1) = 3;  // caption pen
    p.bandStyle(4, 1) = 100;
    p.textValues(0, ProfileProject::bandCaptionIndex(1, 1)) = "AB  ";
    p.textValues(0, ProfileProject::bandCaptionIndex(1, 3)) = "C";
    p.bandStyle(3, 2) = 0;  // band 2: no name
    p.textValues(0, ProfileProject::bandCaptionIndex(2, 1)) = "HIDDEN";
    TestRun r(p);
    r.run->layout.scMarkOff = 1;
    drawBandFrame(*r, 1, 2);

    // xb = 4 (name box right), name box from x = 2; rows from 4.5 to 14.5.
    std::string expected = sp(1) +
                           // band 1, y 2..3
                           line(800, 800, 1600, 800) + line(1600, 800, 1600, 1200) + line(1600, 1200, 800, 1200) +
                           line(800, 1200, 800, 800) + line(1800, 800, 5800, 800) + line(5800, 1200, 1800, 1200) +
                           line(1800, 1200, 1800, 800) +
                           // band 2, y 3.5..5
                           line(800, 1400, 1600, 1400) + line(1600, 1400, 1600, 2000) +
                           line(1600, 2000, 800, 2000) + line(800, 2000, 800, 1400) + line(1800, 1400, 5800, 1400) +
                           line(5800, 2000, 1800, 2000) + line(1800, 2000, 1800, 1400) +
                           // top of the table (5.25) from X itself
                           line(400, 2100, 5800, 2100) + sp(1) +
                           // band 1's name: line 1 on the box edge, line 3 at 2 x 0.35 to its left
                           sp(3) + label(kUpward, 1575, 825, 0.25f, "AB") + label(kUpward, 1295, 825, 0.25f, "C");
    EXPECT_EQ(records(r.out.records), records(expected));
}

TEST(BandFrame, ScaleTriangleWithScalesDividedByThePlotMagnification) {
    ProfileProject p = baseProject();
    p.barToLeft() = 5;
    p.nameBoxHeight() = 2;
    p.bandInterval() = 0.5f;
    p.bandLength() = 10;
    p.verticalScale() = 100;
    p.horizontalScale() = 1000;
    TestRun r(p);
    r.run->plotMagnification = 2;
    drawBandFrame(*r, 0, 0);

    std::string expected = sp(1) + line(0, 0, 6200, 0) + sp(1) +
                           // triangle at xa = 2
                           line(800, 600, 200, 600) + line(200, 600, 800, 1600) + line(800, 1600, 800, 600) +
                           // anchor 3 (left, top): the start point lies H + m across the text
                           label(kUpward, 925, 825, 0.25f, "1:50") + label(kRightward, 305, 363, 0.25f, "1:500");
    EXPECT_EQ(records(r.out.records), records(expected));
}

ProfileProject datumProject() {
    ProfileProject p = baseProject();
    p.barToLeft() = 3;
    p.bandInterval() = 0.5f;
    p.riseHeight() = 5;
    p.verticalScale() = 100;
    p.datumLevel() = 10;
    p.dlBarPitch() = 1;
    p.dlLongBarPitch() = 5;
    p.dlTextPitch() = 5;
    p.boldPen() = 2;
    p.textPen() = 3;
    return p;
}

TEST(DatumBar, TicksEveryPitchLongAndLabelledOnTheirMultiples) {
    TestRun r(datumProject());
    drawDatumBar(*r, 0, 0);
    const float H = 0.375f;  // 400 x 0.75 / 800
    std::string expected = sp(2) + line(1400, 0, 1400, 2000) + sp(3) + label(kRightward, 25, 25, H, "DL=10.000m") +
                           sp(2) + line(1400, 400, 1320, 400) + sp(2) + line(1400, 800, 1320, 800) + sp(2) +
                           line(1400, 1200, 1320, 1200) + sp(2) + line(1400, 1600, 1320, 1600) +
                           // h = 5 m: n = 15, a long tick and its label right-aligned at its end
                           sp(2) + line(1400, 2000, 1200, 2000) + sp(3) + label(kRightward, 613, 2025, H, "15.00");
    EXPECT_EQ(records(r.out.records), records(expected));
    EXPECT_FLOAT_EQ(r.t.charSize, 0.25f);
    EXPECT_FLOAT_EQ(r.t.charHalfSize, 0.125f);
}

TEST(DatumBar, UnusablePitchesGiveNoTicksOrNoLongTicksAndLabels) {
    struct Case {
        float pitch, longPitch, textPitch;
        std::size_t lines, labels, longTicks;
    } cases[] = {
        {0, 5, 5, 1, 1, 0},     // bar and DL label only
        {-1, 5, 5, 1, 1, 0},    // a negative pitch never reaches the top
        {1, 0.4f, 0, 6, 1, 0},  // intervals that round to 0: short ticks, no height labels
        {1, 1, 2, 6, 3, 5},     // every tick long, labels at 12 and 14
    };
    for (const Case& c : cases) {
        ProfileProject p = datumProject();
        p.dlBarPitch() = c.pitch;
        p.dlLongBarPitch() = c.longPitch;
        p.dlTextPitch() = c.textPitch;
        TestRun r(p);
        drawDatumBar(*r, 0, 0);
        EXPECT_EQ(count(r.out.records, "PD"), c.lines) << c.pitch << " " << c.longPitch;
        EXPECT_EQ(count(r.out.records, "DI"), c.labels) << c.pitch << " " << c.longPitch;
        EXPECT_EQ(count(r.out.records, "PD    1200,"), c.longTicks) << c.pitch << " " << c.longPitch;
    }
}

}  // namespace
}  // namespace tavik
