/*
 * Checks the helpers that form controls share: reading a number from an attribute, telling whether
 * the page styles a control's border or background, and finding the canvas of the host. Each case
 * loads a small page and looks up its element by id.
 */
#include "Tovik.FormControl.h"

#include "ControlPage.h"
#include "FakeContainer.h"
#include "Tovik.HtmlTag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TFormControl = TControlPage;

// The default 7 must come back whenever no number is read.
TEST_F(TFormControl, AttrFloatReadsDigitsAndPointsOnly) {
    struct TCase {
        const char* value; // null: no attribute
        float result;
        bool found;
    };
    // Leading white space is skipped, then one run of digits and points is taken and must form a
    // number as a whole: "2.5e3" stops at the e and gives 2.5, while "1.2.3" fails. A sign is not
    // part of the run, so "-5" has none.
    const TCase cases[] = {
        {nullptr, 7, false},
        {"", 7, false},
        {"2.5", 2.5f, true},
        {" \t\n2.5\f\r ", 2.5f, true},
        {"3px", 3, true},
        {"5.", 5, true},
        {".5", 0.5f, true},
        {".", 7, false},
        {"1.2.3", 7, false},
        {"-5", 7, false},
        {"+5", 7, false},
        {"2.5e3", 2.5f, true},
        {"1000000000000000000000000000000000000000", 7, false}, // 40 digits: beyond float
        {"0000000000000000000000000000000000000001", 1, true},
        {"abc", 7, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(absent)");
        Load(c.value != nullptr ? std::string("<p id=e data-n='") + c.value + "'>" : "<p id=e>");
        // Starts as the opposite of the expected answer, so the check fails if the call leaves it
        // unwritten.
        bool found = !c.found;
        EXPECT_EQ(AttrFloat(*ById<TTovikHtmlTag>("e"), "data-n", 7, found), c.result);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(AttrFloat(*ById<TTovikHtmlTag>("e"), "data-n", 7), c.result);
    }
}

TEST_F(TFormControl, CustomBorderAndBackground) {
    struct TCase {
        const char* style;
        bool border, background;
    };
    // A border on the top side alone does not count as custom, while one on the left does.
    const TCase cases[] = {
        {"", false, false},
        {"border:1px solid", true, false},
        {"border-left-style:none", true, false}, // declared, though it draws nothing
        {"border-top:1px solid", false, false},
        {"background:#fff", false, true},
        {"background-color:transparent", false, true},
        {"background-color:rgba(0,0,0,0.5)", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        Load(std::string("<button id=e style='") + c.style + "'>b</button>");
        EXPECT_EQ(HasCustomBorder(*ById<TTovikHtmlTag>("e")), c.border);
        EXPECT_EQ(HasCustomBackground(*ById<TTovikHtmlTag>("e")), c.background);
    }
    // A rule of an author sheet counts as the element's own; an inherited colour does not.
    Load("<style>.x{background:red}</style><div style='background:red'><button id=e>b</button></div>"
         "<button class=x id=f>f</button>");
    EXPECT_FALSE(HasCustomBackground(*ById<TTovikHtmlTag>("e")));
    EXPECT_TRUE(HasCustomBackground(*ById<TTovikHtmlTag>("f")));
}

TEST_F(TFormControl, OnlyAHostWithACanvasGivesTheControlsOne) {
    Load("<p id=e>");
    EXPECT_EQ(GetCanvas(*ById<TTovikHtmlTag>("e")), &canvas);
    // Declared before the page laid out with it, so it outlives that page.
    TFakeContainer host;
    const std::unique_ptr<TTovikDocument> page = LayoutHtml("<p id=e>", host);
    EXPECT_EQ(GetCanvas(*dynamic_cast<TTovikHtmlTag*>(page->GetElementById("e"))), nullptr);
}

} // namespace
