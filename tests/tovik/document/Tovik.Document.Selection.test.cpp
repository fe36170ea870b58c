#include "FakeContainer.h"
#include "Tovik.Document.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

std::unique_ptr<TTovikDocument> Page(std::string_view html, TTovikContainer& container) {
    auto doc = TTovikDocument::CreateFromString(html, &container, "", "");
    doc->Render(800);
    return doc;
}

const TTovikElement* TextElement(const TTovikDocument& doc, std::string_view text) {
    for (const auto& element : doc.Elements)
        if (element->IsText() && element->GetDisplayText() == text)
            return element.get();
    return nullptr;
}

// The selected byte range of the text element, "-" when it holds none.
std::string Range(const TTovikDocument& doc, std::string_view text) {
    int32_t start = 0;
    int32_t end = 0;
    if (!doc.IsSelectedPartial(TextElement(doc, text), start, end))
        return "-";
    return std::to_string(start) + ".." + std::to_string(end);
}

void Drag(TTovikDocument& doc, float fromX, float fromY, float toX, float toY) {
    doc.SelectionStart(fromX, fromY, fromX, fromY);
    doc.SelectionMove(toX, toY, toX, toY);
    doc.SelectionEnd();
}

// One line at 8 px a byte: "héllo" 0 to 48, a space, "wörld" 56 to 104, a space, "end" 112 to 136.
constexpr std::string_view kLine = "<body style='margin:0'><p style='margin:0'>héllo wörld end</p>";

TEST(TTovikDocumentSelection, DraggingBackwardsSelectsWhatDraggingForwardsDoes) {
    TFakeContainer container;
    auto doc = Page(kLine, container);
    // From after "hé" (byte 3) to after "wö" (byte 3), one way and the other.
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        if (backwards)
            Drag(*doc, 80, 8, 24, 8);
        else
            Drag(*doc, 24, 8, 80, 8);
        EXPECT_EQ(Range(*doc, "héllo"), "3..6");
        EXPECT_EQ(Range(*doc, "wörld"), "0..3");
        EXPECT_EQ(Range(*doc, "end"), "-");
        EXPECT_EQ(doc->GetSelectedText(), "llo wö");
        EXPECT_FALSE(doc->Selecting);
    }
}

TEST(TTovikDocumentSelection, MovesThatChangeNothingAnswerFalse) {
    TFakeContainer container;
    auto doc = Page(kLine, container);
    EXPECT_FALSE(doc->SelectionMove(24, 8, 24, 8)); // no drag started
    doc->SelectionStart(24, 8, 24, 8);
    EXPECT_TRUE(doc->SelectionMove(24, 8, 24, 8));
    EXPECT_FALSE(doc->SelectionMove(24, 8, 24, 8));
    // Same element, same offset: in the set, yet nothing to highlight or copy.
    EXPECT_TRUE(doc->HasSelection());
    EXPECT_EQ(Range(*doc, "héllo"), "-");
    EXPECT_EQ(doc->GetSelectedText(), "");
    // A point beside the text takes the nearest text.
    EXPECT_TRUE(doc->SelectionMove(700, 8, 700, 8));
    EXPECT_EQ(Range(*doc, "end"), "0..3");
}

TEST(TTovikDocumentSelection, WordsAreWholeElementsFromTheAnchor) {
    TFakeContainer container;
    auto doc = Page(kLine, container);
    EXPECT_FALSE(doc->SelectWord(52, 8)); // the space between the words
    EXPECT_FALSE(doc->HasSelection());
    ASSERT_TRUE(doc->SelectWord(60, 8));
    EXPECT_EQ(doc->GetSelectedText(), "wörld");
    // A space keeps the selection there was.
    EXPECT_FALSE(doc->SelectWord(108, 8));
    EXPECT_EQ(doc->GetSelectedText(), "wörld");

    EXPECT_TRUE(doc->SelectionMoveWord(4, 8, 4, 8));
    EXPECT_EQ(doc->GetSelectedText(), "héllo wörld");
    EXPECT_TRUE(doc->SelectionMoveWord(120, 8, 120, 8));
    EXPECT_EQ(doc->GetSelectedText(), "wörld end");
    doc->ClearSelection();
    EXPECT_FALSE(doc->SelectionMoveWord(120, 8, 120, 8));
    EXPECT_FALSE(doc->HasSelection());
}

TEST(TTovikDocumentSelection, UnselectableTextIsSkippedButAWordClickSelectsIt) {
    struct TCase {
        const char* style;
        bool wordSelectable; // laid out where SelectWord can find it
    };
    const TCase cases[] = {
        {"user-select:none", true},
        {"visibility:hidden", false}, // hidden text holds no point
        {"display:none", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        TFakeContainer container;
        auto doc = Page(std::string("<body style='margin:0'><p style='margin:0'>ab <span style='") + c.style +
                            "'>skip</span> cd</p>",
                        container);
        // Dragging over the whole line and selecting all leave it out.
        Drag(*doc, 0, 8, 400, 8);
        EXPECT_EQ(doc->GetSelectedText(), "ab cd");
        doc->SelectAll();
        EXPECT_EQ(doc->GetSelectedText(), "ab cd");
        EXPECT_EQ(Range(*doc, "skip"), "-");
        if (!c.wordSelectable)
            continue;
        // "ab " is 24 px wide: the span's text starts there.
        ASSERT_TRUE(doc->SelectWord(28, 8));
        EXPECT_EQ(doc->GetSelectedText(), "skip");
    }
}

TEST(TTovikDocumentSelection, CopiedTextKeepsLinesAndCollapsesBlanks) {
    struct TCase {
        const char* name;
        const char* html;
        const char* text;
    };
    const TCase cases[] = {
        {"two paragraphs", "<p>one</p><p>two</p>", "one\ntwo"},
        {"a line break", "<p>a<br>b</p>", "a\nb"},
        {"two line breaks", "<p>a<br><br>b</p>", "a\n\nb"},
        {"line breaks after the last text", "<p>a<br><br></p>", "a"},
        {"line breaks before the first text", "<p><br><br>a</p>", "a"},
        {"a line feed in pre-line text", "<p style='white-space:pre-line'>a\nb</p>", "a\nb"},
        {"blanks around a line feed in pre-line text", "<p style='white-space:pre-line'>a  \n  b</p>", "a\nb"},
        {"collapsed blanks", "<p>   a   <b>b</b>\n\n c</p>", "a b c"},
        {"preformatted text", "<pre>a  b\n  c</pre>", "a  b\n  c"},
        {"inline elements stay on their line", "<div>a <span>b</span> <i>c</i></div><div>d</div>", "a b c\nd"},
        {"nothing but markup", "<p><br></p>", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        auto doc = Page(c.html, container);
        doc->SelectAll();
        std::string text = doc->GetSelectedText();
        // A blank after the last word is not worth pinning.
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
        EXPECT_EQ(text, c.text);
    }
}

TEST(TTovikDocumentSelection, SelectAllWithoutTextChangesNothing) {
    TFakeContainer container;
    auto doc = Page("<div></div>", container);
    doc->SelectAll();
    EXPECT_FALSE(doc->HasSelection());
    EXPECT_EQ(doc->SelectionStartElement, nullptr);

    TTovikDocument empty(&container);
    empty.SelectionStart(0, 0, 0, 0);
    EXPECT_FALSE(empty.Selecting);
    EXPECT_FALSE(empty.SelectWord(0, 0));
    EXPECT_EQ(empty.GetSelectedText(), "");
}

// A selected text element of generated content is forgotten when a restyle replaces the content,
// and freeing the document with a selection frees everything once (LeakSanitizer and
// AddressSanitizer watch the sanitizer build).
TEST(TTovikDocumentSelection, SelectedGeneratedTextIsForgottenWhenItsContentIsReplaced) {
    TFakeContainer container;
    auto doc =
        Page("<style>p::before { content: 'a b' } p:hover::before { content: 'c d' }</style><p>x y</p>", container);
    TTovikElement* p = nullptr;
    for (const auto& element : doc->Elements)
        if (element->GetTagName() == "p")
            p = element.get();
    ASSERT_NE(p, nullptr);
    TTovikElement* before = p->Children().front();
    ASSERT_EQ(before->GetTag(), tsid__tag_before);
    TTovikElement* generated = before->Children().front();
    ASSERT_EQ(generated->GetDisplayText(), "a");

    doc->SelectAll();
    doc->AddSelected(generated);
    ASSERT_TRUE(generated->Selected);
    p->SetPseudoClass(tsid_hover, true);
    doc->RootElement->FindStylesChanges(nullptr);
    ASSERT_EQ(before->Children().front()->GetDisplayText(), "c");
    EXPECT_TRUE(std::find(doc->SelectedElements.begin(), doc->SelectedElements.end(), generated) ==
                doc->SelectedElements.end());
    // The next layout rebuilds the render tree and frees the replaced content.
    doc->Render(800);
    doc->ClearSelection();
    EXPECT_FALSE(doc->HasSelection());
    doc->SelectAll();
    EXPECT_EQ(doc->GetSelectedText(), "x y");
    doc.reset();
}

} // namespace
