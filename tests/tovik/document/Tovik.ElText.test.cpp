#include "Tovik.ElText.h"

#include "ElementTree.h"

#include <gtest/gtest.h>

namespace {

TEST(TTovikElText, BreakClassesOfTheEdgesDecideWhatKeepsTogether) {
    struct TCase {
        const char* earlier;
        const char* later;
        bool keeps;
    };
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
        EXPECT_EQ(later->KeepsWith(earlier), c.keeps);
    }
    // Space elements never keep with anything.
    const TTovikElText* hangul = tree.Text(nullptr, "가");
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
    EXPECT_EQ(text->GetDisplayText(), "a\tb\r\n");
    EXPECT_EQ(p->GetTextContent(), "a\tb\r\n \t");
    TTovikSize size{1, 1};
    text->GetContentSize(size, 100);
    EXPECT_EQ(size.Width, 0);
    EXPECT_EQ(size.Height, 0);
}

} // namespace
