#include "Tovik.Document.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "FakeRenderNodes.h"
#include "StyleDump.h"
#include "Tovik.ElAnchor.h"
#include "Tovik.ElDetails.h"
#include "Tovik.ElMisc.h"
#include "Tovik.FontDescription.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

std::string Declared(const TTovikElement* element) {
    return TovikStyleDump(static_cast<const TTovikHtmlTag*>(element)->OwnStyle);
}

// The first element of the document with the tag, in document order.
TTovikElement* Find(const TTovikDocument& doc, std::string_view tag, int nth = 0) {
    for (const auto& element : doc.Elements)
        if (element->GetTagName() == tag && nth-- == 0)
            return element.get();
    return nullptr;
}

// Whether the element is exactly of the kind T (not of a kind derived from it).
template <typename T>
bool IsKind(const TTovikElement* element) {
    if (element == nullptr)
        return false;
    const TTovikElement& made = *element;
    return typeid(made) == typeid(T);
}

TEST(TTovikDocument, ToPixelsConvertsEveryUnit) {
    struct TCase {
        const char* name;
        TTovikCssLength length;
        float base;
        float expected;
    };
    using L = TTovikCssLength;
    const float pixels[] = {0, 300};
    const float percents[] = {100, 0};
    const float clampPixels[] = {50, -20, 400};
    const float clampPercents[] = {0, 100, 0};
    const TCase cases[] = {
        {"2rem without a root", L::Create(2, cssUnitsRem), 0, 32},
        {"1in", L::Create(1, cssUnitsIn), 0, 96},
        {"2.54cm", L::Create(2.54f, cssUnitsCm), 0, 96},
        {"25.4mm", L::Create(25.4f, cssUnitsMm), 0, 96},
        {"72pt", L::Create(72, cssUnitsPt), 0, 96},
        {"1pc", L::Create(1, cssUnitsPc), 0, 16},
        {"2em", L::Create(2, cssUnitsEm), 0, 40},
        {"2ex", L::Create(2, cssUnitsEx), 0, 20},
        {"2ch", L::Create(2, cssUnitsCh), 0, 18},
        {"10vw", L::Create(10, cssUnitsVw), 0, 80},
        {"10cqh", L::Create(10, cssUnitsCqh), 0, 60},
        {"10vmin", L::Create(10, cssUnitsVmin), 0, 60},
        {"10cqmax", L::Create(10, cssUnitsCqmax), 0, 80},
        {"25%", L::Create(25, cssUnitsPercentage), 200, 50},
        {"7px", L::Create(7, cssUnitsPx), 0, 7},
        {"a number", L::Create(7, cssUnitsNone), 0, 7},
        {"a keyword", L::PredefValue(3), 100, 0},
        {"calc(100% - 20px)", L::CreateCalc(-20, 100), 300, 280},
        {"min(100%, 300px)", L::CreateMath(mkMin, pixels, percents), 200, 200},
        {"clamp(50px, 100% - 20px, 400px)", L::CreateMath(mkClamp, clampPixels, clampPercents), 1000, 400},
        {"1e30px", L::Create(1e30f, cssUnitsPx), 0, 1e7f},
        {"-1e30in", L::Create(-1e30f, cssUnitsIn), 0, -1e7f},
    };
    TTovikDocument doc(nullptr);
    doc.MediaFeatures.Width = 800;
    doc.MediaFeatures.Height = 600;
    TTovikFontMetrics metrics{};
    metrics.FontSize = 20;
    metrics.XHeight = 10;
    metrics.ChWidth = 9;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(doc.ToPixels(c.length, metrics, c.base), c.expected);
    }
}

TEST(TTovikDocument, APageOfMoreElementsThanItsLimitIsRefused) {
    // Each word and each space is an element: 1,000 words make about 2,000 elements (with html,
    // head, body and p). Past the limit the build stops with a message and frees what it made.
    std::string prose = "<p>";
    for (int i = 0; i < 1000; ++i)
        prose += "word ";
    TFakeContainer container;
    EXPECT_NO_THROW(TTovikDocument::CreateFromString(prose, &container, "", "", 2010));
    try {
        TTovikDocument::CreateFromString(prose, &container, "", "", 1500);
        ADD_FAILURE() << "the page was built";
    } catch (const ETovikPageTooLarge& error) {
        EXPECT_STREQ(error.what(), "Page too large: it makes more than 1500 elements");
    }
    // Elements made from tags count as well.
    std::string tags;
    for (int i = 0; i < 2000; ++i)
        tags += "<i></i>";
    EXPECT_THROW(TTovikDocument::CreateFromString(tags, &container, "", "", 1500), ETovikPageTooLarge);
}

TEST(TTovikDocument, APageThatTakesMoreMemoryThanItsLimitIsRefused) {
    // Each page takes a few MB: 2,000 elements that each have a style of their own (no rule names
    // their classes, but a class may tell elements apart), which pass the limit while they are
    // styled, and 20,000 words, which pass it while they are made. Under a limit of 1 MB the build
    // stops with a message and frees what it made.
    std::string tags;
    for (int i = 0; i < 2000; ++i)
        tags += "<b class=c" + std::to_string(i) + "></b>";
    std::string prose = "<p>";
    for (int i = 0; i < 20000; ++i)
        prose += "word ";
    TFakeContainer container;
    for (const std::string& page : {tags, prose}) {
        SCOPED_TRACE(page.substr(0, 20));
        EXPECT_NO_THROW(TTovikDocument::CreateFromString(page, &container, "", "", kTovikMaxPageElements, 64u << 20));
        try {
            TTovikDocument::CreateFromString(page, &container, "", "", kTovikMaxPageElements, 1u << 20);
            ADD_FAILURE() << "the page was built";
        } catch (const ETovikPageTooLarge& error) {
            EXPECT_STREQ(error.what(), "Page too large: it takes more than 1 MB of memory");
        }
    }
}

TEST(TTovikDocument, MemoryOutsideTheElementsOwnRecordsCountsTowardsThePageLimit) {
    // Pages of a few MB whose memory lies in the parse tree and in the elements' attribute values
    // and text: copies of one long value, made by the page itself (each paragraph reopens the
    // formatting element, a copy of its attributes each time) or written out, and one long word.
    // The parse tree holds every copy, and each element made from it one more; a style attribute's
    // copies are parsed into each element's declarations as well.
    struct TCase {
        std::string_view attribute;
        std::size_t valueBytes;
        int copies;
        // A limit that the page passes while it is built.
        std::size_t limitMB;
    };
    const TCase cases[] = {
        // About 12 MB while it is built, most of it in those values.
        {"title", 2000, 2000, 4},
        // The parse tree's 8 MB of values fit the limit; with the elements' copies the page takes
        // about 17 MB.
        {"title", 16000, 500, 12},
        // The tree and the elements' attribute values take under 1 MB; the declarations parsed
        // from the elements' copies, a token for every letter and every space, about 16 MB.
        {"style", 2000, 200, 4},
    };
    TFakeContainer container;
    for (const TCase& c : cases) {
        std::string value(c.valueBytes, 'v');
        if (c.attribute == "style")
            for (std::size_t i = 1; i < value.size(); i += 2)
                value[i] = ' ';
        // A custom property takes any value and keeps it.
        const std::string attributeValue = (c.attribute == "style" ? "--x:" : "") + value;
        const std::string attribute = std::string(c.attribute) + "='" + attributeValue;
        std::string reopened = "<p><b " + attribute + "'>t</p>";
        for (int i = 0; i < c.copies; ++i)
            reopened += "<p>t</p>";
        std::string written;
        for (int i = 0; i < c.copies; ++i)
            written += "<i " + attribute + "'></i>";
        std::vector<std::string> pages = {reopened, written};
        // One long word of the values' size, where they are the page's memory.
        if (c.attribute != "style")
            pages.push_back("<p>" + std::string(c.valueBytes * std::size_t(c.copies), 'w'));
        for (const std::string& page : pages) {
            SCOPED_TRACE(page.substr(0, 4) + " " + std::string(c.attribute) + " " + std::to_string(c.valueBytes) +
                         " x " + std::to_string(c.copies));
            std::unique_ptr<TTovikDocument> doc;
            ASSERT_NO_THROW(
                doc = TTovikDocument::CreateFromString(page, &container, "", "", kTovikMaxPageElements, 64u << 20));
            // The last copy holds the whole value, the text element the whole word.
            if (page.starts_with("<p>w")) {
                const auto text = std::find_if(doc->Elements.begin(), doc->Elements.end(),
                                               [](const auto& element) { return element->IsText(); });
                ASSERT_NE(text, doc->Elements.end());
                EXPECT_EQ((*text)->GetTextContent(), page.substr(3));
            } else {
                const std::string_view tag = page[1] == 'p' ? "b" : "i";
                const auto last = std::find_if(doc->Elements.rbegin(), doc->Elements.rend(),
                                               [tag](const auto& element) { return element->GetTagName() == tag; });
                ASSERT_NE(last, doc->Elements.rend());
                EXPECT_EQ((*last)->GetAttr(c.attribute, ""), attributeValue);
            }
            doc.reset();
            try {
                TTovikDocument::CreateFromString(page, &container, "", "", kTovikMaxPageElements, c.limitMB << 20);
                ADD_FAILURE() << "the page was built";
            } catch (const ETovikPageTooLarge& error) {
                EXPECT_EQ(error.what(),
                          "Page too large: it takes more than " + std::to_string(c.limitMB) + " MB of memory");
            }
        }
    }
}

TEST(TTovikDocument, TheFactoryMakesTheKindOfEachTag) {
    struct TCase {
        const char* tag;
        std::type_index kind;
    };
    const TCase cases[] = {
        {"br", typeid(TTovikElBreak)},        {"p", typeid(TTovikElPara)},        {"link", typeid(TTovikElLink)},
        {"title", typeid(TTovikElTitle)},     {"a", typeid(TTovikElAnchor)},      {"style", typeid(TTovikElStyle)},
        {"base", typeid(TTovikElBase)},       {"body", typeid(TTovikElBody)},     {"hr", typeid(TTovikElHr)},
        {"div", typeid(TTovikElDiv)},         {"script", typeid(TTovikElScript)}, {"font", typeid(TTovikElFont)},
        {"ol", typeid(TTovikElOl)},           {"ul", typeid(TTovikElUl)},         {"details", typeid(TTovikElDetails)},
        {"summary", typeid(TTovikElSummary)}, {"span", typeid(TTovikHtmlTag)},    {"DIV", typeid(TTovikHtmlTag)},
    };
    TFakeContainer container;
    TTovikDocument doc(&container);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tag);
        const TTovikAttributeMap attributes{{"id", "x"}};
        TTovikElement* element = doc.CreateElement(c.tag, &attributes);
        ASSERT_NE(element, nullptr);
        const TTovikElement& made = *element;
        EXPECT_EQ(std::type_index(typeid(made)), c.kind);
        EXPECT_EQ(doc.Elements.back().get(), element);
    }
    // Tag name and attributes reach the element.
    TTovikElement* div = doc.CreateElement("div", nullptr);
    EXPECT_EQ(div->GetTag(), tsid_div);
    const TTovikAttributeMap attributes{{"class", "a b"}};
    EXPECT_EQ(static_cast<TTovikHtmlTag*>(doc.CreateElement("div", &attributes))->ClassNames().size(), 2u);
}

TEST(TTovikDocument, InputsAreKindedByTheirType) {
    struct TCase {
        const char* type; // null: no type attribute
        TTovikInputKind kind;
    };
    const TCase cases[] = {
        {nullptr, ikTextInput},    {"", ikTextInput},        {"TEL", ikTextInput}, {"number", ikTextInput},
        {"Password", ikTextInput}, {"checkbox", ikCheckbox}, {"RADIO", ikRadio},   {"range", ikRange},
        {"submit", ikInputButton}, {"reset", ikInputButton}, {"hidden", ikPlain},  {"file", ikPlain},
        {"text ", ikPlain},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(none)");
        TTovikAttributeMap attributes{{"name", "n"}};
        if (c.type != nullptr)
            attributes["type"] = c.type;
        EXPECT_EQ(TovikInputKind(&attributes), c.kind);
    }
    EXPECT_EQ(TovikInputKind(nullptr), ikTextInput);
}

TEST(TTovikDocument, OnlyTheFirstTitleOutsideSvgNamesTheDocument) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<title>One</title><svg><title>Icon</title></svg><title>Two</title>", &container, "", "");
    TTovikElement* first = Find(*doc, "title", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(doc->TitleElement, first);
    EXPECT_TRUE(IsKind<TTovikElTitle>(first));
    EXPECT_TRUE(IsKind<TTovikHtmlTag>(Find(*doc, "title", 1)));
    EXPECT_TRUE(IsKind<TTovikHtmlTag>(Find(*doc, "title", 2)));
    EXPECT_EQ(container.Caption, "One");

    // A title inside svg content does not count as the first one.
    const auto svgFirst =
        TTovikDocument::CreateFromString("<svg><title>Icon</title></svg><title>Two</title>", &container, "", "");
    EXPECT_TRUE(IsKind<TTovikHtmlTag>(Find(*svgFirst, "title", 0)));
    EXPECT_EQ(svgFirst->TitleElement, Find(*svgFirst, "title", 1));
    EXPECT_EQ(container.Caption, "Two");
}

TEST(TTovikDocument, ScriptStyleAndTitleTextStaysWhole) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<title>a  title</title><style>p { }  div { }</style><script>if (a < b) c();</script><p>two words", &container,
        "", "");
    const TTovikElement* title = Find(*doc, "title");
    ASSERT_EQ(title->Children().size(), 1u);
    EXPECT_EQ(title->Children()[0]->GetTextContent(), "a  title");
    const auto* style = static_cast<const TTovikElStyle*>(Find(*doc, "style"));
    ASSERT_EQ(style->TextChildren().size(), 1u);
    EXPECT_EQ(static_cast<const TTovikElScript*>(Find(*doc, "script"))->ScriptText(), "if (a < b) c();");
    // Other text is split into words and spaces.
    EXPECT_EQ(Find(*doc, "p")->Children().size(), 3u);
    ASSERT_EQ(doc->StyleTexts.size(), 1u);
    EXPECT_EQ(doc->StyleTexts[0].Text, "p { }  div { }");

    // Without a container nothing is split.
    const auto plain = TTovikDocument::CreateFromString("<p>two words", nullptr, "", "");
    EXPECT_EQ(Find(*plain, "p")->Children().size(), 1u);
}

TEST(TTovikDocument, QuirksModeAloneSizesTableTextMedium) {
    struct TCase {
        const char* doctype;
        TTovikDocumentMode mode;
        bool medium;
    };
    const TCase cases[] = {
        {"", tdmQuirks, true},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
         tdmLimitedQuirks, false},
        {"<!DOCTYPE html>", tdmNoQuirks, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.doctype);
        TFakeContainer container;
        const auto doc =
            TTovikDocument::CreateFromString(std::string(c.doctype) + "<table><td>x</table>", &container, "", "");
        EXPECT_EQ(doc->Mode, c.mode);
        const auto* td = static_cast<const TTovikHtmlTag*>(Find(*doc, "td"));
        EXPECT_EQ(td->OwnStyle.GetProperty(tsid_font_size).Kind != pkInvalid, c.medium);
    }
}

TEST(TTovikDocument, TheDocumentsOfAThreadShareTheBuiltInMasterSheetOfTheirMode) {
    TFakeContainer container;
    auto first = TTovikDocument::CreateFromString("<!DOCTYPE html><p>a", &container, "", "");
    auto second = TTovikDocument::CreateFromString("<!DOCTYPE html><b>b</b>", &container, TovikDefaultMasterCss(), "");
    const auto quirks = TTovikDocument::CreateFromString("<p>c", &container, "", "");
    const auto own = TTovikDocument::CreateFromString("<!DOCTYPE html><p>d", &container, "p { color: red }", "");
    EXPECT_EQ(first->MasterSheet, second->MasterSheet);
    EXPECT_NE(quirks->MasterSheet, first->MasterSheet);
    EXPECT_NE(own->MasterSheet, first->MasterSheet);
    // The shared sheet outlives the documents that used it and styles the next one alike.
    first.reset();
    second.reset();
    const auto later = TTovikDocument::CreateFromString("<!DOCTYPE html><h1>e</h1>", &container, "", "");
    EXPECT_EQ(Find(*later, "h1")->Css().FontSize.Val(), 32);
    // Another thread parses a sheet of its own.
    std::shared_ptr<TTovikStylesheet> other;
    std::thread([&] {
        TFakeContainer threadContainer;
        other = TTovikDocument::CreateFromString("<!DOCTYPE html><p>f", &threadContainer, "", "")->MasterSheet;
    }).join();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, later->MasterSheet);
    EXPECT_EQ(other->Selectors.size(), later->MasterSheet->Selectors.size());
}

TEST(TTovikDocument, SheetsCascadeInTheirOrder) {
    TFakeContainer container;
    // text-align: presentational < author < user; color: the master's !important beats all; the
    // author's !important beats the user's normal declaration.
    const auto doc = TTovikDocument::CreateFromString(
        "<style>p { text-align: left; margin-left: 1px !important; } div { text-align: right }</style>"
        "<p align=center>x</p><div align=center>y</div>",
        &container, "p { color: red !important; } div, p { display: block }",
        "p { text-align: right; color: blue; margin-left: 2px }");
    const TTovikElement* p = Find(*doc, "p");
    EXPECT_EQ(static_cast<const TTovikHtmlTag*>(p)->OwnStyle.GetProperty(tsid_text_align).IntVal,
              static_cast<const TTovikHtmlTag*>(Find(*doc, "div"))->OwnStyle.GetProperty(tsid_text_align).IntVal);
    const std::string declared = Declared(p);
    for (const char* entry : {"color: #ff0000ff !important", "margin-left: 1px !important"})
        EXPECT_NE(declared.find(entry), std::string::npos) << declared;

    // The style attribute comes last: it beats the user sheet, but no important declaration.
    const auto styled = TTovikDocument::CreateFromString(
        "<style>p { margin-left: 1px !important }</style>"
        "<p align=center style='text-align: justify; color: green; margin-left: 4px'>x</p>",
        &container, "p { color: red !important; display: block }", "p { text-align: right }");
    const TTovikCssProperties& css = Find(*styled, "p")->Css();
    EXPECT_EQ(css.TextAlign, 3); // justify
    EXPECT_EQ(css.Color, TTovikWebColor::Create(255, 0, 0, 255));
    EXPECT_EQ(css.Margins.Left.Val(), 1);
}

TEST(TTovikDocument, RulesFiledApartCascadeBySpecificityThenSourceOrder) {
    // The rules that may match the element are filed under its tag, each of its classes, its id
    // and as universal; whichever files them, the later of two equally specific rules wins, and
    // the more specific one wins wherever it stands. The green rule wins in each sheet.
    const char* const sheets[] = {
        ".a { color: red } [title] { color: green }",
        "[title] { color: red } .a { color: green }",
        ".b { color: red } .a { color: green }",
        ".a { color: red } .b { color: green }",
        "p { color: red } *|p { color: green }",
        "#i { color: green } .a.b.c { color: red }",
        ".a.b { color: green } p.a, .c { color: red }",
        ".c { color: red } :not(q) { color: red } .b { color: green } p { color: red }",
    };
    for (const char* sheet : sheets) {
        SCOPED_TRACE(sheet);
        TFakeContainer container;
        const auto doc = TTovikDocument::CreateFromString(
            std::string("<style>") + sheet + "</style><p id=i class='c b a' title=t>x</p>", &container, "", "");
        EXPECT_EQ(Find(*doc, "p")->Css().Color, TTovikWebColor::Create(0, 128, 0, 255));
    }
}

TEST(TTovikDocument, ImportedSheetsComeFromTheHostInPlaceOfTheirRule) {
    TFakeContainer container;
    container.Sheets = {
        {"/css/red.css", "p { color: red }"},
        {"/css/first.css", "@import 'red.css'; p { color: green }"},
        {"/css/two.css", "@import 'green.css'; @import url(red.css);"},
        {"/css/green.css", "p { color: green }"},
        {"/css/up.css", "@import '../shared/deep.css';"},
        {"/shared/deep.css", "@import 'next.css';"},
        {"/shared/next.css", "p { color: green }"},
        {"/css/late.css", "q {} @import 'red.css';"},
        {"/css/media.css", "@import 'red.css' print; @import 'green.css' screen and (min-width: 500px);"},
        {"/css/ping.css", "@import 'pong.css'; p { margin-left: 1px }"},
        {"/css/pong.css", "@import 'ping.css'; p { color: green }"},
    };
    const TTovikWebColor red = TTovikWebColor::Create(255, 0, 0, 255);
    const TTovikWebColor green = TTovikWebColor::Create(0, 128, 0, 255);
    struct TCase {
        const char* html;
        TTovikWebColor color;
    };
    const TCase cases[] = {
        {"<link rel=stylesheet href=/css/first.css><p>", green},
        {"<link rel=stylesheet href=/css/two.css><p>", red},
        // Each sheet's URLs are resolved against its own base URL.
        {"<link rel=stylesheet href=/css/up.css><p>", green},
        {"<style>@import '/css/red.css';</style><p>", red},
        {"<link rel=stylesheet href=/css/late.css><p>", TTovikWebColor::Black()},
        {"<link rel=stylesheet href=/css/media.css><p>", green},
        {"<link rel=stylesheet href=/css/ping.css><p>", green},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.html);
        const auto doc = TTovikDocument::CreateFromString(c.html, &container, "", "");
        EXPECT_EQ(Find(*doc, "p")->Css().Color, c.color);
    }
}

TEST(TTovikDocument, AnAlignAttributeLosesToAnAuthorRuleAlsoAfterAHover) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<style>div { text-align: right } div:hover { color: red }</style><div align=center><p align=left>x</p></div>",
        &container, "", "");
    TTovikElement* div = Find(*doc, "div");
    const TTovikElement* p = Find(*doc, "p");
    // Keyword indexes: right 1, -webkit-left 5.
    EXPECT_EQ(div->Css().TextAlign, 1);
    EXPECT_EQ(p->Css().TextAlign, 5);
    ASSERT_TRUE(div->OnMouseOver());
    EXPECT_TRUE(doc->RootElement->FindStylesChanges(nullptr));
    EXPECT_EQ(div->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    EXPECT_EQ(div->Css().TextAlign, 1);
    EXPECT_EQ(p->Css().TextAlign, 5);
}

TEST(TTovikDocument, AMediaTextThatDoesNotParseNeverMatches) {
    struct TCase {
        const char* media;
        bool applies;
    };
    const TCase cases[] = {
        {"(foo:", false},
        {"screen, (foo:", true},
        {"print", false},
        {"", true},
        {"screen and (min-width: 900px)", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.media);
        TFakeContainer container;
        const auto doc = TTovikDocument::CreateFromString(
            std::string("<style media=\"") + c.media + "\">p { color: red }</style><p>x", &container, "", "");
        const auto* p = static_cast<const TTovikHtmlTag*>(Find(*doc, "p"));
        EXPECT_EQ(p->OwnStyle.GetProperty(tsid_color).Kind != pkInvalid, c.applies);
    }
}

// A host whose screen width the test sets, and that fails on request while the document asks for
// its media features or makes an element.
class TChangingContainer : public TFakeContainer {
public:
    float Width = kScreenWidth;
    bool FailMedia = false;
    std::string FailTag;
    void GetMediaFeatures(TTovikMediaFeatures& features) override {
        if (FailMedia)
            throw std::runtime_error("media");
        TFakeContainer::GetMediaFeatures(features);
        features.Width = Width;
    }
    std::unique_ptr<TTovikElement> CreateElement(std::string_view tag, const TTovikAttributeMap*,
                                                 TTovikDocument*) override {
        if (tag == FailTag)
            throw std::runtime_error("element");
        return nullptr;
    }
};

TEST(TTovikDocument, MediaChangesAreFoundWithoutReplacingTheFeatures) {
    TChangingContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<style>@media (max-width: 700px) { p { color: red } }</style><p>x", &container, "", "");
    EXPECT_FALSE(doc->CheckMediaChanged());
    container.Width = 600;
    EXPECT_TRUE(doc->CheckMediaChanged());
    EXPECT_EQ(doc->MediaFeatures.Width, TFakeContainer::kScreenWidth);
    container.Width = 750;
    EXPECT_FALSE(doc->CheckMediaChanged());

    TTovikDocument alone(nullptr);
    EXPECT_FALSE(alone.CheckMediaChanged());
}

// A rebuild matches every sheet, the master sheet included, against the features the host has now.
TEST(TTovikDocument, ARebuildMatchesTheMasterSheetWithTheNewFeatures) {
    TChangingContainer container;
    const auto doc =
        TTovikDocument::CreateFromString("<p>x", &container, "@media (max-width: 700px) { p { color: red } }", "");
    const TTovikElement* p = Find(*doc, "p");
    EXPECT_EQ(p->Css().Color, TTovikWebColor::Black());
    container.Width = 600;
    ASSERT_TRUE(doc->CheckMediaChanged());
    doc->Rebuild();
    EXPECT_EQ(p->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    container.Width = 750;
    doc->Rebuild();
    EXPECT_EQ(p->Css().Color, TTovikWebColor::Black());
}

TEST(TTovikDocument, AFailingStepFreesTheDocumentAndClearsTheRebuildFlag) {
    TChangingContainer container;
    container.FailTag = "span";
    EXPECT_THROW(TTovikDocument::CreateFromString("<p>a<span>b</span>", &container, "", ""), std::runtime_error);
    container.FailTag.clear();
    const auto doc = TTovikDocument::CreateFromString("<p>a<span>b</span>", &container, "", "");
    container.FailMedia = true;
    EXPECT_THROW(doc->Rebuild(), std::runtime_error);
    EXPECT_FALSE(doc->Rebuilding);
}

// A table element tree built by hand with the displays set, as computed styles would give them.
TTovikHtmlTag* Displayed(TElementTree& tree, TTovikElement* parent, std::string_view tag, TTovikDisplay display) {
    TTovikHtmlTag* element = tree.Tag(parent, tag);
    element->CssW().Display = display;
    return element;
}

TEST(TTovikDocument, TableRepairWrapsCellsUpToATable) {
    TFakeRenderNodes boxes;
    TElementTree tree;
    TTovikHtmlTag* root = Displayed(tree, nullptr, "div", tdBlock);
    tree.Doc.RootElement = root;
    Displayed(tree, root, "td", tdTableCell);
    tree.Space(root, " ");
    Displayed(tree, root, "td", tdTableCell);
    tree.Doc.RebuildRenderItems();
    EXPECT_EQ(DumpRenderTree(*tree.Doc.RootRender), "block div [html_tag]\n"
                                                    "  table anon [html_tag]\n"
                                                    "    table-part anon [html_tag]\n"
                                                    "      table-row anon [html_tag]\n"
                                                    "        block td [html_tag]\n"
                                                    "        text space: \" \"\n"
                                                    "        block td [html_tag]\n");
    EXPECT_EQ(tree.Doc.TabularItems.size(), 5u);

    // A rebuild drops the anonymous boxes and makes the same tree again, any number of times.
    const std::string first = DumpRenderTree(*tree.Doc.RootRender);
    for (int i = 0; i < 2; ++i) {
        tree.Doc.RebuildRenderTree();
        EXPECT_EQ(DumpRenderTree(*tree.Doc.RootRender), first);
        EXPECT_EQ(tree.Doc.Elements.size(), 4u + 3u);
    }
    EXPECT_FALSE(tree.Doc.Rebuilding);
}

TEST(TTovikDocument, TableRepairGathersDirectRowsIntoOneGroup) {
    TFakeRenderNodes boxes;
    TElementTree tree;
    TTovikHtmlTag* table = Displayed(tree, nullptr, "table", tdTable);
    tree.Doc.RootElement = table;
    tree.Space(table, " ");
    Displayed(tree, table, "tr", tdTableRow);
    Displayed(tree, table, "caption", tdTableCaption);
    tree.Space(table, " ");
    Displayed(tree, table, "tr", tdTableRow);
    Displayed(tree, table, "col", tdTableColumn);
    Displayed(tree, table, "thead", tdTableHeaderGroup);
    Displayed(tree, table, "tr", tdTableRow);
    tree.Doc.RebuildRenderItems();
    EXPECT_EQ(DumpRenderTree(*tree.Doc.RootRender), "table table [html_tag]\n"
                                                    "  text space: \" \"\n"
                                                    "  table-part anon [html_tag]\n"
                                                    "    table-row tr [html_tag]\n"
                                                    "    text space: \" \"\n"
                                                    "    table-row tr [html_tag]\n"
                                                    "  block caption [html_tag]\n"
                                                    "  table-part col [html_tag]\n"
                                                    "  table-part thead [html_tag]\n"
                                                    "  table-part anon [html_tag]\n"
                                                    "    table-row tr [html_tag]\n");
}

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
    tree.Doc.SelectionStartElement = text;
    tree.Doc.TitleElement = div;
    tree.Doc.AddSelected(text);
    tree.Doc.PressedElement = after;

    root->RemoveChild(div);
    tree.Doc.UnregisterElement(div);
    ASSERT_EQ(tree.Doc.Elements.size(), 2u);
    EXPECT_EQ(tree.Doc.Elements[0].get(), root);
    EXPECT_EQ(tree.Doc.Elements[1].get(), after);
    EXPECT_EQ(tree.Doc.HoveredElement, nullptr);
    EXPECT_EQ(tree.Doc.FocusedElement, nullptr);
    EXPECT_EQ(tree.Doc.SelectionStartElement, nullptr);
    EXPECT_EQ(tree.Doc.TitleElement, nullptr);
    EXPECT_TRUE(tree.Doc.SelectedElements.empty());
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

// A :root rule whose custom properties --a0 to --a<last> each hold the one before twice: --a<last>
// holds 2^last words "x".
std::string DoublingRoot(int last) {
    std::string rule = ":root{--a0:x";
    for (int i = 1; i <= last; ++i)
        rule +=
            ";--a" + std::to_string(i) + ":var(--a" + std::to_string(i - 1) + ") var(--a" + std::to_string(i - 1) + ")";
    return rule + "}";
}

// The tokens of the custom property name in the element's own block; null when it holds none.
const TTovikCssTokenList* OwnCustomProperty(const TTovikElement* element, std::string_view name) {
    const TTovikPropertyValue& value = static_cast<const TTovikHtmlTag*>(element)->OwnStyle.GetProperty(TovikId(name));
    return value.Kind == pkTokenVec ? value.Tokens.get() : nullptr;
}

std::size_t CountIdents(const TTovikCssTokenList& tokens, std::string_view text) {
    return std::size_t(std::count_if(
        tokens.begin(), tokens.end(),
        [text](const TTovikCssToken& token) { return token.Kind == kTovikCssIdent && token.Text() == text; }));
}

TEST(TTovikDocument, ElementsThatInheritTheSameCustomPropertiesShareWhatTheySubstitute) {
    // 400 paragraphs of distinct classes (so they share no style) each take --a14, 16,384 words
    // with their spaces: a copy each took 1 GB (1,600 of them more than 4 GB). Those that see the
    // same custom properties take one substituted list; one under a div that declares --a14
    // itself takes its own value.
    constexpr int kParagraphs = 400;
    std::string page = "<style>" + DoublingRoot(14) + " p{--b:var(--a14);margin-left:var(--m, 3px)}</style>";
    for (int i = 0; i < kParagraphs; ++i)
        page += "<p class=c" + std::to_string(i) + ">x</p>";
    page += "<div style='--a14: y'><p>z</p></div>";
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(page, &container, "", "");
    const TTovikCssTokenList* first = OwnCustomProperty(Find(*doc, "p"), "--b");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CountIdents(*first, "x"), 16384u);
    for (int i = 0; i < kParagraphs; ++i) {
        const TTovikElement* p = Find(*doc, "p", i);
        ASSERT_EQ(OwnCustomProperty(p, "--b"), first) << i;
        EXPECT_EQ(doc->ToPixels(p->Css().Margins.Left, p->Css().FontMetrics, 0), 3);
    }
    const TTovikCssTokenList* own = OwnCustomProperty(Find(*doc, "p", kParagraphs), "--b");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(TovikCssGetRepr(*own), "y");
    // The root's doublings and one paragraph's copy are all that the document paid for.
    EXPECT_GT(doc->VarCache.Budget(), TTovikVarCache::kTokenBudget - 4 * 32768);
}

TEST(TTovikDocument, SubstitutionPastTheDocumentsBudgetLeavesTheDeclarationInvalid) {
    // Each paragraph's own style attribute takes --a14 (32,767 tokens), which no other element's
    // block holds: each substitutes it anew until the document's bound of 2^21 tokens is spent, and
    // the paragraphs after that keep the var() unsubstituted, as a declaration invalid at
    // computed-value time. Their declarations that copy nothing from the bound still apply.
    constexpr int kParagraphs = 100;
    std::string page = "<style>" + DoublingRoot(14) + " :root{--m:2px} p{margin-left:var(--m)}</style>";
    for (int i = 0; i < kParagraphs; ++i)
        page += "<p style='--b: var(--a14)'>x</p>";
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(page, &container, "", "");
    int64_t copied = 0;
    int substituted = 0;
    for (int i = 0; i < kParagraphs; ++i) {
        SCOPED_TRACE(i);
        const TTovikElement* p = Find(*doc, "p", i);
        EXPECT_EQ(doc->ToPixels(p->Css().Margins.Left, p->Css().FontMetrics, 0), 2);
        const TTovikCssTokenList* b = OwnCustomProperty(p, "--b");
        ASSERT_NE(b, nullptr);
        if (TovikCssGetRepr(*b) == "var(--a14)")
            continue;
        EXPECT_EQ(CountIdents(*b, "x"), 16384u);
        EXPECT_EQ(substituted, i); // no paragraph substitutes after one that could not
        ++substituted;
        copied += int64_t(b->size());
    }
    EXPECT_GT(substituted, 0);
    EXPECT_LT(substituted, kParagraphs);
    EXPECT_LE(copied, TTovikVarCache::kTokenBudget);
    EXPECT_GE(doc->VarCache.Budget(), 0);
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

namespace {

TEST(TTovikDocument, APageBecomesStyledElementsAndBoxes) {
    TFakeRenderNodes boxes;
    TFakeContainer container;
    container.Sheets["site.css"] = "body { color: #333 } a { color: red } li { margin-left: 2em }";
    const auto doc = TTovikDocument::CreateFromString(
        "<!DOCTYPE html><link rel=stylesheet href=site.css><style>h1 { color: navy }</style>"
        "<h1>Big <em>word</em></h1><p style='font-size: 12px'>Small <a href=#>link</a></p><ul><li>one</li></ul>",
        &container, "", "");
    const TTovikWebColor grey = TTovikWebColor::Create(0x33, 0x33, 0x33, 255);
    const TTovikWebColor navy = TTovikWebColor::Create(0, 0, 0x80, 255);
    struct TCase {
        const char* tag;
        TTovikDisplay display;
        float fontSize;
        TTovikWebColor color;
    };
    const TCase cases[] = {
        {"html", tdBlock, 16, TTovikWebColor::Black()},
        {"head", tdNone, 16, TTovikWebColor::Black()},
        {"body", tdBlock, 16, grey},
        {"h1", tdBlock, 32, navy},
        {"em", tdInline, 32, navy},
        {"p", tdBlock, 12, grey},
        {"a", tdInline, 12, TTovikWebColor::Create(255, 0, 0, 255)},
        {"li", tdListItem, 16, grey},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.tag);
        const TTovikElement* element = Find(*doc, c.tag);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->Css().Display, c.display);
        EXPECT_EQ(element->Css().FontSize.Val(), c.fontSize);
        EXPECT_EQ(element->Css().Color, c.color);
    }
    EXPECT_EQ(doc->ToPixels(Find(*doc, "li")->Css().Margins.Left, Find(*doc, "li")->Css().FontMetrics, 0), 32);

    // Every word is a text element measured in its parent's font: half the size per byte.
    const TTovikElement* h1 = Find(*doc, "h1");
    const TTovikElement* big = h1->Children().front();
    EXPECT_EQ(big->DumpGetName(), "text: \"Big\"");
    EXPECT_EQ(big->Css().Font, h1->Css().Font);
    TTovikSize size{};
    const_cast<TTovikElement*>(big)->GetContentSize(size, 0);
    EXPECT_EQ(size.Width, 48);

    ASSERT_NE(doc->RootRender, nullptr);
    EXPECT_EQ(DumpRenderTree(*doc->RootRender), "block html [html_tag]\n"
                                                "  block body [html_tag]\n"
                                                "    block h1 [html_tag]\n"
                                                "      text text: \"Big\"\n"
                                                "      text space: \" \"\n"
                                                "      inline em [html_tag]\n"
                                                "        text text: \"word\"\n"
                                                "    block p [html_tag]\n"
                                                "      text text: \"Small\"\n"
                                                "      text space: \" \"\n"
                                                "      inline a [html_tag]\n"
                                                "        text text: \"link\"\n"
                                                "    block ul [html_tag]\n"
                                                "      block li [html_tag]\n"
                                                "        text text: \"one\"\n");
}

TEST(TTovikDocument, ElementsComeFromItsPoolAndOneTakenOutOutlivesIt) {
    TFakeContainer container;
    auto doc = TTovikDocument::CreateFromString(
        "<style>p::before { content: 'a b' }</style><p style='font-size: 30px'>x <b>y</b></p>", &container, "", "");
    doc->Render(800);
    doc->SelectAll();
    ASSERT_TRUE(doc->HasSelection());
    // Every element, its style and its boxes are blocks of the pool.
    const std::size_t live = doc->Pool()->LiveBlocks();
    EXPECT_GT(live, 2 * doc->Elements.size());
    // One the host makes outside a build comes from the system allocator.
    TTovikElement* host = doc->RegisterElement(std::make_unique<TTovikHtmlTag>(doc.get()));
    EXPECT_EQ(doc->Pool()->LiveBlocks(), live);
    doc->UnregisterElement(host);

    // A word taken out of its document outlives it, and is freed later by another document.
    TTovikElement* b = Find(*doc, "b");
    TTovikElement* y = b->Children().front();
    ASSERT_EQ(y->GetDisplayText(), "y");
    b->RemoveChild(y);
    doc->ForgetElement(y);
    y->ClearRenders();
    const auto owned = std::find_if(doc->Elements.begin(), doc->Elements.end(),
                                    [y](const std::unique_ptr<TTovikElement>& element) { return element.get() == y; });
    ASSERT_NE(owned, doc->Elements.end());
    std::unique_ptr<TTovikElement> taken = std::move(*owned);
    doc->Elements.erase(owned);
    doc.reset();
    EXPECT_EQ(taken->GetDisplayText(), "y");
    EXPECT_EQ(taken->Css().FontSize.Val(), 30);
    auto other = TTovikDocument::CreateFromString("<p>z</p>", &container, "", "");
    other->RegisterElement(std::move(taken));
    other.reset();
}

} // namespace
