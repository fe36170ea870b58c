/*
 * Loads range inputs into a laid-out page, changes them through attributes, keys, presses and
 * drags, and reads RangeValue after each change. Most input goes through the document, which sends
 * keys to the focused element, so a test sets the focus or clicks before it sends one, and presses
 * before it drags. Whatever the source, the value stays between min and max. The last tests
 * compare the recorded drawing calls and use a host that offers no canvas.
 */
#include "Tovik.ElRange.h"

#include "ControlPage.h"
#include "FakeContainer.h"
#include "Tovik.FormControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TElRange = TControlPage;

constexpr uint16_t kPageUp = 33;
constexpr uint16_t kEnd = 35;
constexpr uint16_t kHome = 36;
constexpr uint16_t kLeft = 37;
constexpr uint16_t kRight = 39;
// A key that the range does not use, for checking that it is left unhandled.
constexpr uint16_t kKeyA = 65;

TEST_F(TElRange, ValuesFromTheAttributesAreClampedAndSnapped) {
    struct TCase {
        const char* attributes;
        float value;
    };
    // The value is first brought into min..max and then moved to the nearest min + n * step; a
    // result above max goes back one step. A missing or malformed value means the middle, so the
    // default range of 0 to 100 gives 50. With step=any nothing is snapped, and 0.37 stays.
    const TCase cases[] = {
        {"", 50},
        {"min=0 max=10 step=3 value=10", 9},  // round(10 / 3) = 3
        {"min=0 max=10 step=4 value=9.5", 8}, // round(2.375) = 2
        {"min=0 max=10 step=4 value=11", 8},  // capped to 10: round(2.5) = 2, halves to even
        {"min=0 max=10 step=4 value=6", 8},   // round(1.5) = 2
        {"min=0 max=10 step=4", 4},           // the middle, 5: round(1.25) = 1
        {"min=2 max=10 step=3 value=10", 8},  // round(8 / 3) = 3 gives 11, above max: 2 + 2 * 3
        {"min=5 max=1 value=3", 5},           // max raised to min
        {"min=0 max=1 step=any value=0.37", 0.37f},
        {"min=0 max=10 step=0 value=3.4", 3},  // a step of 0 becomes 1
        {"min=0 max=10 step=-2 value=3.4", 3}, // -2 is no number here: step 1
        {"value=2.5e3", 2},                    // the exponent ends the number; 2.5 snaps to 2
        {"value=1.2.3", 50},
        {"max=1000000000000000000000000000000000000000 value=7", 7}, // 40 digits: beyond float
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        Load(std::string("<input type=range ") + c.attributes + ">");
        // Allows for rounding, since fractions such as 0.37 have no exact float.
        EXPECT_FLOAT_EQ(Nth<TTovikElRange>()->RangeValue, c.value);
    }
}

TEST_F(TElRange, KeysMoveTheValue) {
    struct TCase {
        const char* attributes;
        uint16_t key;
        float value;
    };
    // PageUp adds 10 here but stops at max, so 95 becomes 100 and not 105. With step=any, matched
    // in any letter case, an arrow key moves a hundredth of the range: 50 / 100 = 0.5.
    const TCase cases[] = {
        {"value=50", kPageUp, 60},
        {"value=95", kPageUp, 100},
        {"value=50", kHome, 0},
        {"value=50", kEnd, 100},
        {"value=50", kLeft, 49},
        {"min=0 max=50 step=ANY value=10", kRight, 10.5f},
        {"min=0 max=0 step=any", kRight, 0}, // an empty range steps by 1, capped at max
        {"min=0 max=10 step=0 value=3", kRight, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attributes << " key " << c.key);
        Load(std::string("<input type=range ") + c.attributes + ">");
        auto* range = Nth<TTovikElRange>();
        doc->SetFocus(range);
        // The key counts as handled even where the value cannot move, as in the case with max=0.
        EXPECT_TRUE(doc->DispatchKeyDown(c.key, 0));
        EXPECT_FLOAT_EQ(range->RangeValue, c.value);
    }
    Load("<input type=range value=30>");
    doc->SetFocus(Nth<TTovikElRange>());
    // An unused key must return false and leave the value alone.
    EXPECT_FALSE(doc->DispatchKeyDown(kKeyA, 0));
    EXPECT_EQ(Nth<TTovikElRange>()->RangeValue, 30);
}

TEST_F(TElRange, PressesDragsAndKeysThroughTheDocument) {
    // The padding puts the range at (20, 10), so page and local coordinates differ and mixing them
    // up would change the values.
    Load("<body style='margin:0'><div style='padding:10px 0 0 20px'>"
         "<input type=range style='width:200px;margin:0;display:block' id=r></div>");
    auto* range = ById<TTovikElRange>("r");
    // The thumb's radius (8) in from either end: local x 8 or less is the minimum, 192 or more the
    // maximum.
    for (const auto& [localX, value] :
         std::vector<std::pair<float, float>>{{5, 0}, {8, 0}, {100, 50}, {192, 100}, {199, 100}}) {
        SCOPED_TRACE(localX);
        // The range is 16 high and starts at y 10, so 18 is its middle.
        ClickAt({20 + localX, 18});
        EXPECT_EQ(range->RangeValue, value);
        // The press also gives the focus, which the key presses further down rely on.
        EXPECT_EQ(doc->FocusedElement, range);
    }
    ClickAt({20 + 100, 18});
    // The thumb's centre travels 200 - 2 * 8 = 184 px, and 46 is a quarter of that: 25.
    EXPECT_TRUE(doc->DispatchMouseDrag(20 + 8 + 46, 500)); // y is not used
    EXPECT_EQ(range->RangeValue, 25);
    EXPECT_TRUE(doc->DispatchKeyDown(kHome, 0));
    EXPECT_EQ(range->RangeValue, 0);
    EXPECT_TRUE(doc->DispatchKeyDown(kEnd, 0));
    EXPECT_TRUE(doc->DispatchKeyDown(kPageUp, 0));
    EXPECT_EQ(range->RangeValue, 100);
}

// A box scrolled sideways moves the track with it: presses and drags land where the track is drawn.
TEST_F(TElRange, PressesAndDragsCountTheScrollOfEnclosingBoxes) {
    // The range is 200 px wider than its box, which leaves room for a scroll of 100.
    Load("<body style='margin:0'><div id=box style='width:100px;overflow:auto'>"
         "<input type=range style='width:300px;margin:0;display:block' id=r></div>");
    auto* range = ById<TTovikElRange>("r");
    TTovikRenderNode* box = ById("box")->GetRenderItem();
    ASSERT_TRUE(box->IsScrollable(false, 100));
    box->ScrollBy(false, 100);
    ASSERT_EQ(box->ScrollOffset().X, 100);
    // The track (284 px between the thumb's radius of 8 at either end) now starts at x -100 + 8.
    ClickAt({-100 + 8 + 142, 8});
    EXPECT_EQ(doc->FocusedElement, range);
    EXPECT_EQ(range->RangeValue, 50);
    // 71 is a quarter of the 284 px. The x comes to -21, left of the visible box, and the drag
    // still counts.
    EXPECT_TRUE(doc->DispatchMouseDrag(-100 + 8 + 71, 8));
    EXPECT_EQ(range->RangeValue, 25);
}

TEST_F(TElRange, ADisabledRangeAnswersFalse) {
    // One range is disabled by its own attribute, the other by the fieldset around it.
    Load("<body style='margin:0'><input type=range disabled value=30 style='width:200px;display:block'>"
         "<fieldset disabled><input type=range value=30></fieldset>");
    for (std::size_t n = 0; n < 2; ++n) {
        auto* range = Nth<TTovikElRange>(n);
        // The handlers are called directly, so they must refuse by themselves and not rely on the
        // range being unfocusable.
        EXPECT_FALSE(range->IsFocusable());
        EXPECT_FALSE(range->OnKeyDown(kHome, 0));
        EXPECT_FALSE(range->OnMouseDrag(0, 0));
        EXPECT_FALSE(range->OnLButtonDown());
        EXPECT_EQ(range->RangeValue, 30);
    }
    // On an enabled range this press would take the focus and set the value to 0.
    ClickAt({5, 8});
    EXPECT_EQ(doc->FocusedElement, nullptr);
    EXPECT_EQ(Nth<TTovikElRange>()->RangeValue, 30);
}

TEST_F(TElRange, TheValueSurvivesBlurRestylesAndRebuilds) {
    // The :focus rule makes gaining and losing the focus change the input's style.
    Load("<style>input:focus{outline:1px solid}</style><input type=range id=r value=20><button id=b>b</button>");
    auto* range = ById<TTovikElRange>("r");
    doc->SetFocus(range);
    doc->DispatchKeyDown(kRight, 0);
    doc->SetFocus(nullptr);
    EXPECT_EQ(range->RangeValue, 21);
    // The value lives on the element, so the pointer and its value are still good after the
    // rebuild.
    doc->Rebuild();
    EXPECT_EQ(range->RangeValue, 21);
    // The value attribute no longer moves a value the user set; min and max still bound it.
    range->SetAttr("value", "70");
    EXPECT_EQ(range->RangeValue, 21);
    range->SetAttr("max", "15");
    EXPECT_EQ(range->RangeValue, 15);
    // An untouched range follows its attributes.
    Load("<input type=range value=20>");
    // The second Load made a new page, so the element is looked up again.
    Nth<TTovikElRange>()->SetAttr("value", "70");
    EXPECT_EQ(Nth<TTovikElRange>()->RangeValue, 70);
}

TEST_F(TElRange, DrawsTrackFillAndThumb) {
    // At 25 the first thumb's centre, and the end of its fill, is 8 + 184 / 4 = 54, so the ellipse
    // starts at 46. The second range is 2 high, which makes r = 1 and the centre 1 + 198 / 4 =
    // 50.5. The face is inset by 1 px, which leaves nothing of it at that radius.
    Load("<body style='margin:0'><input type=range value=25 style='width:200px;margin:0;display:block'>"
         "<input type=range value=25 disabled style='width:200px;height:2px;margin:0;display:block'>");
    // r = 8, track 4 high around y 8, the thumb at 8 + 184 / 4.
    EXPECT_EQ(Paint(Nth<TTovikElRange>()), (std::vector<std::string>{
                                               "FillRoundedRect(0, 6, 200, 4, [2 2 2 2 2 2 2 2], #C8C8C8FF)",
                                               "FillRoundedRect(0, 6, 54, 4, [2 2 2 2 2 2 2 2], #0070C9FF)",
                                               "FillEllipse(46, 0, 16, 16, #969696FF)",
                                               "FillEllipse(47, 1, 14, 14, #FFFFFFFF)",
                                           }));
    // Disabled colours; a thumb of radius 1 has no face.
    EXPECT_EQ(Paint(Nth<TTovikElRange>(1)), (std::vector<std::string>{
                                                "FillRoundedRect(0, 16, 200, 2, [1 1 1 1 1 1 1 1], #DCDCDCFF)",
                                                "FillRoundedRect(0, 16, 50.5, 2, [1 1 1 1 1 1 1 1], #BEBEBEFF)",
                                                "FillEllipse(49.5, 16, 2, 2, #BEBEBEFF)",
                                            }));
    EXPECT_EQ(Nth<TTovikElRange>()->DumpGetName(), "input type=\"range\"");
}

TEST(TElRangeHost, UnderAnotherHostARangeAnswersKeysButDrawsNothing) {
    TFakeContainer host;
    // The host is declared first because the page uses it and must be destroyed before it.
    const std::unique_ptr<TTovikDocument> page = LayoutHtml("<input type=range>", host);
    TTovikElRange* range = nullptr;
    for (const std::unique_ptr<TTovikElement>& element : page->Elements)
        if (auto* found = dynamic_cast<TTovikElRange*>(element.get()))
            range = found;
    ASSERT_NE(range, nullptr);
    // Called on the element itself, so no focus is needed, and changing the value takes no canvas.
    EXPECT_TRUE(range->OnKeyDown(kEnd, 0));
    EXPECT_EQ(range->RangeValue, 100);
    EXPECT_EQ(GetCanvas(*range), nullptr);
}

} // namespace
