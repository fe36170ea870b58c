/*
 * Drives a rendered document with pointer, wheel, focus and keyboard calls, then checks the
 * document's hovered, pressed and focused elements, the pseudo-classes and scroll offsets, and
 * what the fake host recorded. Most tests build a page from a string through Page, which lays it
 * out because a point can only be matched to a box that has a position. The host object is created
 * before the document and so outlives it, since the document calls back into it. Table-driven
 * tests build a fresh host and document for each case, so no focus, scroll or click record carries
 * over.
 */
#include "FakeContainer.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An element kind that takes the focus (x-focus) or uses the wheel itself (x-wheel), and records
// its focus and blur.
class TTestControl : public TTovikHtmlTag {
public:
    // The log is held by reference and belongs to the container that creates the control, so that
    // container has to outlive the document and its elements.
    TTestControl(TTovikDocument* document, bool wheel, std::vector<std::string>& log)
        : TTovikHtmlTag(document), m_wheel(wheel), m_log(log) {}

    // One flag separates the two kinds: a control is either focusable or a wheel user, so a test
    // page can combine them without one affecting what the other is there to show.
    bool IsFocusable() const override { return !m_wheel; }
    // The distance is ignored. Answering true claims the wheel, which is why the wheel test
    // expects a true answer there with no box moved.
    bool OnMouseWheel(int32_t) override { return m_wheel; }
    void OnFocus() override { m_log.push_back("focus " + GetAttr("id", "")); }
    void OnBlur() override { m_log.push_back("blur " + GetAttr("id", "")); }

private:
    bool m_wheel;
    std::vector<std::string>& m_log;
};

// Host for pages with test controls. Log collects the focus and blur calls of the controls it
// made, in the order they happen.
class TControlContainer : public TFakeContainer {
public:
    std::vector<std::string> Log;

    std::unique_ptr<TTovikElement> CreateElement(std::string_view tagName, const TTovikAttributeMap*,
                                                 TTovikDocument* document) override {
        // For any other tag the null result leaves the element to the document, so the div and
        // details elements of the same pages are still built.
        if (tagName == "x-focus" || tagName == "x-wheel")
            return std::make_unique<TTestControl>(document, tagName == "x-wheel", Log);
        return nullptr;
    }
};

// Parses and lays out in one step. The document keeps using the container afterwards, so the
// caller must keep it alive for longer than the returned document.
std::unique_ptr<TTovikDocument> Page(std::string_view html, TTovikContainer& container, float width = 800) {
    auto doc = TTovikDocument::CreateFromString(html, &container, "", "");
    doc->Render(width);
    return doc;
}

// Returns the first element in list order whose id matches exactly, or null. An element without an
// id reads as "", so asking for "" would find such an element instead of nothing; callers with an
// optional id test for the empty string first.
TTovikElement* ById(const TTovikDocument& doc, std::string_view id) {
    for (const auto& element : doc.Elements)
        if (element->GetAttr("id", "") == id)
            return element.get();
    return nullptr;
}

// The cast is unchecked, so the element must be non-null and really a TTovikHtmlTag. The click
// test passes every element of its page through here, which restricts what that page may contain.
bool Has(const TTovikElement* element, int32_t pseudoClass) {
    const auto& classes = static_cast<const TTovikHtmlTag*>(element)->PseudoClasses();
    return std::find(classes.begin(), classes.end(), pseudoClass) != classes.end();
}

// p holds c below a 50 px padding; u follows p. Points on each, and one below the page.
constexpr std::string_view kNested = "<body style='margin:0'><div id=p style='height:100px;padding-top:50px'>"
                                     "<div id=c style='height:50px'></div></div><div id=u style='height:50px'></div>";
struct TPoint {
    float X;
    float Y;
};
// The padding adds to the height, so p covers y 0 to 150, c covers 50 to 100 and u covers 150 to
// 200. y 10 therefore falls in p's padding, above c.
constexpr TPoint kOnP{10, 10};
constexpr TPoint kOnC{10, 60};
constexpr TPoint kOnU{10, 160};
constexpr TPoint kOutside{10, 500};

TEST(TTovikDocumentInput, HoverFollowsThePointerAlongTheAncestorChain) {
    TFakeContainer container;
    auto doc = Page(kNested, container);
    TTovikElement* p = ById(*doc, "p");
    TTovikElement* c = ById(*doc, "c");

    // The point is given twice, first in document and then in view coordinates. The two are equal
    // here because the page is not scrolled.
    EXPECT_TRUE(doc->OnMouseOver(nullptr, kOnC.X, kOnC.Y, kOnC.X, kOnC.Y));
    EXPECT_EQ(doc->HoveredElement, c);
    // Hover is set on the whole chain from c up to the root, while HoveredElement names only the
    // innermost element.
    EXPECT_TRUE(Has(c, tsid_hover) && Has(p, tsid_hover) && Has(doc->RootElement, tsid_hover));

    // From the child to its parent: the child leaves, the parent keeps its hover.
    container.MouseEvents.clear();
    doc->OnMouseOver(nullptr, kOnP.X, kOnP.Y, kOnP.X, kOnP.Y);
    EXPECT_EQ(doc->HoveredElement, p);
    EXPECT_FALSE(Has(c, tsid_hover));
    EXPECT_TRUE(Has(p, tsid_hover));
    using TEvent = std::pair<const TTovikElement*, TTovikMouseEvent>;
    // The leave comes before the over, and p is reported as entered although it already carried
    // the hover class: the events follow the innermost element, not the chain.
    EXPECT_EQ(container.MouseEvents, (std::vector<TEvent>{{c, tmeLeave}, {p, tmeOver}}));

    // The same element again changes nothing but sets the cursor again.
    container.MouseEvents.clear();
    // A value the document would not set itself shows that the cursor is written again even when
    // the call answers false.
    container.Cursor = "stale";
    EXPECT_FALSE(doc->OnMouseOver(nullptr, kOnP.X, kOnP.Y, kOnP.X, kOnP.Y));
    EXPECT_TRUE(container.MouseEvents.empty());
    EXPECT_EQ(container.Cursor, p->CursorForPoint(kOnP.X, kOnP.Y));

    // Off the page: everything loses hover and the cursor is the default one.
    container.Cursor = "stale";
    EXPECT_TRUE(doc->OnMouseOver(nullptr, kOutside.X, kOutside.Y, kOutside.X, kOutside.Y));
    EXPECT_EQ(doc->HoveredElement, nullptr);
    EXPECT_FALSE(Has(p, tsid_hover) || Has(doc->RootElement, tsid_hover));
    // The list was empty after the previous move, so this is the complete record: one leave for p,
    // no over, and nothing for the ancestors that also lost hover.
    EXPECT_EQ(container.MouseEvents, (std::vector<TEvent>{{p, tmeLeave}}));
    EXPECT_EQ(container.Cursor, "auto");
}

TEST(TTovikDocumentInput, ClickFiresOnReleaseOverThePressedChainOnly) {
    struct TCase {
        const char* name;
        TPoint press;
        TPoint release;
        TTovikClickTrigger trigger;
        bool isDouble;
        const char* clickedOnPress; // the first element told of a click, or "" for none
        const char* clickedOnRelease;
    };
    // A click on release needs one of the two elements to be the other or its ancestor, and it
    // goes to the released one: press p, release c clicks c; press c, release p clicks p. Sharing
    // a common ancestor is not enough, as c and u show. With the trigger on press, the release
    // adds no click, and the second press of a double click adds none either.
    const TCase cases[] = {
        {"same element", kOnC, kOnC, tctMouseUp, false, "", "c"},
        {"released over a descendant", kOnP, kOnC, tctMouseUp, false, "", "c"},
        {"released over an ancestor", kOnC, kOnP, tctMouseUp, false, "", "p"},
        {"released over an unrelated element", kOnC, kOnU, tctMouseUp, false, "", ""},
        {"released outside", kOnC, kOutside, tctMouseUp, false, "", ""},
        {"trigger on press", kOnC, kOnC, tctMouseDown, false, "c", ""},
        {"second press of a double click", kOnC, kOnC, tctMouseDown, true, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ClickTrigger = c.trigger;
        auto doc = Page(kNested, container);
        // Reads the container at the time of the call, so the same lambda serves both the press
        // and, after the list is cleared, the release.
        const auto firstClicked = [&]() -> std::string {
            return container.ElementClicks.empty() ? "" : container.ElementClicks.front()->GetAttr("id", "");
        };
        doc->OnLButtonDown(nullptr, c.isDouble, c.press.X, c.press.Y, c.press.X, c.press.Y);
        EXPECT_EQ(firstClicked(), c.clickedOnPress);
        // An assertion that stops the test, because the next line dereferences the pointer.
        ASSERT_NE(doc->PressedElement, nullptr);
        EXPECT_TRUE(Has(doc->PressedElement, tsid_active));
        // Drops a click made by the press; otherwise the press-trigger case would count c again on
        // release.
        container.ElementClicks.clear();
        doc->OnLButtonUp(nullptr, c.release.X, c.release.Y, c.release.X, c.release.Y);
        EXPECT_EQ(firstClicked(), c.clickedOnRelease);
        // Both the pressed and the released element got their release.
        for (const auto& element : doc->Elements)
            EXPECT_FALSE(Has(element.get(), tsid_active)) << element->GetAttr("id", "");
        EXPECT_EQ(doc->PressedElement, nullptr);
    }
}

TEST(TTovikDocumentInput, LeavingTheViewEndsHoverAndPressWithoutAClick) {
    TFakeContainer container;
    auto doc = Page(kNested, container);
    doc->OnMouseOver(nullptr, kOnC.X, kOnC.Y, kOnC.X, kOnC.Y);
    doc->OnLButtonDown(nullptr, false, kOnC.X, kOnC.Y, kOnC.X, kOnC.Y);
    // The pointer leaves while the button is still down, so both the hover and the press have to
    // be dropped in this one call.
    EXPECT_TRUE(doc->OnMouseLeave(nullptr));
    EXPECT_EQ(doc->HoveredElement, nullptr);
    EXPECT_EQ(doc->PressedElement, nullptr);
    EXPECT_TRUE(container.ElementClicks.empty());
    EXPECT_FALSE(Has(ById(*doc, "c"), tsid_hover) || Has(ById(*doc, "c"), tsid_active));
}

constexpr std::string_view kControls =
    "<body style='margin:0'><x-focus id=f1 style='display:block;height:20px'></x-focus>"
    "<div id=n style='height:20px'></div><x-focus id=f2 style='display:block;height:20px'></x-focus>";

TEST(TTovikDocumentInput, PressRemovesTheFocusUnlessTheElementCanTakeIt) {
    TControlContainer container;
    auto doc = Page(kControls, container);
    TTovikElement* f1 = ById(*doc, "f1");
    doc->SetFocus(f1);
    EXPECT_TRUE(Has(f1, tsid_focus) && Has(doc->RootElement, tsid_focus_within));

    // On a focusable element the focus is left to that element's own press handler.
    doc->OnLButtonDown(nullptr, false, 10, 50, 10, 50);
    // y 50 lies in f2, which covers 40 to 60. TTestControl has no press handler that takes the
    // focus, so it stays on f1.
    EXPECT_EQ(doc->FocusedElement, f1);

    // y 30 lies in n, the plain div from 20 to 40, which cannot take the focus.
    doc->OnLButtonDown(nullptr, false, 10, 30, 10, 30);
    EXPECT_EQ(doc->FocusedElement, nullptr);
    EXPECT_FALSE(Has(f1, tsid_focus) || Has(doc->RootElement, tsid_focus_within));
    // A single blur in the log also shows that the earlier press on f2 did not disturb f1.
    EXPECT_EQ(container.Log, (std::vector<std::string>{"focus f1", "blur f1"}));
}

TEST(TTovikDocumentInput, FocusTraversalSkipsUndisplayedElementsAndWraps) {
    // In document order the controls are a, h1, h2, b. h1 is under display:none and h2 in a closed
    // details element, so only a and b can be reached.
    constexpr std::string_view kPage =
        "<x-focus id=a></x-focus><div style='display:none'><x-focus id=h1></x-focus></div>"
        "<details><x-focus id=h2></x-focus></details><x-focus id=b></x-focus>";
    struct TCase {
        const char* page;
        const char* focused; // "" for none
        bool next;
        bool wrap;
        bool answer;
        const char* after;
    };
    // Without a focused element the search starts at the near end: a going forward, b going
    // backward. At the last candidate without wrap the answer is false and the focus stays. With
    // wrap a lone control finds itself again, which counts as success.
    const TCase cases[] = {
        {kPage.data(), "", true, false, true, "a"},
        {kPage.data(), "a", true, false, true, "b"},
        {kPage.data(), "b", true, false, false, "b"},
        {kPage.data(), "b", true, true, true, "a"},
        {kPage.data(), "", false, false, true, "b"},
        {kPage.data(), "b", false, false, true, "a"},
        {kPage.data(), "a", false, false, false, "a"},
        {kPage.data(), "a", false, true, true, "b"},
        {"<x-focus id=a></x-focus>", "a", true, true, true, "a"},
        {"<x-focus id=a></x-focus>", "a", true, false, false, "a"},
        {"<p>nothing to focus", "", true, true, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " from " + c.focused + (c.next ? " next" : " prev") +
                     (c.wrap ? " wrap" : ""));
        TControlContainer container;
        auto doc = Page(c.page, container);
        // The first character is tested because ById with "" would return an element that has no
        // id.
        doc->SetFocus(*c.focused != 0 ? ById(*doc, c.focused) : nullptr);
        EXPECT_EQ(c.next ? doc->FocusNext(c.wrap) : doc->FocusPrev(c.wrap), c.answer);
        EXPECT_EQ(doc->FocusedElement != nullptr ? doc->FocusedElement->GetAttr("id", "") : "", c.after);
    }
}

// A focused element that the document's list does not hold (made by the host, never registered)
// counts as standing before the first element: both directions search the whole list and read
// nothing outside it.
TEST(TTovikDocumentInput, FocusTraversalFromAnUnregisteredElementStaysInTheList) {
    struct TCase {
        const char* page;
        bool next;
        bool answer;
        const char* after; // "" for the unregistered element
    };
    const TCase cases[] = {
        {"<p>nothing to focus", false, false, ""},
        {"<p>nothing to focus", true, false, ""},
        {"<x-focus id=a></x-focus><x-focus id=b></x-focus>", false, true, "b"},
        {"<x-focus id=a></x-focus><x-focus id=b></x-focus>", true, true, "a"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.next ? " next" : " prev"));
        TControlContainer container;
        auto doc = Page(c.page, container);
        // Declared after the document, so it is destroyed before it.
        TTestControl stray(doc.get(), false, container.Log);
        doc->SetFocus(&stray);
        EXPECT_EQ(c.next ? doc->FocusNext(true) : doc->FocusPrev(true), c.answer);
        // FocusedElement is not null in the failing cases either: the focus stays on the stray
        // control, whose missing id reads as "".
        EXPECT_EQ(doc->FocusedElement->GetAttr("id", ""), c.after);
        // Releases the stray control while it still exists, so the document does not keep a
        // pointer to a destroyed element.
        doc->SetFocus(nullptr);
    }
}

TEST(TTovikDocumentInput, KeyboardInputGoesToTheFocusedElementOnly) {
    TControlContainer container;
    auto doc = Page(kControls, container);
    EXPECT_FALSE(doc->DispatchKeyDown(65, 0));
    EXPECT_FALSE(doc->DispatchUtf8KeyPress("a"));
    // No valid caret would give these values, so an output that was written would show.
    float x = -1, y = -1, height = -1;
    doc->SetFocus(ById(*doc, "f1"));
    // No element kind edits text yet: no caret, and the outputs stay.
    EXPECT_FALSE(doc->GetFocusedCaretPos(x, y, height));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(height, -1);
}

// A 100 px box that scrolls 200 px of content, after a 20 px spacer, inside an outer box of 100 px
// that scrolls 370 px; a box that only scrolls sideways below them; a control that takes the wheel;
// a box that scrolls both ways.
constexpr std::string_view kScrollers =
    "<body style='margin:0'>"
    "<div id=outer style='height:100px;overflow:auto'><div style='height:20px'></div>"
    "<div id=inner style='height:50px;overflow:auto'><div style='height:200px'></div></div>"
    "<div style='height:300px'></div></div>"
    "<div id=side style='width:100px;height:50px;overflow:auto'><div style='width:400px;height:10px'></div></div>"
    "<x-wheel id=w style='display:block;height:20px'></x-wheel>"
    "<div id=both style='width:100px;height:50px;overflow:auto'><div style='width:400px;height:200px'></div></div>";

TEST(TTovikDocumentInput, WheelScrollsTheNearestBoxThatCanScrollThatWay) {
    struct TCase {
        const char* name;
        const char* setUp;  // the box scrolled before, by 60 px
        bool setUpVertical; // which way
        TPoint at;
        int32_t delta;
        bool answer;
        float innerTop, outerTop, sideLeft, bothLeft;
    };
    // A delta of 120 is one notch and moves 40 px; negative is down or right. With outer at 60, a
    // notch up over inner, which is already at 0, moves outer to 60 - 40 = 20. The side box goes
    // from 60 to 20 the same way, but horizontally. The answer tells whether the wheel was used,
    // so it is false at the top and below the page.
    const TCase cases[] = {
        {"a notch down scrolls the inner box", "", true, {10, 30}, -120, true, 40, 0, 0, 0},
        {"half a notch scrolls half the step", "", true, {10, 30}, -60, true, 20, 0, 0, 0},
        {"a notch up with everything at the top passes through", "", true, {10, 30}, 120, false, 0, 0, 0, 0},
        // The outer box scrolled by 60 shows the inner one from y -40 to 10.
        {"the inner box at its top passes to its scrolled parent", "outer", true, {10, 5}, 120, true, 0, 20, 0, 0},
        {"the inner box at its top passes a notch down to itself", "outer", true, {10, 5}, -120, true, 40, 60, 0, 0},
        {"a box that cannot scroll vertically turns the wheel sideways",
         "side",
         false,
         {10, 120},
         120,
         true,
         0,
         0,
         20,
         0},
        {"sideways to the right too", "", false, {10, 120}, -120, true, 0, 0, 40, 0},
        {"a control that uses the wheel keeps it", "", true, {10, 160}, -120, true, 0, 0, 0, 0},
        {"below the page", "", true, {10, 900}, -120, false, 0, 0, 0, 0},
        // At its top it passes the wheel on, though it could scroll sideways.
        {"a box that scrolls vertically is never turned sideways", "both", false, {10, 180}, 120, false, 0, 0, 0, 60},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TControlContainer container;
        auto doc = Page(kScrollers, container);
        // Looks the render item up on each call. The id must exist and its element must have a
        // box, as neither pointer is checked.
        const auto box = [&](const char* id) { return ById(*doc, id)->GetRenderItem(); };
        if (*c.setUp != 0)
            box(c.setUp)->ScrollBy(c.setUpVertical, 60);
        EXPECT_EQ(doc->DispatchMouseWheel(c.at.X, c.at.Y, c.at.X, c.at.Y, c.delta), c.answer);
        EXPECT_EQ(box("inner")->ScrollOffset().Y, c.innerTop);
        EXPECT_EQ(box("outer")->ScrollOffset().Y, c.outerTop);
        EXPECT_EQ(box("side")->ScrollOffset().X, c.sideLeft);
        // Stays at 60 in the last case: a sideways turn would have brought it to 20.
        EXPECT_EQ(box("both")->ScrollOffset().X, c.bothLeft);
    }
}

TEST(TTovikDocumentInput, WheelOverAFixedScrollBoxOnAScrolledPageScrollsThatBox) {
    // The page is scrolled by 500 px: the view's point (10, 10) is the document's (10, 510), where
    // another scroll box lies under the fixed one.
    TFakeContainer container;
    auto doc = Page("<body style='margin:0'>"
                    "<div id=under style='margin-top:500px;height:100px;overflow:auto'><div style='height:400px'></div>"
                    "</div><div style='height:2000px'></div>"
                    "<div id=fixed style='position:fixed;left:0;top:0;width:100px;height:100px;overflow:auto'>"
                    "<div style='height:400px'></div></div>",
                    container);
    // The two points differ by the page scroll. The document point alone would hit the box
    // "under", which covers y 500 to 600; the view point is the one that lies in the fixed box.
    EXPECT_TRUE(doc->DispatchMouseWheel(10, 510, 10, 10, -120));
    EXPECT_EQ(ById(*doc, "fixed")->GetRenderItem()->ScrollOffset().Y, 40);
    // Checked as well, so that scrolling both boxes would not pass.
    EXPECT_EQ(ById(*doc, "under")->GetRenderItem()->ScrollOffset().Y, 0);
}

TEST(TTovikDocumentInput, ElementsByIdAndAnchorTargets) {
    struct TCase {
        const char* page;
        const char* asked;
        bool anchor;       // FindAnchorTarget, else GetElementById
        const char* found; // the found element's tag, "" for none
    };
    // Without a doctype the page is in quirks mode and ids match regardless of case; with one,
    // Main and MAIN differ. Anchor names are case-sensitive in the standards-mode page, and an
    // empty name finds nothing.
    const TCase cases[] = {
        {"<div id=Main></div>", "MAIN", false, "div"},
        {"<!DOCTYPE html><div id=Main></div>", "MAIN", false, ""},
        {"<!DOCTYPE html><div id=Main></div>", "Main", false, "div"},
        {"<!DOCTYPE html><div id=x></div>", "y", false, ""},
        // An id anywhere wins over an earlier name.
        {"<!DOCTYPE html><a name=x></a><p id=x></p>", "x", true, "p"},
        {"<!DOCTYPE html><a name=x></a><p id=y></p>", "x", true, "a"},
        {"<!DOCTYPE html><a name=x></a>", "X", true, ""},
        {"<!DOCTYPE html><a name=x></a>", "", true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " asked " + c.asked);
        TFakeContainer container;
        // Not rendered, unlike the pages above: both lookups work on the elements alone and need
        // no layout.
        auto doc = TTovikDocument::CreateFromString(c.page, &container, "", "");
        const TTovikElement* found = c.anchor ? doc->FindAnchorTarget(c.asked) : doc->GetElementById(c.asked);
        EXPECT_EQ(found != nullptr ? found->GetTagName() : "", c.found);
    }
}

} // namespace
