#include "drawing/decorations.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/console.h"
#include "drawing_test_support.h"
#include "platform/headless_console.h"

namespace tavik {
namespace {

using namespace test;

TEST(DecorationEntryText, TemplateFilledTrimmedOrRefused) {
    struct Case {
        const char* format;
        int kind;
        float number;
        const char* text;
        std::optional<std::string> result;
    } cases[] = {
        {"###.##", 1, 2.5f, "", "2.50"},
        {"L=##.#m", 1, 3.25f, "", "L= 3.3m"},  // blanks inside the line stay
        {"##.# ##.#", 1, 1.25f, "", "1.3"},  // one value: output stops before the second field
        {"_####", 1, 12, "", "# 12"},
        {"&  &", 2, 0, "AB", "AB"},
        {"[&  &]", 2, 0, "ABCDEF", "[ABCD]"},
        {"&  &", 1, 2.5f, "", std::nullopt},  // a text template for a number
        {"###", 2, 0, "AB", std::nullopt},    // a number template for a text
        {"abc", 1, 1, "", std::nullopt},      // no field at all
        {"", 2, 0, "AB", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(decorationEntryText(c.format, c.kind, c.number, c.text), c.result) << c.format;
}

void setDecoration(ProfileProject& p, int i, float count, float kind, float anchor, float pen, float size,
                   float height, float angle, const std::string& format) {
    const float values[7] = {count, kind, anchor, pen, size, height, angle};
    for (int r = 1; r <= 7; ++r) p.decorations(r, i) = values[r - 1];
    p.textValues(0, ProfileProject::decorationFormatIndex(i)) = format;
}

void setEntry(ProfileProject& p, int i, int k, float number, float position, float width, const std::string& text) {
    p.decorationPoints(i, k, 1) = number;
    p.decorationPoints(i, k, 2) = position;
    p.decorationPoints(i, k, 3) = width;
    p.decorationTexts(i, k) = text;
}

ProfileProject decorationProject() {
    ProfileProject p = baseProject();
    p.startOffset() = 1;
    p.decorationCount() = 5;
    setDecoration(p, 1, 1, 0, 5, 12, 200, 1, 0, "  TITLE  ");  // fixed text
    setEntry(p, 1, 1, 0, 2.5f, 3, "");
    setDecoration(p, 2, 2, 1, 0, 3, 100, 2, 90, "###.##");  // numbers along the line
    setEntry(p, 2, 1, 2.5f, 10, 0, "");
    setEntry(p, 2, 2, 7, 20, 0, "");
    setDecoration(p, 3, 1, 3, 1, 4, 100, 0, 0, "X");     // kind 3: nothing
    setDecoration(p, 4, 1, 2, 1, 5, 100, 0, 0, "###");   // texts through a number template: skipped
    setEntry(p, 4, 1, 0, 1, 0, "skip");
    setDecoration(p, 5, 1, 2, 7, 2, 100, 0, 0, "&    &");  // texts, right-aligned
    setEntry(p, 5, 1, 0, 5, 2, "No.9");
    return p;
}

TEST(Decorations, FixedTextNumbersAndTextsEachAtItsPlace) {
    TestRun r(decorationProject());
    drawDecorations(*r, 0, 0);
    std::string expected =
        // fixed text: x = 2.5 + 3/2 whatever the scale, twice the base size, centred
        sp(8) + label(kRightward, 1225, 300, 0.5f, "TITLE") +
        // numbers at startOffset + distance / scale, upward
        sp(3) + label(kUpward, 4375, 825, 0.25f, "2.50") + sp(3) + label(kUpward, 8375, 825, 0.25f, "7.00") +
        // texts at distance + width, right-aligned
        sp(2) + label(kRightward, 2875, 25, 0.25f, "No.9");
    EXPECT_EQ(records(r.out.records), records(expected));
    EXPECT_FLOAT_EQ(r.t.charSize, 0.25f);
    EXPECT_FLOAT_EQ(r.t.charHalfSize, 0.125f);
    // Written back: the capped pen and the trimmed fixed text; nothing else.
    EXPECT_EQ(r.project.decorations(4, 1), 8);
    EXPECT_EQ(r.project.textValues(0, ProfileProject::decorationFormatIndex(1)), "TITLE");
    EXPECT_EQ(r.project.decorations(4, 2), 3);
    EXPECT_EQ(r.project.decorations(4, 4), 5);
}

TEST(Decorations, StopIsNoticedAfterTheItem) {
    HeadlessConsole keys;
    Console console(keys);
    keys.pushKey(keys::kEsc);
    ProfileProject p = decorationProject();
    TestRun r(p);
    r.out.console = &console;
    r.project.decorations(2, 1) = 1;  // item 1 now the two-number item
    r.project.textValues(0, ProfileProject::decorationFormatIndex(1)) = "###.##";
    setEntry(r.project, 1, 1, 2.5f, 10, 0, "");
    setEntry(r.project, 1, 2, 7, 20, 0, "");
    r.project.decorations(1, 1) = 2;
    EXPECT_THROW(drawDecorations(*r, 0, 0), PlotStop);
    EXPECT_EQ(r.t.abortRequested, 0);
    // Both entries of item 1 were written, nothing of item 2.
    auto lines = records(r.out.records);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("DI", 0) == 0; }), 2);
    EXPECT_EQ(r.project.decorations(4, 2), 3);
}

}  // namespace
}  // namespace tavik
