#include "Tovik.ScrollView.h"

#include <gtest/gtest.h>

namespace {

TEST(TTovikScrollView, ScrollingStaysWithinTheContent) {
    TTovikScrollView view({0, 0, 200, 100}, {300, 400});
    EXPECT_EQ(view.GetMaxHScroll(), 100);
    EXPECT_EQ(view.GetMaxVScroll(), 300);
    view.ScrollLeft = 80;
    EXPECT_TRUE(view.IsHScrollable(50));
    EXPECT_EQ(view.HScroll(50), 20);
    EXPECT_EQ(view.GetLeft(), 100);
    EXPECT_FALSE(view.IsHScrollable(10));
    EXPECT_TRUE(view.IsHScrollable(-10));
    EXPECT_EQ(view.VScroll(-5), 0);
    EXPECT_EQ(view.VScroll(500), 300);
    // A smaller content brings the offsets back within it.
    view.SetViewport({0, 0, 200, 100}, {250, 150});
    EXPECT_EQ(view.GetLeft(), 50);
    EXPECT_EQ(view.GetTop(), 50);
    // Without content on an axis nothing scrolls on it.
    TTovikScrollView empty({0, 0, 200, 100}, {0, 50});
    EXPECT_FALSE(empty.IsHScrollable(10));
    EXPECT_EQ(empty.HScroll(50), 0);
    EXPECT_EQ(empty.GetLeft(), 0);
    EXPECT_FALSE(empty.IsVScrollable(10)); // content shorter than the viewport
}

} // namespace
