/*
 * Checks text and space elements from their source text to what is measured and drawn. Most tests
 * set properties on a parent, run ComputeStyles on the text so that it takes them over, and then
 * read the display text, the size or the recorded draw calls. Others test the break rules between
 * neighbouring pieces. The last ones parse whole documents to see when elements share a style
 * object, when a write makes it their own, and how hover and media changes reach the text. The
 * parent's properties must be in place before the text's styles are computed.
 */
#include "Tovik.ElText.h"
#include "Tovik.HtmlTag.h"

#include "CallRecord.h"
#include "ElementTree.h"
#include "FakeContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Gives the parent a 16 px font of the container.
void GiveFont(TTovikContainer& container, TTovikDocument& doc, TTovikElement* parent) {
    TTovikFontDescription description;
    description.Init();
    description.Size = 16;
    // CreateFont also fills the parent's font metrics through its last argument. Call this before
    // ComputeStyles on the text, which takes the font from its parent.
    parent->CssW().Font = container.CreateFont(description, &doc, parent->CssW().FontMetrics);
}

// A text run box showing part of its element's display text.
class TTextRun : public TTovikRenderNode {
public:
    TTextRun(TTovikElement* element, std::string text) : TTovikRenderNode(element), m_text(std::move(text)) {}
    std::string Text() const override { return m_text; }

private:
    std::string m_text;
};

TEST(TTovikElText, TheDisplayTextFollowsTheParentsTextProperties) {
    struct TCase {
        const char* name;
        bool space;
        const char* text;
        TTovikWhiteSpace whiteSpace;
        TTovikTextTransform transform;
        const char* display;
        float width; // 8 px per byte
    };
    // A tab becomes four spaces, so "a\tb" shows 6 bytes and is 48 px wide. In the last row the c
    // stays small because the text is capitalized while the tab is still a tab. A lone line feed
    // that breaks keeps its display text but measures zero.
    const TCase cases[] = {
        {"spaces collapse", true, "   ", wsNormal, tttNone, " ", 8},
        {"spaces under pre stay", true, "   ", wsPre, tttNone, "   ", 24},
        {"a line feed under pre breaks", true, "\n", wsPre, tttNone, "\n", 0},
        {"a line feed under normal is a space", true, "\n", wsNormal, tttNone, " ", 8},
        {"tabs under pre", false, "a\tb", wsPre, tttNone, "a    b", 48},
        {"line breaks dropped under normal", false, "a\r\nb", wsNormal, tttNone, "ab", 16},
        {"line breaks kept under nowrap", false, "a\r\nb", wsNowrap, tttNone, "a\r\nb", 32},
        {"upper case", false, "ab c", wsNormal, tttUppercase, "AB C", 32},
        {"transformed before tabs widen", false, "ab\tc", wsNormal, tttCapitalize, "Ab    c", 56},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        TElementTree tree(&container);
        TTovikHtmlTag* p = tree.Root("p");
        p->CssW().WhiteSpace = c.whiteSpace;
        p->CssW().TextTransform = c.transform;
        // The position and offset are set on the parent alone; the checks at the end of the loop
        // expect the text to have taken them over, so that it moves along with a relatively
        // positioned parent.
        p->CssW().Position = epRelative;
        p->CssW().Offsets.Left = TTovikCssLength::Create(3, cssUnitsPx);
        GiveFont(container, tree.Doc, p);
        // Both kinds fit one pointer because a space element is a text element too. The flag
        // decides which is made, since the two turn white space into display text differently.
        TTovikElText* text = c.space ? tree.Space(p, c.text) : tree.Text(p, c.text);
        text->ComputeStyles(true);
        EXPECT_EQ(text->GetDisplayText(), c.display);
        std::string written;
        text->GetText(written);
        // GetText answers the source text, whatever the white-space and transform did to the
        // display text.
        EXPECT_EQ(written, c.text);
        TTovikSize size{};
        text->GetContentSize(size, 0);
        EXPECT_EQ(size.Width, c.width);
        // The height is the 16 px of the font, except for the forced break, which has no size at
        // all.
        EXPECT_EQ(size.Height, c.width == 0 ? 0 : 16);
        EXPECT_EQ(text->Css().Position, epRelative);
        EXPECT_EQ(text->Css().Offsets.Left.Val(), 3);
    }
}

// One text restyled again and again: each display text is made from the text under the parent's
// properties of the moment, never from what an earlier style left.
TEST(TTovikElText, EachRestyleMakesTheDisplayTextAnew) {
    struct TStep {
        TTovikWhiteSpace whiteSpace;
        TTovikTextTransform transform;
        const char* display;
    };
    // The step from uppercase back to none can only give small letters if the source is kept, and
    // the trailing line feed, dropped under normal, must return under pre.
    const TStep steps[] = {
        {wsNormal, tttUppercase, "A    B"}, {wsNormal, tttNone, "a    b"},      {wsPre, tttNone, "a    b\n"},
        {wsPre, tttUppercase, "A    B\n"},  {wsNormal, tttUppercase, "A    B"},
    };
    TFakeContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* p = tree.Root("p");
    GiveFont(container, tree.Doc, p);
    TTovikElText* text = tree.Text(p, "a\tb\n");
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.display);
        p->CssW().WhiteSpace = step.whiteSpace;
        p->CssW().TextTransform = step.transform;
        text->ComputeStyles(true);
        EXPECT_EQ(text->GetDisplayText(), step.display);
        TTovikSize size{};
        text->GetContentSize(size, 0);
        // The line feed at the end counts here: "a    b\n" is 7 bytes and 56 px, unlike a line
        // feed standing alone under pre, which measures 0.
        EXPECT_EQ(size.Width, 8.0f * float(std::string_view(step.display).size()));
    }
}

TEST(TTovikElText, ABlockParentsDecorationsAreDrawnUnderItsText) {
    struct TCase {
        TTovikDisplay parentDisplay;
        uint32_t lines;
        std::vector<std::string> calls;
    };
    // The text starts at its own x (4.4 + 5.4), the decorations span the box rounded to pixels.
    const std::string text = "DrawText(0, \"ab\", 1, #000000FF, [9.8 20 16 16])";
    // The box starts at y 5 + 15 = 20. Its left edge 9.8 and right edge 25.8 round to 10 and 26,
    // the ends of the lines. The overline lies at 20, the line-through at 28.8 and the underline
    // at 34.8. With an inline parent the text draws no decoration itself.
    const TCase cases[] = {
        {tdBlock, kTovikDecorationUnderline, {text, "DrawLine(0, #FF0000FF, 0, 10, 34.8, 26, 34.8, 1)"}},
        {tdBlock,
         kTovikDecorationOverline | kTovikDecorationLineThrough,
         {text, "DrawLine(0, #FF0000FF, 0, 10, 20, 26, 20, 1)", "DrawLine(0, #FF0000FF, 0, 10, 28.8, 26, 28.8, 1)"}},
        {tdInline, kTovikDecorationUnderline, {text}},
        {tdBlock, 0, {text}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.parentDisplay));
        TRecordingContainer container;
        TElementTree tree(&container);
        TTovikHtmlTag* p = tree.Root("p");
        p->CssW().Display = c.parentDisplay;
        p->CssW().Color = TTovikWebColor::Black();
        p->CssW().TextDecorationLine = c.lines;
        p->CssW().TextDecorationColor = TTovikWebColor::Create(255, 0, 0, 255);
        GiveFont(container, tree.Doc, p);
        TTovikElText* word = tree.Text(p, "ab");
        word->ComputeStyles(true);
        TTextRun run(word, "ab");
        run.Pos = {4.4f, 5, 16, 16};
        // The run's position is relative to the offsets passed here, and a null clip leaves
        // nothing out.
        word->Draw(0, 5.4f, 15, nullptr, &run);
        EXPECT_EQ(container.Calls, c.calls);

        // Outside the clip nothing is drawn.
        container.Calls.clear();
        // The box ends at about (26, 36), well short of the clip's corner at (100, 100), so
        // neither the text nor its decorations may be drawn.
        const TTovikPosition clip{100, 100, 10, 10};
        word->Draw(0, 5.4f, 15, &clip, &run);
        EXPECT_TRUE(container.Calls.empty());
    }
}

// The line feed that ends a line of preformatted text was drawn as a glyph (a return arrow) where
// it was the last thing in its block.
TEST(TTovikElText, AForcedBreakDrawsNothing) {
    TRecordingContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* pre = tree.Root("pre");
    pre->CssW().WhiteSpace = wsPre;
    pre->CssW().Color = TTovikWebColor::Black();
    GiveFont(container, tree.Doc, pre);
    TTovikElText* lineFeed = tree.Space(pre, "\n");
    lineFeed->ComputeStyles(true);
    // The rest means something only if the element really is a break, hence an assertion that ends
    // the test.
    ASSERT_TRUE(lineFeed->IsBreak());
    TTextRun run(lineFeed, "\n");
    // The box has a real size, so a missing draw call cannot be put down to an empty box.
    run.Pos = {0, 0, 8, 16};
    lineFeed->Draw(0, 0, 0, nullptr, &run);
    EXPECT_TRUE(container.Calls.empty());
}

TEST(TTovikElText, BreakClassesOfTheEdgesDecideWhatKeepsTogether) {
    struct TCase {
        const char* earlier;
        const char* later;
        bool keeps;
    };
    // Only the characters that meet count: the last of the earlier text and the first of the
    // later. "ab가" before "cd" keeps because Hangul ends it, while "가中" before "나" does not, as
    // its last character is an ideograph.
    const TCase cases[] = {
        {"가", "나", true},   // Hangul on both sides
        {"ab가", "cd", true}, // Hangul on one side
        {"ab", "中", false},  // an ideograph may break around it
        {"가中", "나", false},
        {"ab", "cd", false},           // Latin on both sides breaks only at spaces
        {"", "가", true},              // an empty text is of class other
        {"\xE3\x80\x80", "가", false}, // an ideographic space ends the earlier piece
    };
    TElementTree tree;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.earlier) + "|" + c.later);
        const TTovikElText* earlier = tree.Text(nullptr, c.earlier);
        const TTovikElText* later = tree.Text(nullptr, c.later);
        // Asked of the later piece about the one before it, so swapping the two would test other
        // edges.
        EXPECT_EQ(later->KeepsWith(earlier), c.keeps);
    }
    // Space elements never keep with anything.
    const TTovikElText* hangul = tree.Text(nullptr, "가");
    // The space element holds the same Hangul as the text, so the refusal comes from the kind of
    // element and not from its characters.
    const TTovikElSpace* space = tree.Space(nullptr, "가");
    EXPECT_FALSE(space->KeepsWith(hangul));
    EXPECT_FALSE(hangul->KeepsWith(space));
}

TEST(TTovikElText, SpacesCollapseOrBreakByTheirWhiteSpace) {
    struct TCase {
        TTovikWhiteSpace whiteSpace;
        const char* text;
        bool collapses, breaks;
    };
    // Collapsing and breaking are separate answers: a line feed under pre-line gives both, and two
    // spaces under pre give neither. A break is exactly one line feed, so "\n\n" is none.
    const TCase cases[] = {
        {wsNormal, "   ", true, false}, {wsNowrap, "\n", true, false},  {wsPreLine, "\n", true, true},
        {wsPre, "\n", false, true},     {wsPreWrap, "\n", false, true}, {wsPre, "\n\n", false, false},
        {wsPre, "  ", false, false},
    };
    TElementTree tree;
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.whiteSpace));
        TTovikElSpace* space = tree.Space(nullptr, c.text);
        space->CssW().WhiteSpace = c.whiteSpace;
        EXPECT_EQ(space->IsWhiteSpace(), c.collapses);
        EXPECT_EQ(space->IsBreak(), c.breaks);
    }
}

TEST(TTovikElText, WhatATextElementIs) {
    TElementTree tree;
    TTovikHtmlTag* p = tree.Root("p");
    TTovikElText* text = tree.Text(p, "a\tb\r\n");
    TTovikElSpace* space = tree.Space(p, " \t");
    EXPECT_EQ(text->Css().Display, tdInlineText);
    EXPECT_TRUE(text->IsText());
    EXPECT_FALSE(text->IsSpace());
    EXPECT_FALSE(text->IsWhiteSpace());
    EXPECT_TRUE(space->IsText() && space->IsSpace());
    EXPECT_EQ(text->DumpGetName(), "text: \"a\\tb\\r\\n\"");
    EXPECT_EQ(space->DumpGetName(), "space: \" \\t\"");
    // ComputeStyles has not run, so the display text is still the source, with its tab and line
    // break unchanged.
    EXPECT_EQ(text->GetDisplayText(), "a\tb\r\n");
    EXPECT_EQ(p->GetTextContent(), "a\tb\r\n \t");
    // Starts at 1 x 1 so that the zeros below prove the call wrote them. With no font and no
    // computed style there is nothing to measure.
    TTovikSize size{1, 1};
    text->GetContentSize(size, 100);
    EXPECT_EQ(size.Width, 0);
    EXPECT_EQ(size.Height, 0);
}

// The text and space children of the document's first p element.
std::vector<TTovikElText*> TextsOfP(const TTovikDocument& doc) {
    // The cast keeps text and space elements and passes over child tags. The pointers stay owned
    // by the document and are good only while it lives.
    std::vector<TTovikElText*> texts;
    for (const auto& element : doc.Elements)
        if (element->GetTagName() == "p")
            for (TTovikElement* child : element->Children())
                if (auto* text = dynamic_cast<TTovikElText*>(child))
                    texts.push_back(text);
    return texts;
}

TEST(TTovikElText, TextElementsShareTheirParentsTextStyleAndKeepTheirOwnWrites) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString("<p style='font-size:20px'>one two", &container, "", "");
    const std::vector<TTovikElText*> texts = TextsOfP(*doc);
    // "one", the space and "two" are three elements.
    ASSERT_EQ(texts.size(), 3u);
    const TTovikElement* p = texts[0]->Parent();
    for (const TTovikElText* text : texts) {
        // Compares addresses: the siblings must read one and the same style object, not merely
        // equal values.
        EXPECT_EQ(&text->Css(), &texts[0]->Css());
        EXPECT_EQ(text->Css().Display, tdInlineText);
        EXPECT_EQ(text->Css().Font, p->Css().Font);
        EXPECT_EQ(text->Css().GetFontSize(), 20);
    }

    // A write to one text element's style is its own: its siblings and its parent keep theirs, and
    // computing its style again takes the parent's text properties without losing the write.
    texts[2]->CssW().Color = TTovikWebColor::Create(255, 0, 0, 255);
    texts[2]->CssW().WhiteSpace = wsPre;
    EXPECT_NE(&texts[2]->Css(), &texts[0]->Css());
    EXPECT_EQ(texts[0]->Css().Color, TTovikWebColor{});
    EXPECT_EQ(texts[0]->Css().WhiteSpace, wsNormal);
    EXPECT_EQ(p->Css().WhiteSpace, wsNormal);
    texts[2]->ComputeStyles(false);
    EXPECT_EQ(texts[2]->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    // White space is among the properties taken from the parent, so the pre written above gives
    // way to normal. Color is not, so the red stays.
    EXPECT_EQ(texts[2]->Css().WhiteSpace, wsNormal);
    EXPECT_EQ(texts[2]->Css().GetFontSize(), 20);
}

TEST(TTovikElText, TagElementsReadTheInitialStyleUntilTheirFirstWrite) {
    TFakeContainer container;
    const auto doc =
        TTovikDocument::CreateFromString("<div style='display:flex;color:red'>a</div><div>b</div>", &container, "", "");
    TTovikHtmlTag fresh(doc.get());
    TTovikHtmlTag other(doc.get());
    // Before any write both read the initial values, whatever the document's elements computed.
    for (const TTovikHtmlTag* element : {&fresh, &other}) {
        EXPECT_EQ(element->Css().Display, tdInline);
        EXPECT_EQ(element->Css().Color, TTovikWebColor{});
    }
    // A write is the element's own.
    fresh.CssW().Display = tdBlock;
    fresh.CssW().Color = TTovikWebColor::Create(0, 0, 255, 255);
    EXPECT_EQ(fresh.Css().Display, tdBlock);
    EXPECT_EQ(other.Css().Display, tdInline);
    EXPECT_EQ(other.Css().Color, TTovikWebColor{});
    // An element made after the write still reads inline, which shows that the write went to a
    // copy and left the shared initial style alone.
    EXPECT_EQ(TTovikHtmlTag(doc.get()).Css().Display, tdInline);
}

TEST(TTovikElText, ARestyleOnHoverReachesTheTextOfTheElement) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<style>p { font-size: 10px } p:hover { font-size: 40px; white-space: pre; position: relative; left: 3px }"
        "</style><p>one  two",
        &container, "", "");
    const std::vector<TTovikElText*> texts = TextsOfP(*doc);
    ASSERT_EQ(texts.size(), 3u);
    TTovikElement* p = texts[0]->Parent();
    // Compares the text with what its parent has now, so the same checks serve before, during and
    // after the hover.
    const auto expectStyle = [&](float fontSize, bool hovered) {
        for (TTovikElText* text : texts) {
            SCOPED_TRACE(text->DumpGetName());
            EXPECT_EQ(text->Css().GetFontSize(), fontSize);
            EXPECT_EQ(text->Css().Font, p->Css().Font);
            EXPECT_EQ(text->Css().WhiteSpace, hovered ? wsPre : wsNormal);
            EXPECT_EQ(text->Css().Position, hovered ? epRelative : epStatic);
            TTovikSize size;
            text->GetContentSize(size, 100);
            EXPECT_EQ(size.Height, p->Css().FontMetrics.Height);
        }
        // Under pre the two spaces stay; otherwise they collapse to one.
        EXPECT_EQ(texts[1]->IsWhiteSpace(), !hovered);
        EXPECT_EQ(texts[1]->GetDisplayText(), hovered ? "  " : " ");
    };
    expectStyle(10, false);

    // Setting the pseudo-class does not restyle by itself here; the walk from the root does, and
    // it answers true because styles changed. The checks must come after it.
    p->SetPseudoClass(tsid_hover, true);
    EXPECT_TRUE(doc->RootElement->FindStylesChanges(nullptr));
    expectStyle(40, true);
    EXPECT_EQ(texts[0]->Css().Offsets.Left.Val(), 3);
    EXPECT_EQ(texts[0]->Css().Offsets.Left.Units(), cssUnitsPx);

    p->SetPseudoClass(tsid_hover, false);
    // Leaving hover must undo everything: the position goes back to static and the two spaces
    // collapse to one again.
    EXPECT_TRUE(doc->RootElement->FindStylesChanges(nullptr));
    expectStyle(10, false);
}

TEST(TTovikElText, ARebuildAfterAMediaChangeRestylesTheText) {
    TWidthContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<style>p { font-size: 10px } @media (max-width: 700px) { p { font-size: 30px } }</style><p>one two",
        &container, "", "");
    for (const TTovikElText* text : TextsOfP(*doc))
        EXPECT_EQ(text->Css().GetFontSize(), 10);
    // At first the query does not match and the size is 10 px. At 600 px, max-width 700 px starts
    // to match, so CheckMediaChanged answers true, and Rebuild then applies the 30 px rule.
    container.Width = 600;
    ASSERT_TRUE(doc->CheckMediaChanged());
    doc->Rebuild();
    const std::vector<TTovikElText*> texts = TextsOfP(*doc);
    ASSERT_EQ(texts.size(), 3u);
    for (const TTovikElText* text : texts) {
        EXPECT_EQ(text->Css().GetFontSize(), 30);
        EXPECT_EQ(text->Css().Font, text->Parent()->Css().Font);
        TTovikSize size;
        // GetContentSize is not const, while the loop holds pointers to const. The cast is valid
        // because the elements themselves are not const.
        const_cast<TTovikElText*>(text)->GetContentSize(size, 100);
        // Every byte is one ChWidth wide, so "one" measures three of them and the space one.
        EXPECT_EQ(size.Width, float(text->GetDisplayText().size()) * text->Parent()->Css().FontMetrics.ChWidth);
        EXPECT_EQ(size.Height, text->Parent()->Css().FontMetrics.Height);
    }
}

} // namespace
