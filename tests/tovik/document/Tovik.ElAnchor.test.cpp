/*
 * Runs one anchor through styling and a click, with and without an href, and expects the link
 * pseudo-class, the a:link color and the host's anchor click only with it.
 */
#include "Tovik.ElAnchor.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TTovikElAnchor, AnHrefMakesALinkThatTellsTheHostOfClicks) {
    const auto sheet = MakeSheet("a:link { color: blue }");
    for (const bool withHref : {true, false}) {
        SCOPED_TRACE(withHref ? "href" : "no href");
        // A new container for each pass keeps the clicks recorded with the href out of the pass
        // without it.
        TFakeContainer container;
        TElementTree tree(&container);
        TTovikHtmlTag* root = tree.Root("body");
        auto* anchor = tree.Add(root, std::make_unique<TTovikElAnchor>(&tree.Doc), "a");
        if (withHref)
            anchor->SetAttr("href", "#top");
        root->ApplyStylesheet(*sheet);
        EXPECT_EQ(ListContainsInt(anchor->PseudoClasses(), tsid_link), withHref);
        // The color can only come from the a:link rule, so pkInvalid here means the rule did not
        // match.
        EXPECT_EQ(anchor->OwnStyle.GetProperty(tsid_color).Kind != pkInvalid, withHref);

        // The click goes to the host's element click and on to the ancestors either way.
        anchor->OnClick();
        EXPECT_EQ(container.AnchorClicks, withHref ? std::vector<std::string>{"#top"} : std::vector<std::string>{});
        EXPECT_EQ(container.ElementClicks, (std::vector<const TTovikElement*>{anchor}));
    }
}

} // namespace
