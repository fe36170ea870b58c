/*
 * Builds small element trees by hand, parses their attributes and checks where the result lands:
 * as declarations in an element's own style, as style texts on the document, or as calls on the
 * host container. TElementTree supplies the document, and tests that watch the host hand it a
 * container first. ParseAttributes is called explicitly, on the element itself or on an ancestor
 * that passes it down, before results that depend on attributes are read.
 */
#include "Tovik.ElMisc.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "FakeRenderNodes.h"
#include "StyleDump.h"
#include "Tovik.Document.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A host that also keeps the link elements it is shown.
class TLinkContainer : public TFakeContainer {
public:
    // Borrowed pointers, good for comparing while the tree lives but not for keeping beyond it.
    std::vector<const TTovikElement*> Links;
    void Link(TTovikDocument*, TTovikElement* link) override { Links.push_back(link); }
};

// The cast is unchecked, so the element passed in must derive from TTovikHtmlTag.
std::string Declared(const TTovikElement* element) {
    return TovikStyleDump(static_cast<const TTovikHtmlTag*>(element)->OwnStyle);
}

// The dump of a block declaring text, for comparing with what attributes mapped.
std::string Block(std::string_view text) {
    TTovikStyle style;
    // The expected text is parsed and dumped like the real result, so cases can be plain CSS and
    // need not know the dump's format. Empty text gives the dump of an empty style: the attribute
    // declared nothing.
    style.Add(text, "");
    return TovikStyleDump(style);
}

TEST(TTovikElMisc, PresentationalAttributesBecomeDeclarations) {
    struct TCase {
        const char* tag;
        TElementTree::TAttributes attributes;
        const char* declared; // as a declaration list
    };
    // A signed font size counts from 3, which is medium: +2 gives 5, x-large, while -5 falls below
    // 1 and stops at x-small. An hr size includes the two 1px borders, so 5 leaves a height of 3px
    // and 2 leaves 0. Legacy colours pad each of three digits with a zero, so abc is #0a0b0c and
    // not the #aabbcc of CSS.
    const TCase cases[] = {
        {"font", {{"size", "+2"}}, "font-size: x-large"},
        {"font", {{"size", "-5"}}, "font-size: x-small"},
        {"font", {{"size", "9"}}, "font-size: xx-large"},
        {"font", {{"size", "4"}}, "font-size: large"},
        {"font", {{"size", "big"}}, "font-size: medium"},
        {"font", {{"size", "+big"}}, "font-size: medium"},
        {"font", {{"size", "+-2"}}, "font-size: medium"},
        {"font", {{"size", "99999999999"}}, "font-size: medium"},
        {"font", {{"size", ""}}, ""},
        {"font", {{"color", "abc"}, {"face", "Courier New, mono"}}, "color: #0a0b0c; font-family: Courier New, mono"},
        {"ol", {{"type", "I"}}, "list-style-type: upper-roman"},
        {"ol", {{"type", "i"}}, "list-style-type: lower-roman"},
        {"ol", {{"type", "A"}}, "list-style-type: upper-alpha"},
        {"ol", {{"type", "1"}}, "list-style-type: decimal"},
        {"ol", {{"type", "disc"}}, ""},
        {"ul", {{"type", "SQUARE"}}, "list-style-type: square"},
        {"ul", {{"type", "I"}}, ""},
        {"ul", {{"type", "circle"}, {"align", "right"}}, "text-align: -webkit-right; list-style-type: circle"},
        {"hr", {{"size", "5"}}, "height: 3px"},
        {"hr", {{"size", "2"}}, "height: 0px"},
        {"hr", {{"size", "1"}}, "height: 0px"},
        {"hr", {{"size", "1"}, {"noshade", ""}}, "border-style: solid; height: 0px; border-bottom-width: 0px"},
        {"hr", {{"size", "0"}}, ""},
        {"hr", {{"size", "thin"}}, ""},
        {"hr", {{"color", "red"}}, "border-style: solid; border-color: red; background-color: red"},
        {"hr", {{"noshade", ""}}, "border-style: solid"},
        {"hr", {{"width", "50%"}}, "width: 50%"},
        {"hr", {{"width", "-5"}}, ""},
        {"body", {{"bgcolor", "abc"}}, "background-color: #0a0b0c"},
        {"body", {{"text", ""}, {"bgcolor", "  "}}, ""},
        {"div", {{"align", "CENTER"}}, "text-align: -webkit-center"},
        {"p", {{"align", "justify"}}, "text-align: justify"},
        {"div", {{"align", ""}}, ""},
    };
    for (const TCase& c : cases) {
        // Reads the first attribute without a check, so a case needs at least one; further
        // attributes do not show in the trace.
        SCOPED_TRACE(c.tag + std::string(" ") + std::string(c.attributes.begin()->first) + "=" +
                     std::string(c.attributes.begin()->second));
        TElementTree tree;
        TTovikAttributeMap attributes;
        for (const auto& [name, value] : c.attributes)
            attributes.emplace(name, value);
        // CreateElement has to find the right element from the tag name, where the other tests
        // construct the class themselves.
        TTovikElement* element = tree.Doc.CreateElement(c.tag, &attributes);
        element->ParseAttributes();
        EXPECT_EQ(Declared(element), Block(c.declared));
    }
}

TEST(TTovikElMisc, LinkedSheetsGoToTheDocumentAndOtherLinksToTheHost) {
    struct TCase {
        const char* rel;
        const char* href;
        bool sheet; // else the host is shown the link
    };
    // The rel value is matched as a whole and in any letter case, so "stylesheet alternate" goes
    // to the host although a.css exists. A sheet that cannot be loaded, or an empty href, also
    // falls back to the host.
    const TCase cases[] = {
        {"StyleSheet", "a.css", true},
        {"stylesheet", "missing.css", false},
        {"stylesheet alternate", "a.css", false},
        {"stylesheet", "", false},
        {"icon", "a.css", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.rel) + " " + c.href);
        // Declared before the tree, which is given its address, so that it is destroyed after it.
        TLinkContainer container;
        container.Sheets["a.css"] = "p{color:red}";
        TElementTree tree(&container);
        TTovikElement* link = tree.Add(tree.Root("head"), std::make_unique<TTovikElLink>(&tree.Doc), "link",
                                       {{"rel", c.rel}, {"href", c.href}, {"media", "print"}});
        tree.Doc.RootElement->ParseAttributes();
        if (c.sheet) {
            // Stops the test here on a wrong count, because the next lines index the first entry.
            ASSERT_EQ(tree.Doc.StyleTexts.size(), 1u);
            EXPECT_EQ(tree.Doc.StyleTexts[0].Text, "p{color:red}");
            EXPECT_EQ(tree.Doc.StyleTexts[0].BaseUrl, "a.css");
            EXPECT_EQ(tree.Doc.StyleTexts[0].Media, "print");
            EXPECT_TRUE(container.Links.empty());
        } else {
            EXPECT_TRUE(tree.Doc.StyleTexts.empty());
            // Comparing the whole list also catches a link shown twice.
            EXPECT_EQ(container.Links, std::vector<const TTovikElement*>{link});
        }
    }
}

TEST(TTovikElMisc, TitleAndBaseTellTheHost) {
    TFakeContainer container;
    // Starts non-empty so that a caption set to nothing can be told from one that was never set.
    container.Caption = "old";
    TElementTree tree(&container);
    TTovikHtmlTag* head = tree.Root("head");
    tree.Add(head, std::make_unique<TTovikElTitle>(&tree.Doc), "title");
    tree.Add(head, std::make_unique<TTovikElBase>(&tree.Doc), "base", {{"href", "http://x/"}});
    head->ParseAttributes();
    // An empty title still sets the caption.
    EXPECT_EQ(container.Caption, "");
    EXPECT_EQ(container.BaseUrl, "http://x/");
}

TEST(TTovikElMisc, ScriptAndStyleKeepTheirTextOutOfTheTree) {
    TElementTree tree;
    TTovikHtmlTag* root = tree.Root("div");
    auto* script = tree.Add(root, std::make_unique<TTovikElScript>(&tree.Doc), "script");
    // True means that the script took the text, not that the text became a child: Children() is
    // still empty below.
    EXPECT_TRUE(script->AppendChild(tree.Text(nullptr, "a<b")));
    EXPECT_TRUE(script->AppendChild(tree.Space(nullptr, " ")));
    auto* comment = tree.Add(root, std::make_unique<TTovikElComment>(&tree.Doc));
    comment->SetData("note");
    EXPECT_EQ(script->ScriptText(), "a<b ");
    EXPECT_TRUE(script->Children().empty());
    EXPECT_EQ(script->GetTag(), tsid_script);
    // The comment's data counts as text content of the root, while the script's "a<b " does not.
    EXPECT_EQ(root->GetTextContent(), "note");
    EXPECT_TRUE(comment->IsComment());

    // A style element whose only child is a comment adds no sheet; its media attribute is kept in
    // any letter case, every other attribute is dropped.
    auto* style =
        tree.Add(root, std::make_unique<TTovikElStyle>(&tree.Doc), "style", {{"MEDIA", "print"}, {"id", "s"}});
    // The comment is refused, so the style element still has no text when the attributes are
    // parsed next.
    EXPECT_FALSE(style->AppendChild(tree.Add(nullptr, std::make_unique<TTovikElComment>(&tree.Doc))));
    root->ParseAttributes();
    EXPECT_TRUE(tree.Doc.StyleTexts.empty());
    TTovikElText* text = tree.Text(nullptr, "p{}");
    EXPECT_TRUE(style->AppendChild(text));
    EXPECT_EQ(text->Parent(), nullptr);
    EXPECT_EQ(style->GetId(), -1);
    // The same element is parsed again, now with text, and this time it adds its one sheet.
    root->ParseAttributes();
    ASSERT_EQ(tree.Doc.StyleTexts.size(), 1u);
    EXPECT_EQ(tree.Doc.StyleTexts[0].Text, "p{}");
    EXPECT_EQ(tree.Doc.StyleTexts[0].Media, "print");
    style->ComputeStyles(true);
    EXPECT_EQ(style->Css().Display, tdNone);

    TFakeRenderNodes boxes;
    // A null render item keeps these elements out of the layout altogether.
    EXPECT_EQ(script->CreateRenderItem(nullptr), nullptr);
    EXPECT_EQ(comment->CreateRenderItem(nullptr), nullptr);
    EXPECT_EQ(style->CreateRenderItem(nullptr), nullptr);
}

TEST(TTovikElMisc, BreakAndBodyAnswerTheirQueries) {
    TElementTree tree;
    EXPECT_TRUE(tree.Add(nullptr, std::make_unique<TTovikElBreak>(&tree.Doc), "br")->IsBreak());
    EXPECT_TRUE(tree.Add(nullptr, std::make_unique<TTovikElBody>(&tree.Doc), "body")->IsBody());
    // The answer comes from the element's class: a plain tag that is merely named body says false.
    EXPECT_FALSE(tree.Tag(nullptr, "body")->IsBody());
}

} // namespace
