#include "Tovik.ElBeforeAfter.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.Document.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The children of a generated element as their dump names, one after the other.
std::string Children(const TTovikElement* generated) {
    std::string out;
    for (const TTovikElement* child : generated->Children()) {
        if (!out.empty())
            out += ' ';
        out += child->DumpGetName();
    }
    return out;
}

// A document over the fake container whose style sheet is applied to a hand-built tree and whose
// styles are then computed, as the document does at load.
class TGenerated {
public:
    TFakeContainer Container;
    TElementTree Tree{&Container};
    TTovikHtmlTag* Root = Tree.Root("html");
    std::unique_ptr<TTovikStylesheet> Sheet;

    void Load(std::string_view css) {
        Sheet = MakeSheet(css);
        Root->ApplyStylesheet(*Sheet);
        Root->ComputeStyles(true);
    }
    // Hovers element and restyles what the hover changed.
    void Hover(TTovikElement* element, bool on) {
        if (on)
            element->OnMouseOver();
        else
            element->OnMouseLeave();
        Root->FindStylesChanges(nullptr);
    }
};

TTovikElBeforeAfterBase* Before(TTovikHtmlTag* element) {
    return dynamic_cast<TTovikElBeforeAfterBase*>(element->GetElementBefore(false));
}

TEST(TTovikElBeforeAfter, ContentBecomesChildren) {
    struct TCase {
        const char* content;
        const char* children;
    };
    const TCase cases[] = {
        {R"("a b")", R"(text: "a" space: " " text: "b")"},
        {R"("a  b")", R"(text: "a" space: " " space: " " text: "b")"},
        {R"('x' "y")", R"(text: "x" text: "y")"},
        // The blank after an escape ends the escape and is not part of the text.
        {R"("\25B8 ")", "text: \"\xE2\x96\xB8\""},
        {R"("\25B8  x")", "text: \"\xE2\x96\xB8\" space: \" \" text: \"x\""},
        {R"("\1F600")", "text: \"\xF0\x9F\x98\x80\""},
        {R"("\0 \D800 \110000 ")", "text: \"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {R"("a\"b\\c")", R"(text: "a"b\c")"},
        {R"("\41\42 C")", R"(text: "ABC")"},
        {R"(attr(title))", R"(text: "Hi" space: " " text: "there")"},
        {R"("[" attr(TITLE) "]")", R"(text: "[" text: "Hi" space: " " text: "there" text: "]")"},
        {R"(attr(missing) "!")", R"(text: "!")"},
        {R"(counter(item))", R"(text: "3")"},
        {R"(counter(item, upper-roman) ".")", R"(text: "III" text: ".")"},
        {R"(counters(item, "."))", R"(text: "3.3")"},
        {R"(counter(nothing))", R"(text: "0")"},
        {R"(open-quote "q")", R"(text: "q")"},
        {R"(unknown(1) "u")", R"(text: "u")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.content);
        // The third item of a list in the third item of a list.
        TGenerated generated;
        TTovikHtmlTag* leaf = generated.Root;
        for (int level = 0; level < 2; ++level) {
            TTovikHtmlTag* list = generated.Tree.Tag(leaf, "ol");
            for (int i = 0; i < 3; ++i)
                leaf = generated.Tree.Tag(list, "li", {{"title", "Hi there"}});
        }
        leaf->SetAttr("class", "t");
        generated.Load(std::string("ol{counter-reset:item} li{counter-increment:item} .t::before{content:") +
                       c.content + "}");
        TTovikElBeforeAfterBase* before = Before(leaf);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->GetTag(), tsid__tag_before);
        EXPECT_EQ(Children(before), c.children);
        EXPECT_EQ(before->Parent(), leaf);
    }
}

TEST(TTovikElBeforeAfter, ContentThatGivesNothingMakesNoChildren) {
    for (const char* content : {R"("")", "none", "normal", "url()", "url('') \"\"", "attr(missing)"}) {
        SCOPED_TRACE(content);
        TGenerated generated;
        TTovikHtmlTag* p = generated.Tree.Tag(generated.Root, "p");
        generated.Load(std::string("p::after{content:") + content + "}");
        TTovikElement* after = p->GetElementAfter(false);
        if (after == nullptr)
            continue; // content none makes no element at all
        EXPECT_EQ(after->GetTag(), tsid__tag_after);
        EXPECT_TRUE(after->Children().empty());
    }
}

TEST(TTovikElBeforeAfter, ARestyleWithTheSameContentKeepsTheChildren) {
    TGenerated generated;
    TTovikHtmlTag* a = generated.Tree.Tag(generated.Root, "a", {{"title", "t"}});
    TTovikHtmlTag* b = generated.Tree.Tag(generated.Root, "b", {{"title", "t"}});
    generated.Load("a::before{content:\"x y\"} b::before{content:attr(title)} a:hover, b:hover{color:red}");
    const TTovikElementList aChildren = Before(a)->Children();
    const TTovikElementList bChildren = Before(b)->Children();
    ASSERT_EQ(aChildren.size(), 3u);
    ASSERT_EQ(bChildren.size(), 1u);
    generated.Tree.Doc.RenderTreeDirty = false;

    generated.Hover(a, true);
    generated.Hover(b, true);
    EXPECT_EQ(a->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    EXPECT_EQ(Before(a)->Children(), aChildren);
    // attr() is read again, and gives the same text: the same child stays.
    EXPECT_EQ(Before(b)->Children(), bChildren);
    EXPECT_TRUE(Before(a)->Retired.empty());
    EXPECT_FALSE(generated.Tree.Doc.RenderTreeDirty);
}

// New content retires the old children: they stay alive, and keep their parent, until the render
// tree that may still point at them is rebuilt.
TEST(TTovikElBeforeAfter, ReplacedChildrenLiveUntilFlushed) {
    TGenerated generated;
    TTovikHtmlTag* p = generated.Tree.Tag(generated.Root, "p");
    generated.Load("p::before{content:'x'} p:hover::before{content:'y z'}");
    TTovikElBeforeAfterBase* before = Before(p);
    ASSERT_EQ(before->Children().size(), 1u);
    TTovikElement* x = before->Children().front();
    generated.Tree.Doc.HoveredElement = x;
    generated.Tree.Doc.RenderTreeDirty = false;

    generated.Hover(p, true);
    EXPECT_EQ(Children(before), R"(text: "y" space: " " text: "z")");
    EXPECT_EQ(before->LastContent, "'y z'");
    ASSERT_EQ(before->Retired.size(), 1u);
    EXPECT_EQ(before->Retired.front().get(), x);
    EXPECT_EQ(x->GetTextContent(), "x"); // still alive (AddressSanitizer would report a freed one)
    EXPECT_EQ(x->Parent(), before);
    // The document forgot it: the pointer is over the generated element that showed it.
    EXPECT_EQ(generated.Tree.Doc.HoveredElement, before);
    EXPECT_TRUE(generated.Tree.Doc.RenderTreeDirty);

    before->FlushRetired();
    EXPECT_TRUE(before->Retired.empty());
    // Leaving gives content 'x' again: the rule that set 'y z' no longer applies, the one of 'x' does.
    generated.Hover(p, false);
    EXPECT_EQ(Children(before), R"(text: "x")");
    EXPECT_EQ(before->Retired.size(), 3u);
}

// A generated element that had no children and gains some on a restyle must get render boxes for
// them: the render tree is marked dirty.
TEST(TTovikElBeforeAfter, ChildrenGainedOnARestyleMarkTheRenderTreeDirty) {
    TGenerated generated;
    TTovikHtmlTag* a = generated.Tree.Tag(generated.Root, "a");
    int changes = 0;
    generated.Tree.Doc.OnChange = [&changes](TTovikDocument&) { ++changes; };
    generated.Load("a::before{content:\"\"} a:hover::before{content:\"\\2192\"}");
    TTovikElBeforeAfterBase* before = Before(a);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->Children().empty());
    generated.Tree.Doc.RenderTreeDirty = false;
    changes = 0;

    generated.Hover(a, true);
    EXPECT_EQ(Children(before), "text: \"\xE2\x86\x92\"");
    EXPECT_TRUE(before->Retired.empty());
    EXPECT_TRUE(generated.Tree.Doc.RenderTreeDirty);
    EXPECT_EQ(changes, 1);
}

TEST(TTovikElBeforeAfter, TheElementOwnsItsChildrenAndTheDocumentOwnsIt) {
    TGenerated generated;
    TTovikHtmlTag* p = generated.Tree.Tag(generated.Root, "p");
    TTovikHtmlTag* q = generated.Tree.Tag(generated.Root, "q");
    const std::size_t registered = generated.Tree.Doc.Elements.size();
    generated.Load("p::before{content:'a b c'} q::after{content:'d'} p:hover::before{content:'e'}");
    // Only the two generated elements are registered, not their children.
    EXPECT_EQ(generated.Tree.Doc.Elements.size(), registered + 2);
    EXPECT_NE(dynamic_cast<TTovikElBefore*>(p->Children().front()), nullptr);
    EXPECT_NE(dynamic_cast<TTovikElAfter*>(q->Children().back()), nullptr);
    generated.Hover(p, true); // leaves retired children for the destructor

    // Unregistering frees the generated element with its children, retired ones included.
    TTovikElement* before = p->Children().front();
    p->RemoveChild(before);
    generated.Tree.Doc.UnregisterElement(before);
    EXPECT_EQ(generated.Tree.Doc.Elements.size(), registered + 1);

    EXPECT_EQ(CreateBeforeAfter(nullptr, true), nullptr);
}

// What the ::before of every list item shows, each followed by "|".
std::string Markers(const TTovikDocument& doc) {
    std::string shown;
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (element->GetTag() == tsid_li)
            shown += Before(static_cast<TTovikHtmlTag*>(element.get()))->ContentSignature() + "|";
    return shown;
}

// A counter shows what every reset and increment before it made of it: when the pointer changes a
// reset, the numbers that generated content shows change with it, and back.
TEST(TTovikElBeforeAfter, ARestyleThatChangesACounterRenumbersTheContent) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString("<style>body,ol{margin:0;padding:0} ol{counter-reset:n} "
                                                      "li{counter-increment:n} li::before{content:counter(n) '. '}"
                                                      " ol:hover{counter-reset:n 5}</style><ol><li>a<li>b</ol>",
                                                      &container, "", "");
    doc->Render(800);
    EXPECT_EQ(Markers(*doc), "1. |2. |");
    EXPECT_TRUE(doc->OnMouseOver(nullptr, 5, 5, 5, 5));
    EXPECT_EQ(Markers(*doc), "6. |7. |");
    doc->Render(800);
    EXPECT_TRUE(doc->OnMouseLeave(nullptr));
    EXPECT_EQ(Markers(*doc), "1. |2. |");
}

// What the element's ::before and ::after show, as "before|after" (empty for one that is missing).
std::string Shown(TTovikElement* element) {
    auto* tag = static_cast<TTovikHtmlTag*>(element);
    const auto* before = dynamic_cast<const TTovikElBeforeAfterBase*>(tag->GetElementBefore(false));
    const auto* after = dynamic_cast<const TTovikElBeforeAfterBase*>(tag->GetElementAfter(false));
    return (before != nullptr ? before->ContentSignature() : "") + "|" +
           (after != nullptr ? after->ContentSignature() : "");
}

TTovikElement* ById(const TTovikDocument& doc, std::string_view id) {
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (element->GetAttr("id", "") == id)
            return element.get();
    return nullptr;
}

// A point just inside the element's content box, in document coordinates.
TTovikPointF Inside(const TTovikDocument& doc, const TTovikElement* element) {
    const TTovikPointF origin = doc.ContentOrigin(*element->GetRenderItem());
    return {origin.X + 1, origin.Y + 1};
}

// A ::before or ::after that only a rule with a dynamic pseudo-class gives is made when the rule
// starts to apply, with boxes at the next layout, and taken away when it stops; one that such a rule
// takes away comes back. Generated content that shows a counter shows the value where it stands.
TEST(TTovikElBeforeAfter, DynamicRulesMakeAndTakeAwayGeneratedContent) {
    enum TAction { aHover, aFocus, aClick };
    struct TCase {
        const char* Name;
        // The element t shows the generated content; the action goes to the element act, or to t.
        const char* Html;
        TAction Action;
        const char* On;
        const char* Off;
    };
    const TCase cases[] = {
        {"hover", "<style>p:hover::after{content:'<'}</style><p id=t>text", aHover, "|<", "|"},
        {"hover takes it away", "<style>p::before{content:'x'} p:hover::before{content:none}</style><p id=t>text",
         aHover, "|", "x|"},
        {"focus", "<style>input:focus + span::before{content:'*'}</style><input id=act><span id=t>s</span>", aFocus,
         "*|", "|"},
        {"checked",
         "<style>input:checked + span::after{content:'on'}</style><input type=checkbox id=act><span id=t>s</span>",
         aClick, "|on", "|"},
        {"a counter",
         "<style>ol{counter-reset:n} li{counter-increment:n} li:hover::before{content:counter(n) '.'}"
         "</style><ol><li>a<li id=t>b<li>c</ol>",
         aHover, "2.|", "|"},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        TFakeContainer container;
        const auto doc = TTovikDocument::CreateFromString(item.Html, &container, "", "");
        doc->Render(800);
        TTovikElement* shows = ById(*doc, "t");
        TTovikElement* act = ById(*doc, "act") != nullptr ? ById(*doc, "act") : shows;
        const std::size_t elements = doc->Elements.size();
        const TTovikPointF point = Inside(*doc, act);
        const auto turn = [&](bool on) {
            switch (item.Action) {
            case aHover:
                if (on)
                    doc->OnMouseOver(nullptr, point.X, point.Y, point.X, point.Y);
                else
                    doc->OnMouseLeave(nullptr);
                break;
            case aFocus:
                doc->SetFocus(on ? act : nullptr);
                break;
            case aClick:
                doc->OnLButtonDown(nullptr, false, point.X, point.Y, point.X, point.Y);
                doc->OnLButtonUp(nullptr, point.X, point.Y, point.X, point.Y);
                break;
            }
            doc->Render(800);
        };
        // Twice: what one round makes and takes away must not pile up.
        for (int round = 0; round < 2; ++round) {
            turn(true);
            EXPECT_EQ(Shown(shows), item.On);
            for (TTovikElement* generated : {shows->Children().front(), shows->Children().back()}) {
                if (generated->GetTag() != tsid__tag_before && generated->GetTag() != tsid__tag_after)
                    continue;
                ASSERT_FALSE(generated->Children().empty());
                EXPECT_NE(generated->Children().front()->GetRenderItem(), nullptr);
            }
            turn(false);
            EXPECT_EQ(Shown(shows), item.Off);
            EXPECT_EQ(doc->Elements.size(), elements);
            EXPECT_TRUE(doc->RetiredElements.empty());
        }
    }
}

// A hover that changes a counter renumbers the generated content in place, in one pass: the page
// is not styled anew, and the selection stays.
TEST(TTovikElBeforeAfter, ACounterChangedByAHoverIsRenumberedInPlace) {
    struct TCase {
        const char* Css;
        // The numbers shown while the pointer is on the first list.
        const char* Shown;
    };
    const TCase cases[] = {
        {"ol:hover{counter-reset:n 5}", "6. |7. |1. |"},
        // The second list, not under the pointer, is numbered anew too.
        {"body:hover ol{counter-reset:n 2}", "3. |4. |3. |"},
        // A counter of the item's own, which the next item continues.
        {"ol:hover li:first-child{counter-reset:n 7}", "8. |9. |1. |"},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Css);
        TFakeContainer container;
        const auto doc = TTovikDocument::CreateFromString(
            std::string("<style>body,p,ol{margin:0;padding:0} ol{counter-reset:n} li{counter-increment:n} "
                        "li::before{content:counter(n) '. '} ") +
                item.Css + "</style><p id=above>words above</p><ol><li id=first>a<li>b</ol><ol><li>c</ol>",
            &container, "", "");
        doc->Render(800);
        const TTovikElementList& words = ById(*doc, "above")->Children();
        doc->SelectionStartElement = words.front();
        doc->SelectionEndElement = words.back();
        doc->SelectionEndOffset = 5;
        doc->BuildSelectedElements();
        const TTovikStylesheet* sheet = doc->AuthorSheet.get();

        const TTovikPointF point = Inside(*doc, ById(*doc, "first"));
        EXPECT_TRUE(doc->OnMouseOver(nullptr, point.X, point.Y, point.X, point.Y));
        EXPECT_EQ(Markers(*doc), item.Shown);
        doc->Render(800);
        EXPECT_TRUE(doc->OnMouseLeave(nullptr));
        EXPECT_EQ(Markers(*doc), "1. |2. |1. |");
        EXPECT_EQ(doc->GetSelectedText(), "words above");
        EXPECT_EQ(doc->AuthorSheet.get(), sheet);
    }
}

TEST(TTovikElBeforeAfter, ReadCssStringStopsAtItsQuoteOrTheEnd) {
    struct TCase {
        const char* text;
        char quote;
        const char* value;
        std::size_t end;
    };
    const TCase cases[] = {
        {"abc\"rest", '"', "abc", 4},
        {"abc", '"', "abc", 3},
        {"a'b\"", '"', "a'b", 4},
        {"ab\\", '"', "ab", 3},
        {"a\\\nb\"", '"', "ab", 5},
        {"a\\\r\nb'", '\'', "ab", 6},
        {"\\41\r\nB\"", '"', "AB", 7},
        {"\\0000041x\"", '"',
         "\x04"
         "1x",
         10}, // six digits at most: 000004, then 1
        {"\\fffffe \"", '"', "\xEF\xBF\xBD", 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t position = 0;
        EXPECT_EQ(ReadCssString(c.text, position, c.quote), c.value);
        EXPECT_EQ(position, c.end);
    }
    EXPECT_EQ(TTovikElBeforeAfterBase::ConvertEscape("zz"), "\xEF\xBF\xBD");
    EXPECT_EQ(TTovikElBeforeAfterBase::ConvertEscape(""), "\xEF\xBF\xBD");
    EXPECT_EQ(TTovikElBeforeAfterBase::ConvertEscape("10FFFF"), "\xF4\x8F\xBF\xBF");
}

} // namespace
