#include "Tovik.ElSvg.h"

#include "FakeContainer.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TTovikElSvg* FirstSvg(const TTovikDocument& doc) {
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (auto* svg = dynamic_cast<TTovikElSvg*>(element.get()))
            return svg;
    return nullptr;
}

TEST(TTovikElSvg, TheSubtreeIsWrittenBackAsSvgText) {
    struct TCase {
        const char* html;
        const char* text;
    };
    const TCase cases[] = {
        // Attributes in source order; an element without children closes itself.
        {"<svg width=10 height=20><rect></rect></svg>",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"><rect/></svg>)"},
        // Mixed-case attribute names as the parser adjusts them; element names in lower case.
        {"<svg viewbox='0 0 4 4'><linearGradient GRADIENTUNITS=userSpaceOnUse id=g></linearGradient></svg>",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4">)"
         R"(<lineargradient gradientUnits="userSpaceOnUse" id="g"/></svg>)"},
        // A root without attributes gets no namespace; one that declares it keeps its text.
        {"<svg><g></g></svg>", "<svg><g/></svg>"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width=1></svg>",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="1"/>)"},
        // Values and text escaped, the apostrophe not.
        {R"(<svg><text a='x"&amp;<>&apos;y'>1 &lt; 2 &amp; 'q'</text></svg>)",
         R"(<svg><text a="x&quot;&amp;&lt;&gt;'y">1 &lt; 2 &amp; 'q'</text></svg>)"},
        {"<svg><text><![CDATA[a<b & c]]></text></svg>", "<svg><text>a&lt;b &amp; c</text></svg>"},
        // Comments are left out; nested svg elements are written like any other, and the namespace
        // goes to the first "<svg " of the text.
        {"<svg><!--c--><svg width=1></svg></svg>", R"(<svg><svg xmlns="http://www.w3.org/2000/svg" width="1"/></svg>)"},
        // var() references are resolved with the element's custom properties.
        {"<svg style='--c:#123'><rect fill='var(--c)'></rect></svg>",
         R"(<svg xmlns="http://www.w3.org/2000/svg" style="--c:#123"><rect fill="#123"/></svg>)"},
        // Author CSS reaches the six presentation properties that no attribute sets.
        {"<style>path{fill:red;stroke:var(--s);opacity:.5} .k{fill:blue}</style>"
         "<svg style='--s:navy'><path d=M0></path><path class=k fill=green></path></svg>",
         R"(<svg xmlns="http://www.w3.org/2000/svg" style="--s:navy"><path d="M0" fill="red" stroke="navy"/>)"
         R"(<path class="k" fill="green" stroke="navy"/></svg>)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.html);
        TFakeContainer host;
        const auto doc = TTovikDocument::CreateFromString(c.html, &host, "", "");
        const TTovikElSvg* svg = FirstSvg(*doc);
        ASSERT_NE(svg, nullptr);
        EXPECT_EQ(svg->SvgText(), c.text);
    }
}

TEST(TTovikElSvg, XmlEscapeTakesTheFourSpecialCharacters) {
    EXPECT_EQ(XmlEscape(R"(a"b&c<d>e'f)"), "a&quot;b&amp;c&lt;d&gt;e'f");
    EXPECT_EQ(XmlEscape(""), "");
    // Long texts are searched for each character in turn: repeats, neighbours and both ends.
    const std::string path(100, '0');
    EXPECT_EQ(XmlEscape("<" + path + "&&\"" + path + "><"), "&lt;" + path + "&amp;&amp;&quot;" + path + "&gt;&lt;");
    EXPECT_EQ(XmlEscape(path + "'"), path + "'");
}

TEST(TTovikElSvg, UnderAnotherHostThePictureIsNeverParsed) {
    TFakeContainer host;
    const auto doc = TTovikDocument::CreateFromString("<svg width=10 height=20><rect/></svg>", &host, "", "");
    TTovikElSvg* svg = FirstSvg(*doc);
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->Css().Display, tdInlineBlock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TTovikSize size{-1, -1};
        svg->GetContentSize(size, 800);
        EXPECT_EQ(size.Width, 0);
        EXPECT_EQ(size.Height, 0);
        EXPECT_TRUE(svg->SvgParseTried);
        EXPECT_EQ(svg->SvgRenderer, nullptr);
    }
    // The subtree gets no boxes of its own.
    const TTovikRenderNode* box = svg->GetRenderItem();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ChildCount(), 0u);
}

} // namespace
