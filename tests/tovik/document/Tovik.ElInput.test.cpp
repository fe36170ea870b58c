#include "Tovik.ElInput.h"

#include "ControlPage.h"
#include "FakeContainer.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TElInput = TControlPage;

bool CheckedClass(const TTovikHtmlTag* element) {
    return ListContainsInt(element->PseudoClasses(), tsid_checked);
}

TEST_F(TElInput, TheFactoryMakesTheControlsByTagAndType) {
    Load("<label>l</label><button>b</button><input type=CheckBox><input type=radio><input type=reset>"
         "<input type=submit><input type=button><input type=color>");
    EXPECT_NE(Nth<TTovikElLabel>(), nullptr);
    EXPECT_EQ(Nth<TTovikElButton>()->DumpGetName(), "button");
    EXPECT_EQ(Nth<TTovikElCheckbox>()->DumpGetName(), "input type=\"checkbox\"");
    EXPECT_EQ(Nth<TTovikElRadio>()->DumpGetName(), "input type=\"radio\"");
    EXPECT_NE(Nth<TTovikElInputButton>(2), nullptr);
    EXPECT_EQ(Nth<TTovikElInputButton>(3), nullptr);
    EXPECT_EQ(Nth<TTovikElButton>(4), nullptr); // the color input is a plain element
}

TEST_F(TElInput, ALabelTogglesItsControlOnceWhereverItIsClicked) {
    Load("<body style='margin:0'><label id=l><span id=t>Text</span> <input type=checkbox id=c></label>");
    auto* box = ById<TTovikElCheckbox>("c");
    ASSERT_NE(box, nullptr);
    Click(box);
    EXPECT_TRUE(box->Checked);
    EXPECT_TRUE(CheckedClass(box));
    Click(ById("t"));
    EXPECT_FALSE(box->Checked);
    EXPECT_FALSE(CheckedClass(box));
    // The click went on to the label and beyond in both cases.
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), ById("l")), 2);
    EXPECT_FALSE(g_inputClickInProgress);
}

TEST_F(TElInput, ALabelsTargetIsWhatItsForAttributeNamesElseTheFirstControlInside) {
    struct TCase {
        const char* html;
        bool inner;
        bool outer;
    };
    const TCase cases[] = {
        // for names a control elsewhere: that one toggles, not the one inside.
        {"<label id=l for=o>x <input type=checkbox id=i></label><input type=checkbox id=o>", false, true},
        // for names an element that is not a checkbox or radio: nothing toggles, no fall-back.
        {"<label id=l for=b>x <input type=checkbox id=i></label><button id=b>b</button><input type=checkbox id=o>",
         false, false},
        // for names no element, or is empty: the first control inside.
        {"<label id=l for=nothing>x <input type=checkbox id=i></label><input type=checkbox id=o>", true, false},
        {"<label id=l for=''><b>x <input type=radio id=i></b></label><input type=checkbox id=o>", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.html);
        Load(c.html);
        Nth<TTovikElLabel>()->OnClick();
        EXPECT_EQ(ById<TTovikElCheckable>("i")->Checked, c.inner);
        EXPECT_EQ(ById<TTovikElCheckable>("o")->Checked, c.outer);
    }
}

TEST_F(TElInput, RadiosOfOneNameInOneFormOrOutsideEveryFormAreAGroup) {
    Load("<input type=radio name=a id=o1 checked><input type=radio name=A id=oA checked>"
         "<form><input type=radio name=a id=f1 checked><div><input type=radio name=a id=f2></div></form>"
         "<form><input type=radio name=a id=g1 checked></form>"
         "<div><input type=radio name=a id=o2></div><input type=radio id=x1 checked><input type=radio id=x2>");
    const auto checked = [this](const char* id) { return ById<TTovikElRadio>(id)->Checked; };
    ById<TTovikElRadio>("f2")->OnClick();
    // The form's own group; the other form is a group of its own.
    EXPECT_FALSE(checked("f1"));
    EXPECT_TRUE(checked("f2"));
    EXPECT_TRUE(checked("g1"));
    EXPECT_TRUE(checked("o1"));
    ById<TTovikElRadio>("o2")->OnClick();
    // Outside every form: the others outside forms of the same name, compared case-sensitively.
    EXPECT_FALSE(checked("o1"));
    EXPECT_TRUE(checked("oA"));
    EXPECT_TRUE(checked("f2"));
    EXPECT_TRUE(checked("g1"));
    // Radios without a name are groups of their own; a click never unchecks a radio.
    ById<TTovikElRadio>("x2")->OnClick();
    EXPECT_TRUE(checked("x1"));
    ById<TTovikElRadio>("x2")->OnClick();
    EXPECT_TRUE(checked("x2"));
    EXPECT_FALSE(CheckedClass(ById<TTovikElRadio>("o1")));
}

TEST_F(TElInput, DisabledControlsDoNotChangeButTheClickStillBubbles) {
    Load("<div id=d><input type=checkbox disabled id=c><input type=radio disabled id=r>"
         "<fieldset disabled><input type=checkbox id=f></fieldset><button disabled id=b>b</button></div>");
    for (const char* id : {"c", "r", "f"}) {
        SCOPED_TRACE(id);
        clicks.clear();
        ById(id)->OnClick();
        EXPECT_FALSE(ById<TTovikElCheckable>(id)->Checked);
        EXPECT_EQ(std::count(clicks.begin(), clicks.end(), ById("d")), 1);
    }
    // A disabled button swallows its click.
    clicks.clear();
    ById("b")->OnClick();
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(ListContainsInt(ById<TTovikHtmlTag>("c")->PseudoClasses(), tsid_disabled));
}

// ---- Live state ----

TEST_F(TElInput, TheCheckedStateSurvivesRestylesAndRebuilds) {
    Load("<style>li:hover{color:red} input:focus{color:blue}</style><body style='margin:0'>"
         "<ul><li id=li><input type=checkbox id=c> <input type=checkbox checked id=d></li></ul>"
         "<input type=radio name=g id=r1 checked><input type=radio name=g id=r2>");
    auto* c = ById<TTovikElCheckbox>("c");
    auto* d = ById<TTovikElCheckbox>("d");
    auto* r1 = ById<TTovikElRadio>("r1");
    auto* r2 = ById<TTovikElRadio>("r2");
    Click(c);
    Click(d);
    Click(r2);
    ASSERT_TRUE(c->Checked);
    ASSERT_FALSE(d->Checked);
    ASSERT_FALSE(r1->Checked);
    // The pointer leaves the list item: its hover rule restyles it and its subtree.
    MoveTo(Centre(c));
    MoveTo({700, 500});
    Leave();
    // A change of media features rebuilds the whole document.
    doc->Rebuild();
    for (const auto& [box, on] :
         std::vector<std::pair<TTovikElCheckable*, bool>>{{c, true}, {d, false}, {r1, false}, {r2, true}}) {
        EXPECT_EQ(box->Checked, on) << box->GetAttr("id", "");
        EXPECT_EQ(CheckedClass(box), on) << box->GetAttr("id", "");
    }
}

TEST_F(TElInput, TheCheckedAttributeSetsTheStateOnlyUntilTheUserChangesIt) {
    Load("<input type=checkbox id=c><input type=checkbox id=u>");
    auto* c = ById<TTovikElCheckbox>("c");
    auto* u = ById<TTovikElCheckbox>("u");
    c->SetAttr("checked", "");
    EXPECT_TRUE(c->Checked);
    EXPECT_TRUE(CheckedClass(c));
    c->RemoveAttr("checked");
    EXPECT_FALSE(c->Checked);
    EXPECT_FALSE(CheckedClass(c));
    u->OnClick();
    u->SetAttr("CHECKED", "");
    u->RemoveAttr("CHECKED");
    EXPECT_TRUE(u->Checked);
    EXPECT_TRUE(u->CheckedDirty);
}

// ---- Drawing ----

TEST_F(TElInput, CheckboxAndRadioDrawOnAGridOfTheirSmallerSide) {
    Load("<body style='margin:0'><input type=checkbox checked style='width:48px;height:48px;margin:0;display:block'>"
         "<input type=radio style='width:24px;height:24px;margin:0;display:block' id=r>"
         "<input type=radio checked disabled style='width:24px;height:24px;margin:0;display:block' id=d>"
         "<input type=radio style='width:240px;height:24px;margin:0;display:block' id=wide>"
         "<input type=checkbox style='width:24px;height:48px;margin:0;display:block' id=tall>");
    // u = 2: the rim 5 px in from the edges, the fill 7 px, the tick 4 px wide.
    EXPECT_EQ(Paint(Nth<TTovikElCheckbox>()), (std::vector<std::string>{
                                                  "FillRoundedRect(5, 5, 38, 38, [8 8 8 8 8 8 8 8], #0061A9FF)",
                                                  "FillRoundedRect(7, 7, 34, 34, [8 8 8 8 8 8 8 8], #0070C9FF)",
                                                  "StrokePolyline([14 24 20 30 34 16], #FFFFFFFF, 4)",
                                              }));
    EXPECT_EQ(Paint(ById("r")), (std::vector<std::string>{
                                    "FillEllipse(2.5, 50.5, 19, 19, #A0A0A0FF)",
                                    "FillEllipse(3.5, 51.5, 17, 17, #C0C0C0FF)",
                                }));
    EXPECT_EQ(Paint(ById("d")), (std::vector<std::string>{
                                    "FillEllipse(2.5, 74.5, 19, 19, #787878FF)",
                                    "FillEllipse(3.5, 75.5, 17, 17, #8C8C8CFF)",
                                    "FillEllipse(8, 80, 8, 8, #FFFFFFFF)",
                                }));
    // A box of another shape gets the mark of its smaller side (u = 1), centred.
    EXPECT_EQ(Paint(ById("wide")), (std::vector<std::string>{
                                       "FillEllipse(110.5, 98.5, 19, 19, #A0A0A0FF)",
                                       "FillEllipse(111.5, 99.5, 17, 17, #C0C0C0FF)",
                                   }));
    EXPECT_EQ(Paint(ById("tall")), (std::vector<std::string>{
                                       "FillRoundedRect(2.5, 134.5, 19, 19, [4 4 4 4 4 4 4 4], #A0A0A0FF)",
                                       "FillRoundedRect(3.5, 135.5, 17, 17, [4 4 4 4 4 4 4 4], #C0C0C0FF)",
                                   }));
    // Outside the clip nothing of the control is drawn.
    const TTovikPosition clip{100, 100, 10, 10};
    EXPECT_TRUE(Paint(ById("r"), &clip).empty());
}

TEST_F(TElInput, UnderAnotherHostTheControlsWorkButDrawNothingOfTheirOwn) {
    TFakeContainer host;
    const std::unique_ptr<TTovikDocument> page =
        LayoutHtml("<label><input type=checkbox> x</label><button>b</button>", host);
    for (const std::unique_ptr<TTovikElement>& element : page->Elements) {
        auto* box = dynamic_cast<TTovikElCheckbox*>(element.get());
        if (box == nullptr)
            continue;
        box->OnClick();
        EXPECT_TRUE(box->Checked);
        box->Draw(1, 0, 0, nullptr, box->GetRenderItem());
    }
    EXPECT_TRUE(canvas.Calls.empty());
}

TEST_F(TElInput, InputButtonLabels) {
    struct TCase {
        const char* html;
        const char* label; // "" when no text is drawn
    };
    const TCase cases[] = {
        {"<input type=reset>", "Reset"},
        {"<input type=SUBMIT>", "Submit"},
        {"<input type=button>", "Button"},
        {"<input type=reset value=''>", "Button"},
        {"<input type=reset value='' style='background:#ff0'>", ""},
        {"<input type=submit value='  Go\t'>", "Go"},
        {"<input type=submit value=go style='text-transform:uppercase'>", "GO"},
        {"<button>\n  Send <b>it</b>\n</button>", "Send it"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.html);
        Load(std::string("<body style='margin:0'>") + c.html);
        const std::vector<std::string> text = CallsStarting(Paint(Nth<TTovikElButton>()), "DrawText(");
        if (*c.label == 0) {
            EXPECT_TRUE(text.empty());
            continue;
        }
        ASSERT_EQ(text.size(), 1u);
        EXPECT_TRUE(text[0].starts_with(std::string("DrawText(\"") + c.label + "\"")) << text[0];
    }
}

TEST_F(TElInput, AButtonDrawsItsOwnBoxUnlessTheAuthorStyledIt) {
    // The font's 13 px make the label 13 px wide: the padding box is 14 + 13 + 14 wide and
    // 4 + 13 + 4 high.
    Load("<body style='margin:0'>"
         "<button id=plain style='display:block'>ab</button>"
         "<button id=bordered style='display:block;border:2px solid #00f;color:#123'>ab</button>"
         "<button id=disabled disabled style='display:block;background:#f00;border-radius:3px'>ab</button>"
         "<button id=pressed style='display:block'>ab</button>");
    EXPECT_EQ(CallsStarting(Paint(ById("plain")), "Fill"),
              (std::vector<std::string>{
                  "FillRoundedRect(0, 0, 41, 21, [0 0 0 0 0 0 0 0], #B9B9B9FF)",
                  "FillRoundedRect(1, 1, 39, 19, [0 0 0 0 0 0 0 0], #EFEFEFFF)",
              }));
    // Only the CSS border; the label in the computed colour, centred in the padding box.
    const std::vector<std::string> bordered = Paint(ById("bordered"));
    EXPECT_TRUE(CallsStarting(bordered, "FillRoundedRect").empty());
    EXPECT_EQ(CallsStarting(bordered, "DrawText"),
              (std::vector<std::string>{"DrawText(\"ab\", 2, #112233FF, 16, 27, 41, 21)"}));
    // Disabled: over its CSS background its own box in the background colour, the light rim, grey
    // text.
    const std::vector<std::string> disabled = Paint(ById("disabled"));
    EXPECT_EQ(CallsStarting(disabled, "FillRoundedRect"),
              (std::vector<std::string>{
                  "FillRoundedRect(0, 46, 41, 21, [3 3 3 3 3 3 3 3], #FF0000FF)",
                  "FillRoundedRect(0, 46, 41, 21, [3 3 3 3 3 3 3 3], #CECECEFF)",
                  "FillRoundedRect(1, 47, 39, 19, [3 3 3 3 3 3 3 3], #FF0000FF)",
              }));
    EXPECT_EQ(CallsStarting(disabled, "DrawText"),
              (std::vector<std::string>{"DrawText(\"ab\", 2, #A9A9A9FF, 14, 50, 41, 21)"}));
    // Hovered and pressed buttons darken.
    TTovikHtmlTag* pressed = ById<TTovikHtmlTag>("pressed");
    pressed->SetPseudoClass(tsid_hover, true);
    EXPECT_TRUE(CallsStarting(Paint(pressed), "FillRoundedRect(1,").at(0).ends_with("#E4E4E4FF)"));
    pressed->SetPseudoClass(tsid_active, true);
    EXPECT_TRUE(CallsStarting(Paint(pressed), "FillRoundedRect(1,").at(0).ends_with("#C8C8C8FF)"));
}

TEST_F(TElInput, OnlyAnAlignmentDeclaredForTheButtonMovesItsLabel) {
    Load("<style>.r{text-align:right}</style><body style='margin:0'>"
         "<button class=r style='width:100px;display:block'>ab</button>"
         "<div style='text-align:right'><button style='width:100px;display:block'>ab</button></div>"
         "<button style='width:100px;display:block;text-align:left;text-indent:10%'>ab</button>");
    const auto textX = [this](std::size_t n) {
        const std::string call = CallsStarting(Paint(Nth<TTovikElButton>(n)), "DrawText").at(0);
        return call.substr(call.find("#") + 11, call.find(',', call.find("#") + 11) - call.find("#") - 11);
    };
    // Content box 72 wide from x 14; the label is 13 wide.
    EXPECT_EQ(textX(0), "73");   // ends at the content box's right edge
    EXPECT_EQ(textX(1), "43.5"); // inherited: centred in the padding box
    EXPECT_EQ(textX(2), "24");   // left, then 10% of the padding box's width
}

} // namespace
