#include "Tovik.LineBox.h"

#include "ElementTree.h"
#include "Tovik.RenderInline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A line break element (the br of the document), with a clear value.
class TBreak : public TTovikHtmlTag {
public:
    explicit TBreak(TTovikDocument* document) : TTovikHtmlTag(document) {}
    bool IsBreak() const override { return true; }
};

// An inline box's start or end item that counts how often the line asks its kind.
template <class TItem>
class TCountedItem : public TItem {
public:
    TCountedItem(TTovikRenderItem* box, int64_t& asks) : TItem(box), m_asks(asks) {}
    TTovikLineBoxItemType GetItemType() const override {
        ++m_asks;
        return TItem::GetItemType();
    }

private:
    int64_t& m_asks;
};

// Fixed font metrics: 20 px high, ascent 16, descent 4, x-height 8.
TTovikFontMetrics Metrics() {
    TTovikFontMetrics fm{};
    fm.FontSize = 16;
    fm.Height = 20;
    fm.Ascent = 16;
    fm.Descent = 4;
    fm.XHeight = 8;
    fm.ChWidth = 8;
    fm.CalcShifts();
    return fm;
}

// line-height: normal.
TTovikCssLength Normal() {
    return TTovikCssLength::PredefValue(0);
}

// Hand-made elements and their boxes; the test owns the boxes, the lines hold items over them.
class TLineFixture : public testing::Test {
protected:
    TLineFixture() {
        m_p = m_tree.Root("p");
        m_p->CssW().Display = tdBlock;
        m_p->CssW().FontMetrics = Metrics();
        m_p->CssW().LineHeight = Normal();
    }

    // A text run of the given width (10 px per byte unless given).
    TTovikRenderText* Text(std::string_view text, float width = -1) {
        TTovikElText* el = m_tree.Text(m_p, text);
        return Run(el, width < 0 ? float(text.size()) * 10 : width);
    }
    TTovikRenderText* Space(std::string_view text = " ", uint8_t whiteSpace = wsNormal) {
        TTovikElSpace* el = m_tree.Space(m_p, text);
        el->CssW().WhiteSpace = whiteSpace;
        return Run(el, 10);
    }
    TTovikRenderItem* Break(TTovikElementClear clear = ecNone) {
        TBreak* el = m_tree.Add(m_p, std::make_unique<TBreak>(&m_tree.Doc), "br");
        el->CssW().Clear = clear;
        el->CssW().FontMetrics = Metrics();
        el->CssW().LineHeight = Normal();
        el->CssW().LineHeightPx = 30;
        return Keep(std::make_unique<TTovikRenderItem>(el));
    }
    // An inline box with the tag and equal borders on every side.
    TTovikRenderInline* Inline(std::string_view tag, float border = 0) {
        TTovikHtmlTag* el = m_tree.Tag(m_p, tag);
        el->CssW().Display = tdInline;
        el->CssW().FontMetrics = Metrics();
        el->CssW().LineHeight = Normal();
        auto box = std::make_unique<TTovikRenderInline>(el);
        box->Borders = {border, border, border, border};
        return static_cast<TTovikRenderInline*>(Keep(std::move(box)));
    }
    // An inline-block box of the content size and vertical-align.
    TTovikRenderItem* Atomic(float width, float height, uint8_t verticalAlign = 0) {
        TTovikHtmlTag* el = m_tree.Tag(m_p, "span");
        el->CssW().Display = tdInlineBlock;
        el->CssW().VerticalAlign = verticalAlign;
        el->CssW().FontMetrics = Metrics();
        el->CssW().LineHeight = Normal();
        TTovikRenderItem* box = Keep(std::make_unique<TTovikRenderItem>(el));
        box->Pos.Width = width;
        box->Pos.Height = height;
        return box;
    }

    std::unique_ptr<TTovikLineBox> Line(float left, float right, uint8_t textAlign = 0, bool quirk = false,
                                        float top = 100) {
        return std::make_unique<TTovikLineBox>(Normal(), 24, Metrics(), textAlign, quirk, !quirk, top, left, right);
    }
    static std::unique_ptr<TTovikLineBoxItem> Plain(TTovikRenderItem* box) {
        return std::make_unique<TTovikLineBoxItem>(box);
    }
    static std::unique_ptr<TTovikLineBoxItem> Start(TTovikRenderItem* box) {
        return std::make_unique<TTovikLbiStart>(box);
    }
    static std::unique_ptr<TTovikLineBoxItem> End(TTovikRenderItem* box) { return std::make_unique<TTovikLbiEnd>(box); }

    TTovikContainingBlockContext Cb() const {
        TTovikContainingBlockContext cb;
        cb.Init();
        return cb;
    }

    static std::vector<TTovikPosition> Fragments(const TTovikRenderItem* box) {
        std::vector<TTovikPosition> boxes;
        box->GetInlineBoxes(boxes);
        return boxes;
    }

    TElementTree m_tree;
    TTovikHtmlTag* m_p;

private:
    TTovikRenderItem* Keep(std::unique_ptr<TTovikRenderItem> box) {
        m_boxes.push_back(std::move(box));
        return m_boxes.back().get();
    }
    TTovikRenderText* Run(TTovikElText* el, float width) {
        el->CssW().FontMetrics = Metrics();
        el->CssW().LineHeight = Normal();
        auto run = std::make_unique<TTovikRenderText>(el);
        run->Pos.Width = width;
        run->Pos.Height = 20;
        auto* raw = run.get();
        Keep(std::move(run));
        return raw;
    }

    std::vector<std::unique_ptr<TTovikRenderItem>> m_boxes;
};

TEST_F(TLineFixture, WhatALineCanHold) {
    struct TCase {
        const char* name;
        uint8_t whiteSpace;
        float room;
        bool expected;
    };
    // The line holds "abc" (30 px) from 0 to 30 + room.
    const TCase cases[] = {
        {"fits exactly", wsNormal, 20, true},
        {"half a pixel over", wsNormal, 19.5f, true},
        {"more than half over", wsNormal, 19.4f, false},
        {"nowrap ignores the room", wsNowrap, 0, true},
        {"pre ignores the room", wsPre, 0, true},
        {"pre-line wraps", wsPreLine, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Line(0, 30 + c.room);
        line->AddItem(Plain(Text("abc")));
        EXPECT_EQ(line->CanHold(*Plain(Text("de")), c.whiteSpace), c.expected);
    }

    // A pre-wrap space fits past the right limit, a pre-wrap word does not.
    auto full = Line(0, 30);
    full->AddItem(Plain(Text("abc")));
    EXPECT_TRUE(full->CanHold(*Plain(Space(" ", wsPreWrap)), wsPreWrap));
    EXPECT_FALSE(full->CanHold(*Plain(Text("d")), wsPreWrap));
    // Inline-box items always fit.
    EXPECT_TRUE(full->CanHold(*Start(Inline("b")), wsNormal));

    // After a plain break nothing fits; a break with clear never fits an occupied line.
    auto broken = Line(0, 500);
    broken->AddItem(Plain(Text("a")));
    EXPECT_TRUE(broken->CanHold(*Plain(Break()), wsNormal));
    EXPECT_FALSE(broken->CanHold(*Plain(Break(ecLeft)), wsNormal));
    broken->AddItem(Plain(Break()));
    EXPECT_TRUE(broken->EndsWithBreak());
    EXPECT_FALSE(broken->CanHold(*Plain(Text("b")), wsNormal));
    EXPECT_FALSE(broken->CanHold(*Plain(Break()), wsNormal));
}

TEST_F(TLineFixture, CollapsibleSpacesAreDroppedAtTheStartAndAfterASpace) {
    auto line = Line(10, 500);
    TTovikRenderText* lead = Space();
    TTovikRenderText* a = Text("ab");
    TTovikRenderText* s1 = Space();
    TTovikRenderText* s2 = Space();
    TTovikRenderText* pre = Space(" ", wsPre); // a preserved space is kept
    for (TTovikRenderItem* box :
         {static_cast<TTovikRenderItem*>(lead), static_cast<TTovikRenderItem*>(a), static_cast<TTovikRenderItem*>(s1),
          static_cast<TTovikRenderItem*>(s2), static_cast<TTovikRenderItem*>(pre)})
        line->AddItem(Plain(box));
    EXPECT_TRUE(lead->Skip);
    EXPECT_FALSE(a->Skip);
    EXPECT_FALSE(s1->Skip);
    EXPECT_TRUE(s2->Skip);
    EXPECT_FALSE(pre->Skip);
    EXPECT_EQ(line->Items().size(), 3u);
    EXPECT_EQ(line->Width(), 40);
    EXPECT_EQ(a->Pos.X, 10);
    EXPECT_EQ(pre->Pos.X, 40);
    EXPECT_EQ(pre->Pos.Y, 100);
}

TEST_F(TLineFixture, ALineOfManyEmptyInlineBoxesAsksEachItemABoundedNumberOfTimes) {
    // Each item placed asks for the line's last plain item and whether the line holds content:
    // both scanned the line, so that a line of n empty inline boxes took n squared asks. The loop
    // stops once the budget is spent rather than run away.
    constexpr int64_t kCount = 3000;
    const int64_t budget = 30 * kCount;
    int64_t asks = 0;
    auto line = Line(0, 500);
    const auto addEmptyBox = [&] {
        TTovikRenderInline* box = Inline("b");
        line->AddItem(std::make_unique<TCountedItem<TTovikLbiStart>>(box, asks));
        line->AddItem(std::make_unique<TCountedItem<TTovikLbiEnd>>(box, asks));
        EXPECT_TRUE(line->CanHold(*Plain(Text("x")), wsNormal));
    };
    std::vector<TTovikRenderText*> spaces;
    for (int64_t i = 0; i < kCount && asks <= budget; ++i) {
        addEmptyBox();
        spaces.push_back(Space());
        line->AddItem(Plain(spaces.back()));
    }
    EXPECT_LE(asks, budget);
    // A space on a line without content is dropped.
    EXPECT_TRUE(spaces.back()->Skip);
    EXPECT_EQ(line->GetLastTextPart(), nullptr);
    EXPECT_TRUE(line->HoldsNoContent());

    // After a word, the first space stays and the spaces after it go.
    TTovikRenderText* word = Text("ab");
    line->AddItem(Plain(word));
    TTovikRenderText* kept = Space();
    line->AddItem(Plain(kept));
    addEmptyBox();
    TTovikRenderText* dropped = Space();
    line->AddItem(Plain(dropped));
    EXPECT_FALSE(kept->Skip);
    EXPECT_TRUE(dropped->Skip);
    EXPECT_EQ(line->GetLastTextPart(), kept);
    EXPECT_TRUE(line->HaveLastSpace());
    EXPECT_FALSE(line->HoldsNoContent());
    EXPECT_LE(asks, budget);

    // The last line drops its trailing space: the word is the last plain item again.
    line->Finish(true, Cb());
    EXPECT_TRUE(kept->Skip);
    EXPECT_EQ(line->GetLastTextPart(), word);
    EXPECT_FALSE(line->HaveLastSpace());
}

TEST_F(TLineFixture, AKeptRunMovesWithTheIncomingItemUnlessAWbrSeparatesIt) {
    // "x ", then two Hangul runs in adjacent inline boxes, the second one incoming.
    auto line = Line(0, 500);
    TTovikRenderInline* b1 = Inline("b");
    TTovikRenderInline* b2 = Inline("b");
    line->AddItem(Plain(Text("x")));
    line->AddItem(Plain(Space()));
    line->AddItem(Start(b1));
    line->AddItem(Plain(Text("\xEA\xB0\x80\xEB\x82\x98", 20))); // two syllables
    line->AddItem(End(b1));
    line->AddItem(Start(b2));
    const float before = line->Width();
    auto incoming = Plain(Text("\xEB\x8B\xA4", 10));
    TTovikLineItems kept;
    ASSERT_TRUE(line->TakeKeptRun(*incoming, kept));
    ASSERT_EQ(kept.size(), 3u); // the run, its box's end and the next box's start
    EXPECT_EQ(kept[0]->GetItemType(), lbiPlain);
    EXPECT_EQ(kept[1]->GetItemType(), lbiEnd);
    EXPECT_EQ(kept[2]->GetItemType(), lbiStart);
    EXPECT_EQ(line->Items().size(), 3u);
    EXPECT_EQ(line->Width(), before - 20);

    // A wbr between them lets the incoming run go alone.
    auto split = Line(0, 500);
    TTovikRenderInline* wbr = Inline("wbr");
    split->AddItem(Plain(Text("x")));
    split->AddItem(Plain(Space()));
    split->AddItem(Plain(Text("\xEA\xB0\x80", 10)));
    split->AddItem(Start(wbr));
    split->AddItem(End(wbr));
    EXPECT_FALSE(split->TakeKeptRun(*Plain(Text("\xEB\x8B\xA4", 10)), kept));
    EXPECT_TRUE(kept.empty());
    // Latin runs never keep together.
    auto latin = Line(0, 500);
    latin->AddItem(Plain(Text("x")));
    latin->AddItem(Plain(Text("ab")));
    EXPECT_FALSE(latin->TakeKeptRun(*Plain(Text("cd")), kept));
}

TEST_F(TLineFixture, AKeptRunReachingTheLineStartStaysAndLaterScansStopThere) {
    auto line = Line(0, 500);
    line->AddItem(Plain(Text("\xEA\xB0\x80", 10)));
    TTovikLineItems kept;
    EXPECT_TRUE(line->TakeKeptRun(*Plain(Text("\xEB\x8B\xA4", 10)), kept));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(line->Items().size(), 1u);
    line->AddItem(Plain(Text("\xEB\x8B\xA4", 10)));
    // Only the run added since is scanned now: it reaches the scan's start and stays too.
    EXPECT_TRUE(line->TakeKeptRun(*Plain(Text("\xEB\x9D\xBC", 10)), kept));
    EXPECT_TRUE(kept.empty());
}

TEST_F(TLineFixture, NewWidthRefitsTheLine) {
    auto line = Line(0, 100);
    TTovikRenderText* a = Text("aaa");
    TTovikRenderText* b = Text("bbb");
    TTovikRenderText* c = Text("ccc");
    for (TTovikRenderText* run : {a, b, c})
        line->AddItem(Plain(run));
    EXPECT_TRUE(line->NewWidth(0, 40).empty());
    EXPECT_EQ(line->LineRight(), 100);
    EXPECT_EQ(line->Width(), 90);

    TTovikLineItems moved = line->NewWidth(60, 100);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->GetEl(), c);
    EXPECT_EQ(line->Items().size(), 2u);
    EXPECT_EQ(line->Left(), 60);
    EXPECT_EQ(a->Pos.X, 0); // the first item keeps its place and is not counted
    EXPECT_EQ(b->Pos.X, 90);
    EXPECT_EQ(line->Width(), 30);
}

TEST_F(TLineFixture, ALineOfOnlyABreakIsEmptyAndBreakOnly) {
    auto line = Line(0, 100);
    EXPECT_TRUE(line->IsEmpty());
    EXPECT_FALSE(line->IsBreakOnly());
    line->AddItem(Plain(Break()));
    EXPECT_TRUE(line->IsEmpty());
    EXPECT_TRUE(line->IsBreakOnly());
    line->AddItem(Plain(Text("a")));
    EXPECT_FALSE(line->IsEmpty());
    EXPECT_FALSE(line->IsBreakOnly());
}

TEST_F(TLineFixture, FinishRemovesTrailingSpacesAndBreaks) {
    // A wrapped line loses its trailing space and break.
    auto wrapped = Line(0, 500);
    TTovikRenderText* space = Space();
    TTovikRenderItem* br = Break();
    wrapped->AddItem(Plain(Text("ab")));
    wrapped->AddItem(Plain(space));
    TTovikLineItems kept;
    wrapped->AddItem(Plain(br));
    EXPECT_TRUE(wrapped->Finish(false, Cb()).empty());
    EXPECT_EQ(wrapped->Items().size(), 1u);
    EXPECT_EQ(wrapped->Width(), 20);
    EXPECT_TRUE(br->Skip);

    // The last line keeps its break but loses the space before an inline box's end, which moves left.
    auto last = Line(0, 500);
    TTovikRenderInline* b = Inline("b", 2);
    TTovikRenderText* trailing = Space();
    last->AddItem(Start(b));
    last->AddItem(Plain(Text("ab")));
    last->AddItem(Plain(trailing));
    last->AddItem(End(b));
    const float endX = last->Items().back()->Pos().X;
    last->Finish(true, Cb());
    EXPECT_TRUE(trailing->Skip);
    EXPECT_EQ(last->Items().size(), 3u);
    EXPECT_EQ(last->Items().back()->Pos().X, endX - 10);
    EXPECT_EQ(last->Width(), 2 + 20 + 2);
}

// The fault this guards against: starts moved to the next line in reverse order gave each box the
// other's fragment.
TEST_F(TLineFixture, BoxesOpenedAtAWrapStartTheNextLineInDocumentOrder) {
    for (const int depth : {2, 3}) {
        SCOPED_TRACE(depth);
        std::vector<TTovikRenderInline*> boxes;
        for (int i = 0; i < depth; ++i)
            boxes.push_back(Inline(i == 0 ? "b" : i == 1 ? "i" : "u", float(depth - i)));
        auto first = Line(0, 100);
        first->AddItem(Plain(Text("a")));
        first->AddItem(Plain(Space()));
        for (TTovikRenderInline* box : boxes)
            first->AddItem(Start(box));
        TTovikLineItems leftover = first->Finish(false, Cb());
        ASSERT_EQ(leftover.size(), std::size_t(depth));
        for (int i = 0; i < depth; ++i) {
            EXPECT_EQ(leftover[std::size_t(i)]->GetItemType(), lbiStart);
            EXPECT_EQ(leftover[std::size_t(i)]->GetEl(), boxes[std::size_t(i)]);
        }
        EXPECT_EQ(first->Width(), 10);

        auto second = Line(0, 100);
        for (auto& item : leftover)
            second->AddItem(std::move(item));
        second->AddItem(Plain(Text("longword")));
        for (int i = depth; i-- > 0;)
            second->AddItem(End(boxes[std::size_t(i)]));
        EXPECT_TRUE(second->Finish(true, Cb()).empty());

        // Each outer fragment encloses the inner ones, by the inner box's border on each side.
        for (int i = 0; i + 1 < depth; ++i) {
            const auto outer = Fragments(boxes[std::size_t(i)]);
            const auto inner = Fragments(boxes[std::size_t(i) + 1]);
            ASSERT_EQ(outer.size(), 1u);
            ASSERT_EQ(inner.size(), 1u);
            const float d = float(depth - i);
            EXPECT_EQ(inner[0].X - outer[0].X, d);
            EXPECT_EQ(outer[0].Right() - inner[0].Right(), d);
            // Vertically by the difference of the borders, the items being as high as the font.
            EXPECT_EQ(inner[0].Y - outer[0].Y, 1);
            EXPECT_EQ(outer[0].Bottom() - inner[0].Bottom(), 1);
        }
    }
}

TEST_F(TLineFixture, ASpanAcrossThreeLinesRecordsThreeFragments) {
    TTovikRenderInline* span = Inline("span", 1);
    auto l1 = Line(0, 100);
    l1->AddItem(Plain(Text("x")));
    l1->AddItem(Start(span));
    l1->AddItem(Plain(Text("aaa")));
    TTovikLineItems next = l1->Finish(false, Cb());
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]->GetItemType(), lbiContinue);

    auto l2 = Line(0, 100, 0, false, 130);
    for (auto& item : next)
        l2->AddItem(std::move(item));
    l2->AddItem(Plain(Text("bbbb")));
    next = l2->Finish(false, Cb());
    ASSERT_EQ(next.size(), 1u);

    auto l3 = Line(0, 100, 0, false, 160);
    for (auto& item : next)
        l3->AddItem(std::move(item));
    l3->AddItem(Plain(Text("cc")));
    l3->AddItem(End(span));
    EXPECT_TRUE(l3->Finish(true, Cb()).empty());

    const auto frags = Fragments(span);
    ASSERT_EQ(frags.size(), 3u);
    // From the start's left edge (border included) to the line's last item; then the whole middle
    // line; then up to the end's right border.
    EXPECT_EQ(frags[0].X, 10);
    EXPECT_EQ(frags[0].Width, 31);
    EXPECT_EQ(frags[1].X, 0);
    EXPECT_EQ(frags[1].Width, 40);
    EXPECT_EQ(frags[2].X, 0);
    EXPECT_EQ(frags[2].Width, 21);
    EXPECT_EQ(frags[1].Y - frags[0].Y, 30);
    EXPECT_EQ(frags[2].Y - frags[1].Y, 30);
}

TEST_F(TLineFixture, Justification) {
    // Items of 10 px on a 100 px line.
    struct TCase {
        const char* name;
        int items;
        float right;
        bool last;
        std::vector<float> xs;
    } cases[] = {
        // 40 used, gap 10 over 3 spaces: 3.33, 6.67, 10 + 0.99, truncated; the last flush right.
        {"spread", 4, 50, false, {0, 13, 26, 40}},
        // A gap above a quarter of the used width is not spread.
        {"gap too large", 4, 100, false, {0, 10, 20, 30}},
        {"last line", 4, 50, true, {0, 10, 20, 30}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Line(0, c.right, 3);
        for (int i = 0; i < c.items; ++i)
            line->AddItem(Plain(Text("a")));
        line->Finish(c.last, Cb());
        std::vector<float> xs;
        for (const auto& item : line->Items())
            xs.push_back(item->Pos().X);
        EXPECT_EQ(xs, c.xs);
    }
    // A line holding a plain break is not justified.
    auto withBreak = Line(0, 50, 3);
    for (int i = 0; i < 3; ++i)
        withBreak->AddItem(Plain(Text("a")));
    withBreak->AddItem(Plain(Break()));
    withBreak->Finish(false, Cb());
    EXPECT_EQ(withBreak->Items().back()->Pos().X, 20);
}

TEST_F(TLineFixture, EmptyLineHeights) {
    struct TCase {
        const char* name;
        bool quirk, withBreak;
        float height, baseline;
    } cases[] = {
        {"line height", false, false, 24, 4},
        {"quirks cell", true, false, 0, 0},
        {"quirks cell with a break", true, true, 30, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Line(0, 100, 0, c.quirk);
        if (c.withBreak)
            line->AddItem(Plain(Break()));
        line->Finish(true, Cb());
        EXPECT_EQ(line->Height(), c.height);
        EXPECT_EQ(line->Baseline(), c.baseline);
    }
}

TEST_F(TLineFixture, AtomicBoxesByVerticalAlign) {
    // A 40 px box beside 20 px text with ascent 16: baseline-aligned boxes sit on the baseline,
    // middle ones on the x-height's middle, top ones at the line's top, bottom ones at its bottom.
    struct TCase {
        const char* name;
        uint8_t verticalAlign;
        float y, height;
    } cases[] = {
        {"baseline", 0, 100, 44}, // box bottom on the baseline at 140; line 100..144
        {"middle", 5, 100, 40},   // 16 - 4 - 20 = -8 above the text top
        {"top", 3, 100, 40},      // from the line's top
        {"bottom", 6, 100, 40},   // ends at the line's bottom
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Line(0, 500);
        TTovikRenderText* text = Text("ab");
        TTovikRenderItem* box = Atomic(30, 40, c.verticalAlign);
        line->AddItem(Plain(text));
        line->AddItem(Plain(box));
        line->Finish(true, Cb());
        EXPECT_EQ(line->Height(), c.height);
        EXPECT_EQ(box->Pos.Y, c.y);
        EXPECT_LE(line->Top(), text->Pos.Y);
        EXPECT_LE(text->Pos.Y + 20, line->Bottom());
        EXPECT_LE(box->Pos.Y + 40, line->Bottom());
    }
}

} // namespace
