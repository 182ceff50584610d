#include "project/profile_project.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavik {
namespace {

std::unique_ptr<ProfileProject> freshProject() {
    auto p = std::make_unique<ProfileProject>();
    resetForStartup(*p);
    return p;
}

TEST(ProfileProject, FreshState) {
    auto p = freshProject();
    EXPECT_EQ(p->itemKind(1), 0);
    EXPECT_EQ(p->itemKind(2), 0);
    EXPECT_EQ(p->itemRow(1), 1);
    EXPECT_EQ(p->itemRow(2), 2);
    for (int i = 3; i <= 48; ++i) {
        EXPECT_EQ(p->itemKind(i), 1) << i;
        EXPECT_EQ(p->itemRow(i), i - 2) << i;
        EXPECT_EQ(p->itemKindBefore(i), 1) << i;
    }
    // The counters cover the rows the fresh assignment hands out, so a kind
    // change never reuses an occupied row.
    EXPECT_EQ(p->textRowsUsed, 2);
    EXPECT_EQ(p->numericRowsUsed, 46);
    for (int t = 0; t <= 14; ++t) {
        EXPECT_EQ(p->viewItem(t), 1);
        EXPECT_EQ(p->viewStation(t), 1);
        EXPECT_EQ(p->viewScrollX(t), 0);
        EXPECT_EQ(p->viewScrollTop(t), 0);
    }
    EXPECT_TRUE(p->currentFileName.empty());
    EXPECT_EQ(p->fileVersion, 0);
    EXPECT_EQ(p->itemCount(), 0);

    // Entering the data path without a file: five items, two text, three numeric.
    normaliseAfterLoad(*p);
    EXPECT_EQ(p->itemCount(), 5);
    EXPECT_EQ(p->itemFormat(1), "&  &");
    EXPECT_EQ(p->itemFormat(3), "####");
    EXPECT_EQ(p->itemFormatCode(3), 40);
}

TEST(ProfileProject, FormatsFromCodesAndBack) {
    auto p = freshProject();
    p->itemCount() = 5;
    p->itemFormatCode(1) = 0;   // text, code 0 -> 4 wide, code 40
    p->itemFormatCode(2) = 60;  // text
    p->itemFormatCode(3) = 93;
    p->itemFormatCode(4) = 50;
    p->itemFormatCode(5) = 0;   // numeric, code 0 -> "####"
    computeItemLayout(*p, 5);
    EXPECT_EQ(p->itemFormat(1), "&  &");
    EXPECT_EQ(p->itemFormatCode(1), 40);
    EXPECT_EQ(p->itemFormat(2), "&    &");
    EXPECT_EQ(p->itemFormat(3), "#####.###");
    EXPECT_EQ(p->itemFormat(4), "#####");
    EXPECT_EQ(p->itemFormat(5), "####");
    EXPECT_EQ(p->itemFormatCode(5), 40);

    EXPECT_EQ(formatCodeFromPattern("#####.###"), 93);
    EXPECT_EQ(formatCodeFromPattern("##.#"), 41);
    EXPECT_EQ(formatCodeFromPattern("&    &"), 60);
    EXPECT_EQ(formatCodeFromPattern("####"), 40);
}

TEST(ProfileProject, GridColumnsNeverStraddleAPage) {
    auto p = freshProject();
    p->itemCount() = 8;
    for (int i = 1; i <= 8; ++i) p->itemFormatCode(i) = 93;  // width 9
    computeItemLayout(*p, 8);
    const int expected[] = {5, 15, 25, 35, 45, 55, 65, 85};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(p->itemScreenColumn(i), expected[i - 1]) << i;
    EXPECT_EQ(p->itemScreenColumn(9), 95);
}

TEST(ProfileProject, KindChangesGetFreshEmptyRows) {
    auto p = freshProject();
    p->itemCount() = 5;
    assignRowsByKind(*p);  // text rows 1, 2; numeric rows 1..3
    ASSERT_EQ(p->itemRow(4), 2);
    p->numericValues(2, 1) = 7.5f;

    p->itemKind(4) = 0;  // numeric -> text
    EXPECT_EQ(reassignItemRows(*p), "");
    EXPECT_EQ(p->itemRow(4), 3);
    EXPECT_EQ(p->textRowsUsed, 3);
    EXPECT_EQ(p->textValues(3, 1), "");
    p->textValues(3, 1) = "A";

    p->itemKind(4) = 1;  // text -> numeric: a new row, not the old one
    EXPECT_EQ(reassignItemRows(*p), "");
    EXPECT_EQ(p->itemRow(4), 4);
    EXPECT_EQ(p->numericValues(4, 1), 0);
    EXPECT_EQ(p->numericValues(2, 1), 7.5f);  // the old row keeps its values, unreferenced
    EXPECT_EQ(p->itemKindBefore(4), 1);

    // A change between two numeric kinds keeps the row and its values.
    p->numericValues(4, 1) = 3;
    p->itemKind(4) = 2;
    EXPECT_EQ(reassignItemRows(*p), "");
    EXPECT_EQ(p->itemRow(4), 4);
    EXPECT_EQ(p->numericValues(4, 1), 3);
}

TEST(ProfileProject, KindChangeWithoutAFreeRowIsRefused) {
    auto p = freshProject();
    p->itemCount() = 20;
    for (int i = 1; i <= 14; ++i) p->itemKind(i) = 0;  // all 14 text rows in use
    assignRowsByKind(*p);
    ASSERT_EQ(p->textRowsUsed, 14);
    p->itemKind(15) = 0;
    std::string message = reassignItemRows(*p);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(p->itemKind(15), 1);  // the change did not happen
    EXPECT_EQ(p->itemRow(15), 1);

    // Once a text item turns numeric, its text row is free for another item.
    p->itemKind(14) = 1;
    p->itemKind(15) = 0;
    EXPECT_EQ(reassignItemRows(*p), "");
    EXPECT_EQ(p->itemKind(15), 0);
    EXPECT_EQ(p->itemRow(15), 14);
    EXPECT_EQ(p->itemRow(14), 7);  // numeric rows 1..6 were in use
}

TEST(ProfileProject, OlderLayoutGapsAndDefaults) {
    auto p = freshProject();
    p->bandCount() = 3;
    p->bandWidth() = 1.5f;
    p->bandInterval() = 0.5f;
    p->settings(3, 4) = 2;
    p->fileVersion = 0;
    normaliseAfterLoad(*p);
    for (int b = 1; b <= 3; ++b) EXPECT_FLOAT_EQ(p->bandGeometry(1, b), 1.5f);
    EXPECT_FLOAT_EQ(p->bandGeometry(2, 1), 0.5f);
    EXPECT_FLOAT_EQ(p->bandGeometry(2, 2), 0.5f);
    EXPECT_FLOAT_EQ(p->bandGeometry(2, 3), 2.5f);
    EXPECT_EQ(p->decorationCount(), 0);
}

TEST(ProfileProject, BandDefaultsSpareIndividualValues) {
    auto p = freshProject();
    p->bandCount() = 3;
    p->bandWidth() = 1.5f;
    p->bandInterval() = 0.5f;
    updateBandGeometry(*p);
    p->bandGeometry(1, 2) = 2.0f;  // set on the band items screen
    p->bandWidth() = 1.8f;
    updateBandGeometry(*p);
    EXPECT_FLOAT_EQ(p->bandGeometry(1, 1), 1.8f);
    EXPECT_FLOAT_EQ(p->bandGeometry(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(p->bandGeometry(1, 3), 1.8f);

    p->bandCount() = 25;
    updateBandGeometry(*p);
    EXPECT_EQ(p->bandCount(), 20);
}

TEST(ProfileProject, FewerThanFiveItemsGetRowsOfTheirOwn) {
    auto p = freshProject();
    p->itemCount() = 3;
    p->itemKind(2) = 1;
    p->itemKind(3) = 1;
    assignRowsByKind(*p);  // item 2 numeric row 1, item 3 numeric row 2
    p->fileVersion = 2.1f;
    normaliseAfterLoad(*p);
    ASSERT_EQ(p->itemCount(), 5);
    // Item 4's fresh row 2 is item 3's: it must get another one.
    EXPECT_NE(p->itemRow(4), p->itemRow(3));
    EXPECT_NE(p->itemRow(5), p->itemRow(4));
    EXPECT_NE(p->itemRow(5), p->itemRow(3));
}

TEST(ProfileProject, AccessOutsideCapacityIsRefused) {
    auto p = freshProject();
    EXPECT_THROW(p->numericValues(49, 1), std::out_of_range);
    EXPECT_THROW(p->numericValues(1, 333), std::out_of_range);
    EXPECT_THROW(p->textValues(15, 1), std::out_of_range);
    EXPECT_THROW(p->groundHeight(1, 701), std::out_of_range);
    EXPECT_THROW(p->decorationPoints(21, 1, 1), std::out_of_range);
    EXPECT_THROW(p->penCountPairs(41), std::out_of_range);
    EXPECT_THROW(p->itemKind(-1), std::out_of_range);
    EXPECT_NO_THROW(p->textValues(0, ProfileProject::bandCaptionIndex(20, 3)));
    EXPECT_EQ(ProfileProject::bandCaptionIndex(1, 1), 11);
    EXPECT_EQ(ProfileProject::bandCaptionIndex(20, 3), 89);

    // Counts read as indices are clamped to the capacities.
    p->bandCount() = 99;
    p->groundLineCount() = -3;
    p->penCountPairs(2) = 5000;
    EXPECT_EQ(bandCountOf(*p), 20);
    EXPECT_EQ(groundLineCountOf(*p), 0);
    EXPECT_EQ(stationCountOf(*p), 332);
}

}  // namespace
}  // namespace tavik
