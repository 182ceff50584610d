// An independent HP-GL reader, hp2xx, reads what the plot output writes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sjis.h"
#include "plot/dimensions.h"
#include "plot/hpgl_writer.h"
#include "plot/labels.h"
#include "plot/plotting_menu.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

class Hp2xx : public test::PlotRunFixture {};

TEST_F(Hp2xx, ReadsEveryKindOfRecordWithoutUnexpectedEvents) {
    menu.plotFileName = "ALL";
    ASSERT_EQ(menuWith({"F", "x"}), PlotMenuResult::Draw);
    // Must come before setUpOrigin, which works with the scales set here.
    setUpTransform(out, t, frame, menu.screenMagnification, menu.plotMagnification);
    setUpOrigin(t, frame, OriginMode::FrameRelative);
    float pen = 1;
    selectPen(out, 1, pen);
    drawRectangle(out, t, 0, 0, 30, 20);
    // Solid, dashed and chain lines, which cover the plain records and both forms of the LT
    // record.
    for (float lineType : {0.0f, 5.0f, -2.0f}) {
        drawLine(out, t, 1, 1, 20, 5 + lineType, lineType);
        drawQuarterArc(out, t, 10, 10, 2, 2, lineType);
    }
    // Above the highest pen, so the file gets "SP 8;".
    pen = 12;
    selectPen(out, 1, pen);
    for (int anchor = 0; anchor <= 9; ++anchor) {
        t.textAnchor = static_cast<float>(anchor);
        drawLabel(out, t, 5 + anchor, 15, anchor * 0.3f, sjis(u8"No.1 測点ｱ,1.5m"));
    }
    for (float anchor : {1.0f, 5.0f, 8.0f}) {
        // Declared inside the loop because drawDimension overwrites them; each anchor needs fresh
        // values.
        float x1 = 2, y1 = 2, x2 = 12, y2 = 4, angle = 0, dx = 0, textPen = 2;
        drawDimension(out, t, x1, y1, x2, y2, anchor, 500, 0, angle, dx, 1, textPen);
    }
    drawArrowhead(out, t, 25, 10, 1, -1);
    // Ends the plot before hp2xx opens the file.
    endOfRun(console, work, menu, out, t);

    std::string log = root + "/hp2xx.log";
    // The converted drawing is discarded; only the messages matter, and 2>&1 puts those from
    // stderr in the log too.
    std::string command = "hp2xx -m hpgl -f /dev/null '" + data + "ALL.hpl' > '" + log + "' 2>&1";
    // Also fails when hp2xx is not installed, as the shell then returns a nonzero status.
    ASSERT_EQ(std::system(command.c_str()), 0) << get(log);
    std::string report = get(log);
    // The two spaces before the 0 are part of the text searched for.
    EXPECT_NE(report.find("Unexpected event(s):  0"), std::string::npos) << report;
    EXPECT_NE(report.find("HPGL command(s) ignored: 0"), std::string::npos) << report;
    EXPECT_EQ(report.find("Error"), std::string::npos) << report;
}

}  // namespace
}  // namespace tavik
