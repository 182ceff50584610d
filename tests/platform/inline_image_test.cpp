#include "platform/inline_image.h"

#include <gtest/gtest.h>

#include <map>

namespace tavik {
namespace {

InlineImageProtocol detect(std::map<std::string, std::string> env) {
    return detectInlineImageProtocol([&](std::string_view name) {
        auto it = env.find(std::string(name));
        return it == env.end() ? std::string() : it->second;
    });
}

TEST(InlineImage, ProtocolIsToldFromTheEnvironment) {
    using P = InlineImageProtocol;
    EXPECT_EQ(detect({}), P::None);
    EXPECT_EQ(detect({{"TERM", "xterm-256color"}}), P::None);
    EXPECT_EQ(detect({{"TERM", "xterm-kitty"}}), P::Kitty);
    EXPECT_EQ(detect({{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "3"}}), P::Kitty);
    EXPECT_EQ(detect({{"TERM_PROGRAM", "WezTerm"}}), P::Kitty);
    EXPECT_EQ(detect({{"TERM", "foot"}}), P::Sixel);
    EXPECT_EQ(detect({{"TERM", "mlterm"}}), P::Sixel);
    EXPECT_EQ(detect({{"TERM", "xterm-sixel"}}), P::Sixel);
    EXPECT_EQ(detect({{"TERM", "xterm-kitty"}, {"TAVIK_IMAGES", "none"}}), P::None);
    EXPECT_EQ(detect({{"TAVIK_IMAGES", "sixel"}}), P::Sixel);
}

TEST(InlineImage, KittySendsThePngInBase64Chunks) {
    std::string png(5000, '\xff');  // 6668 base64 characters: two chunks
    std::string s = kittyImageSequence(png);
    ASSERT_EQ(s.rfind("\x1b_Ga=T,f=100,q=2,", 0), 0u) << s.substr(0, 40);
    std::size_t first = s.find(";");
    std::size_t firstEnd = s.find("\x1b\\");
    EXPECT_NE(s.substr(0, first).find("m=1"), std::string::npos);
    EXPECT_EQ(firstEnd - first - 1, 4096u);
    EXPECT_EQ(s.substr(first + 1, 4), "////");  // 0xff 0xff 0xff
    std::string second = s.substr(firstEnd + 2);
    EXPECT_EQ(second.rfind("\x1b_Gm=0;", 0), 0u);
    EXPECT_TRUE(second.ends_with("//8=\x1b\\"));  // 5000 = 3 * 1666 + 2: one "=" of padding
    EXPECT_EQ(second.size(), 7 + (6668 - 4096) + 2);
    EXPECT_EQ(removeImageSequence(InlineImageProtocol::Kitty).rfind("\x1b_Ga=d,", 0), 0u);
    EXPECT_EQ(removeImageSequence(InlineImageProtocol::Sixel), "");
}

TEST(InlineImage, SixelBandsCarryTheSetPixels) {
    Raster r;
    rasterPoint(r, 0, 0, 2);    // top row of the first band, bit 0
    rasterPoint(r, 1, 5, 2);    // bottom row of the first band, bit 5
    rasterPoint(r, 639, 399, 15);
    std::string s = sixelImageSequence(r);
    ASSERT_EQ(s.rfind("\x1bP0;1;0q\"1;1;640;400", 0), 0u);
    EXPECT_NE(s.find("#2;2;66;0;0"), std::string::npos);  // red defined in percent
    // First band: black in column 0 below its red top pixel ("}" = rows 1..5),
    // column 1 above its red bottom pixel ("^" = rows 0..4), the other 638
    // columns whole; then red "@" (row 0) and "_" (row 5), the rest left out.
    std::size_t band = s.find("#0", s.find("#15;2;100;100;100") + 1);
    std::string firstBand = s.substr(band, s.find('-', band) - band);
    EXPECT_EQ(firstBand, "#0}^!638~$#2@_");
    EXPECT_TRUE(s.ends_with("-\x1b\\"));
    EXPECT_EQ(std::count(s.begin(), s.end(), '-'), 67);  // 400 rows in bands of six
}

}  // namespace
}  // namespace tavik
