/*
 * Exercises a details element and its summaries on a tree built by hand, with a fake container as
 * host. Clicks on the summaries flip the open state, and that state decides which children
 * HidesChild reports and, once styles are computed, which get display none. The steps share one
 * tree, so each starts from the state the step before it left.
 */
#include "Tovik.ElDetails.h"

#include "ElementTree.h"
#include "FakeContainer.h"

#include <gtest/gtest.h>

namespace {

TEST(TTovikElDetails, AClosedDetailsShowsOnlyItsSummaries) {
    TFakeContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* root = tree.Root("body");
    auto* details = tree.Add(root, std::make_unique<TTovikElDetails>(&tree.Doc), "details");
    TTovikElText* text = tree.Text(details, "before");
    auto* first = tree.Add(details, std::make_unique<TTovikElSummary>(&tree.Doc), "summary");
    auto* second = tree.Add(details, std::make_unique<TTovikElSummary>(&tree.Doc), "summary");
    TTovikHtmlTag* body = tree.Tag(details, "p");
    // Attributes are read from the root only after the tree is complete; without an open attribute
    // the details starts closed.
    root->ParseAttributes();
    EXPECT_FALSE(details->Open());
    EXPECT_TRUE(details->HidesChild(text));
    EXPECT_FALSE(details->HidesChild(first));
    EXPECT_FALSE(details->HidesChild(second));
    EXPECT_TRUE(details->HidesChild(body));
    details->ComputeStyles(true);
    EXPECT_EQ(text->Css().Display, tdNone);
    EXPECT_EQ(body->Css().Display, tdNone);
    EXPECT_NE(first->Css().Display, tdNone);

    // A summary's click toggles and stops: the host never sees it.
    first->OnClick();
    EXPECT_TRUE(details->Open());
    EXPECT_NE(details->FindAttr("open"), nullptr);
    EXPECT_FALSE(details->HidesChild(body));
    // The second summary toggles the same state as the first, so this click closes what the first
    // opened.
    second->OnClick();
    EXPECT_FALSE(details->Open());
    EXPECT_EQ(details->FindAttr("open"), nullptr);
    EXPECT_TRUE(container.ElementClicks.empty());

    // The open attribute decides again whenever attributes are read.
    details->SetAttr("open", "");
    root->ParseAttributes();
    EXPECT_TRUE(details->Open());

    // A summary outside details passes the click on.
    auto* loose = tree.Add(root, std::make_unique<TTovikElSummary>(&tree.Doc), "summary");
    loose->OnClick();
    EXPECT_EQ(container.ElementClicks, (std::vector<const TTovikElement*>{loose}));
}

} // namespace
