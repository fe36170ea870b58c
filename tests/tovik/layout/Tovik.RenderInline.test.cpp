#include "Tovik.RenderInline.h"

#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The first text run of the page's render tree.
TTovikRenderText* FirstRun(TTovikRenderItem* box) {
    if (auto* run = dynamic_cast<TTovikRenderText*>(box))
        return run;
    for (std::size_t i = 0; i < box->ChildCount(); ++i)
        if (TTovikRenderText* run = FirstRun(box->ChildItem(i)))
            return run;
    return nullptr;
}

TEST(TTovikRenderText, CutTwiceAndDiscardedNewestFirst) {
    TFakeContainer container; // 8 px per byte
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml("<p>abcdefgh</p>", container);
    TTovikRenderText* run = FirstRun(static_cast<TTovikRenderItem*>(doc->RootRender.get()));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->IsWhole());
    EXPECT_EQ(run->Text(), "abcdefgh");
    const std::size_t children = run->Parent->ChildCount();

    EXPECT_EQ(run->TakeHead(64), nullptr); // the whole run fits
    EXPECT_EQ(run->Pos.Width, 64);
    TTovikRenderText* tail = run->TakeHead(20);
    ASSERT_NE(tail, nullptr);
    TTovikRenderText* tail2 = tail->TakeHead(8);
    ASSERT_NE(tail2, nullptr);
    EXPECT_EQ(run->Text(), "ab");
    EXPECT_EQ(tail->Text(), "c");
    EXPECT_EQ(tail2->Text(), "defgh");
    EXPECT_EQ(tail2->TextStart(), 3);
    EXPECT_EQ(tail2->End, TTovikRenderText::kToTheEnd);
    EXPECT_EQ(run->Pos.Width, 16);
    EXPECT_EQ(tail2->Pos.Width, 40);
    EXPECT_EQ(run->NextPart, tail);
    EXPECT_EQ(tail2->PreviousPart, tail);
    EXPECT_EQ(run->Parent->ChildCount(), children + 2);

    // PartAt: the part whose middle is nearest, the earlier one on a tie.
    run->Pos.Y = 0;
    tail->Pos.Y = 16;
    tail2->Pos.Y = 32;
    EXPECT_EQ(run->PartAt(16), run);
    EXPECT_EQ(run->PartAt(17), tail);
    EXPECT_EQ(run->PartAt(100), tail2);

    tail2->Discard();
    tail->Discard();
    EXPECT_TRUE(run->IsWhole());
    EXPECT_EQ(run->NextPart, nullptr);
    EXPECT_EQ(run->Text(), "abcdefgh");
    EXPECT_EQ(run->Parent->ChildCount(), children);
}

} // namespace
