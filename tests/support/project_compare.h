// Every member of a project compared, for tests that check what an
// operation leaves unchanged.
#pragma once

#include <gtest/gtest.h>

#include "project/profile_project.h"

namespace tavik::test {

inline void expectSameProject(const ProfileProject& a, const ProfileProject& b) {
    EXPECT_EQ(a.settings.data, b.settings.data);
    EXPECT_EQ(a.itemKind.data, b.itemKind.data);
    EXPECT_EQ(a.itemRow.data, b.itemRow.data);
    EXPECT_EQ(a.itemPlacement.data, b.itemPlacement.data);
    EXPECT_EQ(a.itemFormatCode.data, b.itemFormatCode.data);
    EXPECT_EQ(a.itemFormat.data, b.itemFormat.data);
    EXPECT_EQ(a.itemScreenColumn.data, b.itemScreenColumn.data);
    EXPECT_EQ(a.itemKindBefore.data, b.itemKindBefore.data);
    EXPECT_EQ(a.numericValues.data, b.numericValues.data);
    EXPECT_EQ(a.textValues.data, b.textValues.data);
    EXPECT_EQ(a.penCountPairs.data, b.penCountPairs.data);
    EXPECT_EQ(a.groundDistance.data, b.groundDistance.data);
    EXPECT_EQ(a.groundHeight.data, b.groundHeight.data);
    EXPECT_EQ(a.planItems.data, b.planItems.data);
    EXPECT_EQ(a.bandGeometry.data, b.bandGeometry.data);
    EXPECT_EQ(a.bandStyle.data, b.bandStyle.data);
    EXPECT_EQ(a.decorations.data, b.decorations.data);
    EXPECT_EQ(a.decorationPoints.data, b.decorationPoints.data);
    EXPECT_EQ(a.decorationTexts.data, b.decorationTexts.data);
    EXPECT_EQ(a.currentFileName, b.currentFileName);
    EXPECT_EQ(a.fileVersion, b.fileVersion);
    EXPECT_EQ(a.dataDirectory, b.dataDirectory);
    EXPECT_EQ(a.textRowsUsed, b.textRowsUsed);
    EXPECT_EQ(a.numericRowsUsed, b.numericRowsUsed);
    EXPECT_EQ(a.appliedBandWidth, b.appliedBandWidth);
    EXPECT_EQ(a.appliedBandInterval, b.appliedBandInterval);
    EXPECT_EQ(a.viewItem.data, b.viewItem.data);
    EXPECT_EQ(a.viewScrollX.data, b.viewScrollX.data);
    EXPECT_EQ(a.viewCursorX.data, b.viewCursorX.data);
    EXPECT_EQ(a.viewStation.data, b.viewStation.data);
    EXPECT_EQ(a.viewScrollTop.data, b.viewScrollTop.data);
    EXPECT_EQ(a.viewCursorRow.data, b.viewCursorRow.data);
    EXPECT_EQ(a.planDrawY.data, b.planDrawY.data);
}

}  // namespace tavik::test
