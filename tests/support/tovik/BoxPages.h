// Tables of small pages and the boxes they lay out to, for the layout tests.
#pragma once

#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <vector>

struct TBoxPage {
    const char* name;
    const char* html;
    const char* dump;
};

// Lays every page out over the fixed-metric host (16 px text, 8 px per byte, lines 16 px high) and
// compares the boxes below the body.
inline void ExpectBoxes(const std::vector<TBoxPage>& pages) {
    for (const TBoxPage& page : pages) {
        SCOPED_TRACE(page.name);
        EXPECT_EQ(BodyBoxes(page.html), page.dump);
    }
}
