// The printer's paper and state as hpglp reads them from CUPS's commands.
#include <gtest/gtest.h>

#include "hpgl/page_printer.h"

namespace tavik {
namespace {

TEST(PagePrinter, ThePagesOwnPaper) {
    struct Case {
        double w, h;
        const char* media;
        const char* shown;
    } cases[] = {
        {841, 594, "iso_a1_594x841mm", "A1 (594 x 841 mm)"},          // the plot's frame, landscape
        {594.4, 840.6, "iso_a1_594x841mm", "A1 (594 x 841 mm)"},      // within a millimetre
        {1189, 841, "iso_a0_841x1189mm", "A0 (841 x 1189 mm)"},
        {297, 210, "iso_a4_210x297mm", "A4 (210 x 297 mm)"},
        {728, 515, "jis_b2_515x728mm", "B2 (515 x 728 mm)"},
        {250, 180, "Custom.250x180mm", "250 x 180 mm"},               // no sheet of that size
        {843, 594, "Custom.843x594mm", "843 x 594 mm"},               // two millimetres off
        {2051.2, 700.4, "Custom.2051x700mm", "2051 x 700 mm"},        // a page grown beyond its frame
    };
    for (const Case& c : cases) {
        PaperSize p = paperFor(c.w, c.h);
        EXPECT_EQ(p.media, c.media) << c.w << " x " << c.h;
        EXPECT_EQ(p.shown, c.shown) << c.w << " x " << c.h;
    }
}

TEST(PagePrinter, WhetherThePrinterListsThePaper) {
    const std::string cupsPdf =
        "PageSize/Page Size: Custom.WIDTHxHEIGHT 11x14 A0 A1 A2 A3 *A4 A5 JISB0 JISB1 JISB2 Ledger\n"
        "Resolution/Resolution: *1200dpi\n";
    EXPECT_TRUE(paperListed(cupsPdf, paperFor(841, 594)));
    EXPECT_TRUE(paperListed(cupsPdf, paperFor(210, 297)));  // the default, marked *
    EXPECT_TRUE(paperListed(cupsPdf, paperFor(728, 515)));  // JISB2
    EXPECT_TRUE(paperListed(cupsPdf, paperFor(250, 180)));  // custom sizes taken
    const std::string officeA4 = "ColorModel/Color Mode: *Gray RGB\nPageSize/Media Size: *A4 Letter Legal A5\n";
    EXPECT_FALSE(paperListed(officeA4, paperFor(841, 594)));
    EXPECT_FALSE(paperListed(officeA4, paperFor(250, 180)));
    EXPECT_FALSE(paperListed(officeA4, paperFor(364, 257)));  // B4 is not "A4"
    EXPECT_TRUE(paperListed(officeA4, paperFor(297, 210)));  // A4 either way round
    // No list: nothing is known, nothing is said.
    EXPECT_TRUE(paperListed("", paperFor(841, 594)));
}

TEST(PagePrinter, AStoppedPrinter) {
    EXPECT_TRUE(printerStoppedIn("printer pdf disabled since Sat Jan  2 01:30:12 2027 -\n\treason unknown\n", "pdf"));
    EXPECT_FALSE(printerStoppedIn("printer pdf is idle.  enabled since Sat Jan  2 01:30:12 2027\n", "pdf"));
    EXPECT_FALSE(printerStoppedIn("printer pdf2 disabled since Sat Jan  2 2027 -\n", "pdf"));
    EXPECT_TRUE(printerStoppedIn("printer a is idle.\nprinter pdf disabled since x\n", "pdf"));
}

}  // namespace
}  // namespace tavik
