#include "Tovik.Document.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.FontDescription.h"

#include <gtest/gtest.h>

namespace {

TEST(TTovikDocument, MatchLangReadsTheRootsAttribute) {
    struct TCase {
        const char* rootLang; // null: no attribute
        const char* language;
        bool expected;
    };
    const TCase cases[] = {
        {"en", "en", true},       {"EN", "en", true},   {"en-GB", "en", true},
        {"en-GB", "EN-gb", true}, {"eng", "en", false}, {"en", "en-GB", false},
        {nullptr, "en", false},   {"", "", false},      {"en_GB", "en", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rootLang ? c.rootLang : "(none)");
        TElementTree tree;
        TTovikHtmlTag* root = tree.Root("html");
        if (c.rootLang != nullptr)
            root->SetAttr("lang", c.rootLang);
        EXPECT_EQ(tree.Doc.MatchLang(c.language), c.expected);
    }
    TTovikDocument empty(nullptr);
    EXPECT_FALSE(empty.MatchLang("en"));
}

TEST(TTovikDocument, UnregisteringFreesASubtreeAndForgetsIt) {
    TElementTree tree;
    TTovikHtmlTag* root = tree.Root("body");
    TTovikHtmlTag* div = tree.Tag(root, "div");
    TTovikHtmlTag* p = tree.Tag(div, "p");
    TTovikElText* text = tree.Text(p, "x");
    TTovikHtmlTag* after = tree.Tag(root, "span");
    tree.Doc.HoveredElement = p;
    tree.Doc.FocusedElement = text;
    tree.Doc.SelectionStart = text;
    tree.Doc.TitleElement = div;
    tree.Doc.SelectedSet[text] = true;
    tree.Doc.PressedElement = after;

    root->RemoveChild(div);
    tree.Doc.UnregisterElement(div);
    ASSERT_EQ(tree.Doc.Elements.size(), 2u);
    EXPECT_EQ(tree.Doc.Elements[0].get(), root);
    EXPECT_EQ(tree.Doc.Elements[1].get(), after);
    EXPECT_EQ(tree.Doc.HoveredElement, nullptr);
    EXPECT_EQ(tree.Doc.FocusedElement, nullptr);
    EXPECT_EQ(tree.Doc.SelectionStart, nullptr);
    EXPECT_EQ(tree.Doc.TitleElement, nullptr);
    EXPECT_TRUE(tree.Doc.SelectedSet.empty());
    EXPECT_EQ(tree.Doc.PressedElement, after);

    // An element the document does not own is only forgotten.
    TTovikHtmlTag own(&tree.Doc);
    tree.Doc.HoveredElement = &own;
    tree.Doc.UnregisterElement(&own);
    EXPECT_EQ(tree.Doc.HoveredElement, nullptr);
    EXPECT_EQ(tree.Doc.Elements.size(), 2u);
}

TEST(TTovikDocument, MarkingTheRenderTreeDirtyFiresOnce) {
    TTovikDocument doc(nullptr);
    int changes = 0;
    doc.OnChange = [&changes](TTovikDocument&) { ++changes; };
    doc.Rebuilding = true;
    doc.MarkRenderTreeDirty();
    EXPECT_FALSE(doc.RenderTreeDirty);
    doc.Rebuilding = false;
    doc.MarkRenderTreeDirty();
    doc.MarkRenderTreeDirty();
    EXPECT_TRUE(doc.RenderTreeDirty);
    EXPECT_EQ(changes, 1);
}

TEST(TTovikDocument, FontsAreMadeOncePerDescriptionAndDeletedWithTheDocument) {
    TFakeContainer container;
    TTovikFontDescription description;
    description.Init();
    description.Family = "serif";
    description.Size = 20;
    {
        TTovikDocument document(&container);
        TTovikFontMetrics metrics{};
        const uint64_t font = document.GetFont(description, metrics);
        EXPECT_NE(font, 0u);
        EXPECT_EQ(metrics.FontSize, 20);
        // Decorations are no part of the key.
        description.DecorationLine = 1;
        TTovikFontMetrics again{};
        EXPECT_EQ(document.GetFont(description, again), font);
        EXPECT_EQ(again.Height, metrics.Height);
        description.Weight = 700;
        EXPECT_NE(document.GetFont(description, again), font);
        EXPECT_EQ(container.FontCount(), 2u);
        // A size of 0 makes no font.
        description.Size = 0;
        metrics.Height = 5;
        EXPECT_EQ(document.GetFont(description, metrics), 0u);
        EXPECT_EQ(metrics.Height, 0);
        EXPECT_EQ(container.FontCount(), 2u);
    }
    EXPECT_EQ(container.FontCount(), 0u);

    // Without a container a font has no handle and no metrics, and is cached all the same.
    TTovikDocument bare(nullptr);
    TTovikFontMetrics metrics{};
    description.Size = 12;
    EXPECT_EQ(bare.GetFont(description, metrics), 0u);
    EXPECT_EQ(metrics.FontSize, 0);
    EXPECT_EQ(bare.FontCache.size(), 1u);
}

} // namespace
