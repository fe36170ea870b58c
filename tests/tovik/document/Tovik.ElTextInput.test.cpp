#include "Tovik.ElTextInput.h"

#include "FakeContainer.h"
#include "LayoutPage.h"
#include "RecordingCanvas.h"
#include "Tovik.Document.h"
#include "Tovik.RenderNode.h"
#include "Tovik.Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr TTovikShiftState kNone = 0;
constexpr TTovikShiftState kCtrl = kTovikCtrlKey;
constexpr TTovikShiftState kShift = kTovikShiftKey;

// A page over a host with the recording canvas (every byte of text half the font size
// wide, a line as high as the font size), with a clipboard held in a string. The controls are
// blocks down the page's left edge: body margin 0, no padding (and no border by default), 20 px text
// (10 px a byte).
class TTextPage {
public:
    TRecordingCanvas canvas;
    TCanvasContainer container{canvas};
    std::string& clipboard = container.Clipboard;
    std::unique_ptr<TTovikDocument> doc;

    explicit TTextPage(std::string_view body, std::string_view css = "") {
        const std::string html = "<style>body{margin:0} input,textarea{font-size:20px;padding:0;display:block} " +
                                 std::string(css) + "</style><body>" + std::string(body);
        doc = LayoutHtml(html, container);
    }

    TTovikElTextBase* Control(int index = 0) const {
        for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
            if (auto* control = dynamic_cast<TTovikElTextBase*>(element.get()))
                if (index-- == 0)
                    return control;
        return nullptr;
    }
    // Focuses the control (the caret goes to the end).
    TTovikElTextBase& Focus(int index = 0) {
        TTovikElTextBase* control = Control(index);
        EXPECT_NE(control, nullptr);
        doc->SetFocus(control);
        return *control;
    }
    bool Key(uint16_t key, TTovikShiftState shift = kNone) { return doc->DispatchKeyDown(key, shift); }
    bool Type(std::string_view text) { return doc->DispatchUtf8KeyPress(text); }
    void Click(float x, float y) {
        doc->OnLButtonDown(nullptr, false, x, y, x, y);
        doc->OnLButtonUp(nullptr, x, y, x, y);
    }
    // Paints the page and answers the canvas calls of the paint.
    std::vector<std::string> Paint() {
        canvas.Calls.clear();
        doc->Draw(0, 0, 0, nullptr);
        return canvas.Calls;
    }
};

std::string Name(const std::string& call) {
    return call.substr(0, call.find('('));
}

// The calls without the text measurements (which the width cache makes only on a miss).
std::vector<std::string> Drawn(const std::vector<std::string>& calls) {
    std::vector<std::string> drawn;
    for (const std::string& call : calls)
        if (Name(call) != "DoMeasureText")
            drawn.push_back(call);
    return drawn;
}

// ---- Editing ----

TEST(TTovikElTextInput, MaxLengthLimitsTypingAndPasting) {
    struct TCase {
        const char* value;
        bool selectAll;
        const char* paste; // null: type "c", then "d"
        const char* result;
    };
    const TCase cases[] = {
        {"ab", false, nullptr, "abc"}, // one typed character fits, the next does not
        {"ab", false, "xyz", "abx"},   // a paste keeps only what fits
        {"abc", true, "12345", "123"}, // a full value, all selected: replaced by what fits
        {"abc", true, "", ""},         // an empty clipboard deletes the selection
        {"abc", false, "x", "abc"},    // full, nothing selected: nothing changes
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value + std::string(" / ") + (c.paste ? c.paste : "typed"));
        TTextPage page(std::string("<input maxlength=3 value='") + c.value + "'>");
        TTovikElTextBase& input = page.Focus();
        EXPECT_TRUE(!c.selectAll || page.Key(kTovikKeyA, kCtrl));
        if (c.paste == nullptr) {
            EXPECT_TRUE(page.Type("c"));
            EXPECT_TRUE(page.Type("d"));
        } else {
            page.clipboard = c.paste;
            EXPECT_TRUE(page.Key(kTovikKeyV, kCtrl));
        }
        EXPECT_EQ(input.TextValue, c.result);
        EXPECT_EQ(input.CaretPos, static_cast<int32_t>(std::string_view(c.result).size()));
    }
}

TEST(TTovikElTextInput, LineBreaksAndIllFormedBytesAreMendedAtTheDoor) {
    TTextPage page("<input value='a&#13;&#10;b&#10;c'><textarea>x&#13;y&#13;&#10;z</textarea>");
    TTovikElTextBase& input = page.Focus();
    // The value attribute loses its line breaks; the textarea keeps them as LF.
    EXPECT_EQ(input.TextValue, "abc");
    EXPECT_EQ(page.Control(1)->TextValue, "x\ny\nz");
    // Pasted line breaks become spaces in one line; ill-formed bytes become U+FFFD.
    page.clipboard = "1\r\n2\r3\n4\xC3";
    EXPECT_TRUE(page.Key(kTovikKeyV, kCtrl));
    EXPECT_EQ(input.TextValue, "abc1 2 3 4\xEF\xBF\xBD");
    EXPECT_TRUE(page.Type("\xFF"));
    EXPECT_EQ(input.TextValue, "abc1 2 3 4\xEF\xBF\xBD\xEF\xBF\xBD");
    // The value attribute of a control the user has not edited.
    TTextPage fresh("<input>");
    TTovikElTextBase& other = *fresh.Control();
    other.SetAttr("value", "q\xE2\x82");
    EXPECT_EQ(other.TextValue, "q\xEF\xBF\xBD");
    EXPECT_EQ(TovikSanitizeUtf8(other.TextValue), other.TextValue);
}

TEST(TTovikElTextInput, CaretMovesAndDeletesWholeCharactersAndWords) {
    TTextPage page("<input value='a\xC3\xA9'><input value='\xF0\x9F\x98\x80"
                   "b'><input value='ab, cd'>");
    TTovikElTextBase& two = page.Focus(0);
    EXPECT_TRUE(page.Key(kTovikKeyBack));
    EXPECT_EQ(two.TextValue, "a");
    EXPECT_EQ(two.CaretPos, 1);

    TTovikElTextBase& four = page.Focus(1);
    EXPECT_TRUE(page.Key(kTovikKeyHome));
    EXPECT_TRUE(page.Key(kTovikKeyRight));
    EXPECT_EQ(four.CaretPos, 4);
    EXPECT_TRUE(page.Key(kTovikKeyDelete));
    EXPECT_EQ(four.TextValue, "\xF0\x9F\x98\x80");

    TTovikElTextBase& words = page.Focus(2);
    EXPECT_TRUE(page.Key(kTovikKeyLeft, kCtrl));
    EXPECT_EQ(words.CaretPos, 4);
    EXPECT_TRUE(page.Key(kTovikKeyLeft, kCtrl | kShift));
    EXPECT_EQ(words.CaretPos, 0);
    EXPECT_EQ(words.GetSelectedText(), "ab, ");
    EXPECT_TRUE(page.Key(kTovikKeyRight, kCtrl));
    EXPECT_EQ(words.CaretPos, 4);
    EXPECT_FALSE(words.HasSelection());
}

TEST(TTovikElTextInput, PasswordsShowBulletsAndKeepTheirText) {
    TTextPage page("<input type=PassWord value='a\xC3\xA9z'>");
    TTovikElTextBase& input = page.Focus();
    EXPECT_EQ(input.DisplayText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(input.DumpGetName(), "input type=\"password\"");
    EXPECT_TRUE(page.Key(kTovikKeyLeft, kCtrl));
    EXPECT_EQ(input.CaretPos, 0);
    EXPECT_TRUE(page.Key(kTovikKeyA, kCtrl));
    page.clipboard = "kept";
    EXPECT_FALSE(page.Key(kTovikKeyC, kCtrl));
    EXPECT_FALSE(page.Key(kTovikKeyX, kCtrl));
    EXPECT_EQ(page.clipboard, "kept");
    EXPECT_EQ(input.TextValue, "a\xC3\xA9z");
    // A double click selects the whole value.
    EXPECT_TRUE(page.doc->DispatchDblClick());
    EXPECT_EQ(input.GetSelectedText(), "a\xC3\xA9z");
}

TEST(TTovikElTextInput, UndoRestoresOneLevel) {
    TTextPage page("<input value='ab'>");
    TTovikElTextBase& input = page.Focus();
    EXPECT_FALSE(page.Key(kTovikKeyZ, kCtrl)); // nothing edited yet
    EXPECT_TRUE(page.Type("c"));
    EXPECT_TRUE(page.Key(kTovikKeyZ, kCtrl));
    EXPECT_EQ(input.TextValue, "ab");
    EXPECT_EQ(input.CaretPos, 2);
    EXPECT_FALSE(page.Key(kTovikKeyZ, kCtrl)); // only one level
    EXPECT_EQ(input.TextValue, "ab");
    // A new edit gives a new level: the value before it.
    EXPECT_TRUE(page.Type("x"));
    EXPECT_TRUE(page.Key(kTovikKeyBack));
    EXPECT_TRUE(page.Key(kTovikKeyZ, kCtrl));
    EXPECT_EQ(input.TextValue, "abx");
    EXPECT_EQ(input.CaretPos, 3);
    // Cut goes to the clipboard and undoes like any edit.
    EXPECT_TRUE(page.Key(kTovikKeyA, kCtrl));
    EXPECT_TRUE(page.Key(kTovikKeyX, kCtrl));
    EXPECT_EQ(page.clipboard, "abx");
    EXPECT_EQ(input.TextValue, "");
    EXPECT_TRUE(page.Key(kTovikKeyZ, kCtrl));
    EXPECT_EQ(input.TextValue, "abx");
}

// Typed text, caret and undo survive the restyle that focus and blur cause and a rebuild; a value
// attribute changed after the user edited no longer replaces the value.
TEST(TTovikElTextInput, EditsSurviveRestylesAndRebuilds) {
    TTextPage page("<input value='ab'><div style='height:100px'></div>", "input:focus{outline:2px solid red}");
    TTovikElTextBase& input = *page.Control();
    page.Click(29, 5); // after "ab"
    EXPECT_EQ(page.doc->FocusedElement, &input);
    EXPECT_TRUE(page.Type("c"));
    page.Click(5, 60); // elsewhere: blur and a restyle
    EXPECT_EQ(page.doc->FocusedElement, nullptr);
    EXPECT_EQ(input.TextValue, "abc");
    page.doc->Rebuild();
    EXPECT_EQ(input.TextValue, "abc");
    EXPECT_EQ(input.CaretPos, 3);
    page.doc->SetFocus(&input);
    EXPECT_TRUE(page.Key(kTovikKeyZ, kCtrl));
    EXPECT_EQ(input.TextValue, "ab");
    input.SetAttr("value", "new");
    page.doc->Rebuild();
    EXPECT_EQ(input.TextValue, "ab");

    // Before any edit the attribute still sets the value, caret kept on a boundary within it.
    TTextPage fresh("<input value='abcdef'>");
    TTovikElTextBase& other = fresh.Focus();
    other.SetAttr("value", "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(other.TextValue, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(other.CaretPos, 4);
    EXPECT_FALSE(other.UndoAvailable);
}

TEST(TTovikElTextInput, ShortcutsNeedCtrlWithoutAlt) {
    TTextPage page("<input value='ab'>");
    TTovikElTextBase& input = page.Focus();
    EXPECT_FALSE(page.Key(kTovikKeyA, kTovikMetaKey)); // left to the view
    EXPECT_FALSE(page.Key(kTovikKeyA, kCtrl | kTovikAltKey));
    EXPECT_FALSE(page.Key(kTovikKeyA));
    EXPECT_FALSE(input.HasSelection());
    EXPECT_FALSE(page.Key(kTovikKeyUp)); // an input has no lines
    EXPECT_FALSE(page.Type("\t"));
    EXPECT_FALSE(page.Type("\x7F"));
    EXPECT_EQ(input.TextValue, "ab");
}

TEST(TTovikElTextInput, ReadOnlyAndDisabledControls) {
    TTextPage page("<textarea readonly>ab\ncd</textarea><input disabled value=x>");
    TTovikElTextBase& area = page.Focus(0);
    EXPECT_FALSE(page.Key(kTovikKeyReturn));
    EXPECT_FALSE(page.Type("z"));
    EXPECT_TRUE(page.Key(kTovikKeyBack)); // handled, changes nothing
    EXPECT_TRUE(page.Key(kTovikKeyUp));
    EXPECT_EQ(area.CaretPos, 2);
    page.clipboard = "p";
    EXPECT_FALSE(page.Key(kTovikKeyV, kCtrl));
    EXPECT_EQ(area.TextValue, "ab\ncd");

    TTovikElTextBase& disabled = *page.Control(1);
    EXPECT_FALSE(disabled.IsFocusable());
    EXPECT_FALSE(disabled.OnKeyDown(kTovikKeyBack, kNone));
    EXPECT_FALSE(disabled.OnUtf8KeyPress("q"));
    EXPECT_EQ(disabled.TextValue, "x");
}

TEST(TTovikElTextArea, UpAndDownKeepTheColumnAndLinesEnd) {
    TTextPage page("<textarea>hello world\nab\nxyz</textarea>");
    TTovikElTextBase& area = page.Focus();
    EXPECT_EQ(area.CaretPos, 18);
    EXPECT_TRUE(page.Key(kTovikKeyDown)); // on the last line: handled, nothing moves
    EXPECT_EQ(area.CaretPos, 18);
    EXPECT_TRUE(page.Key(kTovikKeyHome, kCtrl));
    EXPECT_EQ(area.CaretPos, 0);
    for (int i = 0; i < 5; ++i)
        page.Key(kTovikKeyRight);
    EXPECT_TRUE(page.Key(kTovikKeyDown, kShift)); // column 5 onto a line of 2: its end
    EXPECT_EQ(area.CaretPos, 14);
    EXPECT_EQ(area.GetSelectedText(), " world\nab");
    EXPECT_TRUE(page.Key(kTovikKeyEnd));
    EXPECT_EQ(area.CaretPos, 14);
    EXPECT_TRUE(page.Key(kTovikKeyHome));
    EXPECT_EQ(area.CaretPos, 12);
    EXPECT_TRUE(page.Key(kTovikKeyEnd, kCtrl));
    EXPECT_EQ(area.CaretPos, 18);
    EXPECT_TRUE(page.Key(kTovikKeyReturn));
    EXPECT_EQ(area.TextValue, "hello world\nab\nxyz\n");
    EXPECT_EQ(area.GetLineCount(), 4);
}

TEST(TTovikElTextArea, LinesAreFoundAcrossEveryByteOfAWord) {
    // Line feeds at every offset within and across eight-byte words, next to bytes that differ from
    // a line feed only in the high bit (0x8A in "Ċ").
    std::string value;
    for (int run = 0; run < 20; ++run)
        value += std::string(static_cast<std::size_t>(run % 11), run % 3 == 0 ? 'x' : '\x8A') + "\n";
    value += "\xC4\x8A tail";
    TTextPage page("<textarea></textarea>");
    TTovikElTextBase& area = page.Focus();
    area.TextValue = value;
    std::vector<int32_t> starts = {0};
    for (std::size_t i = 0; i < value.size(); ++i)
        if (value[i] == '\n')
            starts.push_back(static_cast<int32_t>(i + 1));
    ASSERT_EQ(area.GetLineCount(), static_cast<int32_t>(starts.size()));
    for (int32_t n = 0; n < area.GetLineCount() + 2; ++n)
        EXPECT_EQ(area.GetLineStart(n), n < area.GetLineCount() ? starts[n] : static_cast<int32_t>(value.size())) << n;
    for (int32_t caret = 0; caret <= static_cast<int32_t>(value.size()); ++caret) {
        area.CaretPos = caret;
        int32_t line = 0;
        int32_t col = 0;
        area.CaretToLineCol(line, col);
        const auto at = std::upper_bound(starts.begin(), starts.end(), caret) - 1;
        EXPECT_EQ(line, at - starts.begin()) << caret;
        EXPECT_EQ(col, caret - *at) << caret;
    }
}

TEST(TTovikElTextArea, AScrolledTextareaDrawsTheLinesThatMeetItsBox) {
    std::string lines = "l0";
    for (int i = 1; i < 20; ++i)
        lines += "\nl" + std::to_string(i);
    TTextPage page("<textarea style='height:60px;width:100px'>" + lines + "</textarea>");
    TTovikElTextBase& area = page.Focus();
    area.TextScrollY = 0;
    area.NeedsScrollAdjust = false;
    struct TCase {
        float scroll;
        std::vector<std::string> lines;
    };
    // 20 px lines in a 60 px box; a line that ends right at the box's top still counts.
    const TCase cases[] = {
        {0, {"l0", "l1", "l2", "l3"}},
        {150, {"l7", "l8", "l9", "l10"}},
        {140, {"l6", "l7", "l8", "l9", "l10"}},
        {340, {"l16", "l17", "l18", "l19"}},
    };
    for (const TCase& c : cases) {
        area.TextScrollY = c.scroll;
        std::vector<std::string> drawn;
        for (const std::string& call : page.Paint())
            if (Name(call) == "DrawText")
                drawn.push_back(call.substr(10, call.find('"', 10) - 10));
        EXPECT_EQ(drawn, c.lines) << c.scroll;
    }
}

TEST(TTovikElTextInput, DoubleClickSelectsTheWordBeforeAStop) {
    TTextPage page("<input value='word. next'>");
    TTovikElTextBase& input = page.Focus();
    page.Click(40, 10); // after "word"
    EXPECT_EQ(input.CaretPos, 4);
    EXPECT_TRUE(page.doc->DispatchDblClick());
    EXPECT_EQ(input.GetSelectedText(), "word");
    // Dragging on grows the selection by whole words.
    EXPECT_TRUE(page.doc->DispatchMouseDrag(75, 10));
    EXPECT_EQ(input.GetSelectedText(), "word. next");
}

TEST(TTovikElTextInput, SizeAttributeGivesTheNaturalWidth) {
    const std::pair<const char*, float> cases[] = {{"", 200},   {"0", 200}, {"-5", 200},     {"+5", 200},
                                                   {" 5", 200}, {"5", 50},  {"5000", 10000}, {"99999999999", 200}};
    for (const auto& [size, width] : cases) {
        SCOPED_TRACE(size);
        TTextPage page(std::string("<input size='") + size + "'>");
        const TTovikRenderNode* box = page.Control()->GetRenderItem();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Pos.Width, width);
        EXPECT_EQ(box->Pos.Height, 20);
    }
    EXPECT_EQ(SizeAttrValue("1000", 20), 1000);
    TTextPage page("<textarea rows=3 cols=4></textarea>");
    EXPECT_EQ(page.Control()->GetRenderItem()->Pos.Width, 40);
    EXPECT_EQ(page.Control()->GetRenderItem()->Pos.Height, 60);
}

// ---- Pointer, scrolling and drawing ----

TEST(TTovikElTextInput, ClicksMapToTheNearestBoundary) {
    TTextPage page("<input value='abc'><br><input type=password value='\xC3\xA9\xF0\x9F\x98\x80z'>");
    TTovikElTextBase& input = *page.Control(0);
    const std::pair<float, int32_t> cases[] = {{150, 3}, {15, 1}, {16, 2}, {14, 1}, {1, 0}};
    for (const auto& [x, caret] : cases) {
        page.Click(x, 10);
        EXPECT_EQ(input.CaretPos, caret) << x;
    }
    // Each bullet is 30 px; after the second bullet comes the second real character, 6 bytes in.
    TTovikElTextBase& password = *page.Control(1);
    const float top = password.GetRenderItem()->AbsolutePos().Y;
    page.Click(61, top + 5);
    EXPECT_EQ(password.CaretPos, 6);
}

TEST(TTovikElTextArea, ScrollThumbFollowsTheText) {
    std::string lines = "0";
    for (int i = 1; i < 10; ++i)
        lines += "\n" + std::to_string(i);
    TTextPage page("<textarea style='font-size:16px;line-height:16px;height:40px;width:100px;box-sizing:content-box'>" +
                   lines + "</textarea>");
    TTovikElTextBase& area = page.Focus();
    float barX = 0, barWidth = 0, top = 0, length = 0, overflow = 0;
    area.TextScrollY = 0;
    ASSERT_TRUE(area.ScrollbarMetrics(100, 40, barX, barWidth, top, length, overflow));
    EXPECT_EQ(overflow, 120);
    EXPECT_EQ(length, 24);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(barX, 90);
    area.TextScrollY = 120;
    area.ScrollbarMetrics(100, 40, barX, barWidth, top, length, overflow);
    EXPECT_EQ(top, 16);

    // The wheel scrolls three lines a notch in either direction, within the overflow.
    area.TextScrollY = 0;
    EXPECT_TRUE(area.OnMouseWheel(-120));
    EXPECT_EQ(area.TextScrollY, 48);
    EXPECT_TRUE(area.OnMouseWheel(120));
    EXPECT_TRUE(area.OnMouseWheel(120));
    EXPECT_EQ(area.TextScrollY, 0);

    // A press on the thumb keeps its grab offset; one below it brings the thumb's middle there.
    page.doc->OnLButtonDown(nullptr, false, 95, 10, 95, 10);
    EXPECT_TRUE(area.BarThumbDrag);
    EXPECT_EQ(area.BarThumbGrab, 10);
    EXPECT_EQ(area.TextScrollY, 0);
    EXPECT_TRUE(page.doc->DispatchMouseDrag(95, 18));
    EXPECT_EQ(area.TextScrollY, 60); // top 8 of 16
    page.doc->OnLButtonUp(nullptr, 95, 18, 95, 18);
    page.doc->OnLButtonDown(nullptr, false, 95, 36, 95, 36);
    EXPECT_EQ(area.BarThumbGrab, 12);
    EXPECT_EQ(area.TextScrollY, 120); // top 24 clamped to the end
    EXPECT_EQ(area.CursorForPoint(95, 5), "default");
    EXPECT_EQ(area.CursorForPoint(50, 5), "text");

    // Without overflow the wheel is the page's.
    TTextPage small("<textarea>a</textarea>");
    EXPECT_FALSE(small.Control()->OnMouseWheel(-120));
}

TEST(TTovikElTextInput, CaretStaysFourPixelsInside) {
    TTextPage page("<input style='width:100px' value=''>");
    TTovikElTextBase& input = page.Focus();
    page.Type("abcdefghijkl"); // 120 px of text
    page.Paint();
    EXPECT_EQ(input.TextScrollX, 24); // caret at 120 drawn at 96
    float x = 0, y = 0;
    ASSERT_TRUE(input.CaretToPixelXY(x, y));
    EXPECT_EQ(x, 96);
    page.Key(kTovikKeyHome);
    page.Paint();
    EXPECT_EQ(input.TextScrollX, 0);
    // The input method's caret is in document pixels.
    float height = 0;
    ASSERT_TRUE(page.doc->GetFocusedCaretPos(x, y, height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(height, 20);
    page.doc->SetFocus(nullptr);
    EXPECT_FALSE(page.doc->GetFocusedCaretPos(x, y, height));
}

TEST(TTovikElTextInput, RightAlignmentShiftsTextCaretAndClicks) {
    TTextPage page("<input style='width:100px;text-align:right' value='ab'>");
    TTovikElTextBase& input = page.Focus();
    page.container.CaretVisible = true;
    const std::vector<std::string> calls = page.Paint();
    const std::string text = "DrawText(\"ab\", " + std::to_string(input.Css().Font) + ", #000000FF, 80, 0, 200, 20)";
    EXPECT_NE(std::find(calls.begin(), calls.end(), text), calls.end()) << testing::PrintToString(calls);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawLine(100, 1, 100, 19, #000000FF, 4, 1)"), calls.end());
    page.Click(86, 10);
    EXPECT_EQ(input.CaretPos, 1);
}

TEST(TTovikElTextInput, PaintOrderAndFocusRing) {
    std::string lines = "ab\ncd";
    for (int i = 0; i < 5; ++i)
        lines += "\nline";
    TTextPage page("<textarea style='height:60px;width:100px'>" + lines + "</textarea>");
    TTovikElTextBase& area = page.Focus();
    page.container.CaretVisible = true;
    area.CaretPos = 4;
    area.SelAnchor = 1;
    area.SelEnd = 4;
    std::vector<std::string> names;
    const std::vector<std::string> calls = Drawn(page.Paint());
    for (const std::string& call : calls)
        names.push_back(Name(call));
    // The ring and background, the clip, the lines (with the selection over the first two), the
    // caret and the thumb.
    const std::vector<std::string> expected = {"FillRoundedRect", "FillRoundedRect", "SaveState",   "SetClipRect",
                                               "DrawText",        "FillRect",        "DrawText",    "DrawText",
                                               "FillRect",        "DrawText",        "DrawText",    "DrawText",
                                               "DrawLine",        "FillRoundedRect", "RestoreState"};
    EXPECT_EQ(names, expected) << testing::PrintToString(calls);
    EXPECT_EQ(calls[0], "FillRoundedRect(0, 0, 100, 60, [0 0 0 0 0 0 0 0], #0070C9FF)");
    EXPECT_EQ(calls[1], "FillRoundedRect(2, 2, 96, 56, [0 0 0 0 0 0 0 0], #FFFFFFFF)");
    // The selection runs past the first line's end by half a "0" and to the middle of the second.
    EXPECT_EQ(calls[5], "FillRect(10, 0, 15, 20, #3366CCFF)");
    EXPECT_EQ(calls[8], "FillRect(0, 20, 10, 20, #3366CCFF)");
    // The thumb: a 6 px pill 2 px inside the right edge, 60 x 60 / 140 long.
    EXPECT_EQ(calls[13], "FillRoundedRect(92, 0, 6, 25.714285, [3 3 3 3 3 3 3 3], #A0A0A0FF)");

    // Unfocused: the grey rim; a custom border: no own box and no ring at all.
    page.doc->SetFocus(nullptr);
    EXPECT_EQ(Drawn(page.Paint())[0], "FillRoundedRect(0, 0, 100, 60, [0 0 0 0 0 0 0 0], #999999FF)");
    TTextPage styled("<input style='border:1px solid green'>");
    styled.Focus();
    for (const std::string& call : styled.Paint())
        EXPECT_NE(Name(call), "FillRoundedRect") << call;
}

TEST(TTovikElTextInput, CaretHiddenOffPhaseAndWhenDisabled) {
    TTextPage page("<input value=a><input disabled value=b>");
    page.Focus(0);
    const auto hasCaret = [&] {
        for (const std::string& call : page.Paint())
            if (Name(call) == "DrawLine")
                return true;
        return false;
    };
    page.container.CaretVisible = false;
    EXPECT_FALSE(hasCaret());
    page.container.CaretVisible = true;
    EXPECT_TRUE(hasCaret());
    page.doc->SetFocus(page.Control(1)); // forced on, as a script might
    EXPECT_FALSE(hasCaret());
}

// font-size 0 makes the line advance 0: every point maps to the first line instead of a line number
// made from a division by zero.
TEST(TTovikElTextArea, ZeroLineAdvanceMapsPointsToTheFirstLine) {
    TTextPage page("<div style='font-size:0'><textarea style='font-size:inherit'>ab\ncd</textarea></div>");
    TTovikElTextBase& area = page.Focus();
    EXPECT_EQ(area.LineAdvance(), 0);
    const float points[][2] = {{0, 0}, {5, 50}, {0, -50}, {1e30f, 1e30f}};
    for (const auto& point : points)
        EXPECT_LE(area.ClickToCaret(point[0], point[1]), 2);
    float barX = 0, barWidth = 0, top = 0, length = 0, overflow = 0;
    EXPECT_FALSE(area.ScrollbarMetrics(100, 0, barX, barWidth, top, length, overflow));
    page.Paint();
    EXPECT_EQ(area.TextScrollY, 0);
}

} // namespace
