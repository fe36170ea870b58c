// The tree builder through TovikParseHtml: the cases where this parser's own rules decide (limits,
// the quirks table, the text buffer, the repairs of misnested markup), checked as printed trees.
// The html5lib vectors (the conformance tests) cover the HTML Standard at large.
#include "Tovik.HtmlParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_view_literals;

std::string Repeat(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// The tree under the body element as printed by TovikDumpHtmlTree, without the "| " and with the
// body's children at the left margin, lines joined by line feeds. Lines of text with line feeds
// (which have no "| ") are kept as they are.
std::string Body(std::string html) {
    const std::string tree = TovikDumpHtmlTree(*TovikParseHtml(std::move(html)));
    const std::size_t body = tree.find("|   <body>\n");
    if (body == std::string::npos)
        return "no body in:\n" + tree;
    std::string out;
    for (std::size_t at = body + 11; at < tree.size();) {
        const std::size_t end = tree.find('\n', at);
        const std::string_view line = std::string_view(tree).substr(at, end - at);
        if (line.starts_with("| ") && !line.starts_with("|     "))
            break;
        if (at != body + 11)
            out += "\n";
        out += line.starts_with("| ") ? line.substr(6) : line;
        at = end + 1;
    }
    return out;
}

// The end of the chain of first children named name that starts below node, and its length.
const TTovikHtmlNode* Innermost(const TTovikHtmlNode& node, std::string_view name, int& depth) {
    const TTovikHtmlNode* innermost = &node;
    depth = 0;
    while (!innermost->Children().empty() && innermost->Children().front()->Name == name) {
        innermost = innermost->Children().front().get();
        ++depth;
    }
    return innermost;
}

const TTovikHtmlNode& BodyOf(const TTovikHtmlNode& document) {
    const TTovikHtmlNode& html = *document.Children().back();
    return *html.Children().back();
}

struct TTreeCase {
    const char* Name;
    std::string_view Html;
    const char* Body; // the tree under body, as Body() prints it
};

void PrintTo(const TTreeCase& treeCase, std::ostream* out) {
    *out << treeCase.Html;
}

class TovikTreeBuilderCases : public testing::TestWithParam<TTreeCase> {};

TEST_P(TovikTreeBuilderCases, BodyTree) {
    EXPECT_EQ(Body(std::string(GetParam().Html)), GetParam().Body) << GetParam().Html;
}

// Repairs and departures that decide what a page shows.
const TTreeCase kTreeCases[] = {
    // Foster parenting: reopened formatting elements and the adoption agency's last node go in
    // front of the table with their text, instead of into the table, which shows only table parts.
    {"AdoptionAgencyFostersTheLastNode", "<table><a>1<p>2</a>3</p>",
     "<a>\n  \"1\"\n<p>\n  <a>\n    \"2\"\n  \"3\"\n<table>"},
    {"ReopenedElementGoesInFrontOfTheTable", "<p><b>x</p><table><i>y",
     "<p>\n  <b>\n    \"x\"\n<b>\n  <i>\n    \"y\"\n<table>"},
    {"LettersInATableMoveInFrontSpacesStay", "<table> x <tr><td>c",
     "\" x \"\n<table>\n  <tbody>\n    <tr>\n      <td>\n        \"c\""},
    {"SpacesInATableStayThere", "<table> <tr>", "<table>\n  \" \"\n  <tbody>\n    <tr>"},
    // The fostered text goes straight in front of the table: no formatting element is reopened
    // around it, and it is not merged with the text before the table.
    {"FosteredTextIsNotFormatted", "<!DOCTYPE html><p><b>x<p><table>y", "<p>\n  <b>\n    \"x\"\n<p>\n\"y\"\n<table>"},
    {"FosteredTextIsNotMerged", "a<table>b", "\"a\"\n\"b\"\n<table>"},
    {"FosterParentIsATemplateAboveTheTable", "<table><template><tr>x</template>",
     "<table>\n  <template>\n    <tr>\n    \"x\""},
    // In a template without a table, the table end tag still closes the row: the next cell opens a
    // second one.
    {"TableEndTagClosesARowInATemplate", "<body><template><tr></table><td>x",
     "<template>\n  <tr>\n  <tr>\n    <td>\n      \"x\""},
    {"HiddenInputStaysInTheTable", "<table><input type=HIDDEN><input type=text>",
     "<input>\n  type=\"text\"\n<table>\n  <input>\n    type=\"HIDDEN\""},
    {"CellCreatesBodyAndRow", "<table><td>x", "<table>\n  <tbody>\n    <tr>\n      <td>\n        \"x\""},
    {"CellClosesTheCaption", "<table><caption>c<td>x",
     "<table>\n  <caption>\n    \"c\"\n  <tbody>\n    <tr>\n      <td>\n        \"x\""},
    {"TableInATableClosesTheFirst", "<table><table>", "<table>\n<table>"},
    // Selects.
    {"SecondOptionClosesTheFirst", "<select><option>1<option>2",
     "<select>\n  <option>\n    \"1\"\n  <option>\n    \"2\""},
    {"InputClosesTheSelect", "<select><option>1<input>", "<select>\n  <option>\n    \"1\"\n<input>"},
    {"HrInASelectIsIgnored", "<select><option>1<hr>2", "<select>\n  <option>\n    \"12\""},
    {"OptgroupClosesOptionAndOptgroup", "<select><optgroup><option>1<optgroup>",
     "<select>\n  <optgroup>\n    <option>\n      \"1\"\n  <optgroup>"},
    {"TableTagLeavesASelectInATable", "<table><tr><td><select><option>1<td>2",
     "<table>\n  <tbody>\n    <tr>\n      <td>\n        <select>\n          <option>\n            \"1\"\n"
     "      <td>\n        \"2\""},
    // In body.
    {"MisnestedBoldAndParagraph", "<b>1<p>2</b>3", "<b>\n  \"1\"\n<p>\n  <b>\n    \"2\"\n  \"3\""},
    {"BoldReopenedInTheNextParagraph", "<p><b class=x>1<p>2",
     "<p>\n  <b>\n    class=\"x\"\n    \"1\"\n<p>\n  <b>\n    class=\"x\"\n    \"2\""},
    {"DivClosesAParagraph", "<p>1<div>2", "<p>\n  \"1\"\n<div>\n  \"2\""},
    {"DivInAButtonKeepsTheParagraph", "<p><button><div>2", "<p>\n  <button>\n    <div>\n      \"2\""},
    {"ParagraphEndTagWithoutParagraph", "<body></p>x", "<p>\n\"x\""},
    {"SecondAnchorClosesTheFirst", "<a href=1>1<a href=2>2", "<a>\n  href=\"1\"\n  \"1\"\n<a>\n  href=\"2\"\n  \"2\""},
    {"BrEndTagIsABr", "a</br>b", "\"a\"\n<br>\n\"b\""},
    {"ImageIsImg", "<image src=a>", "<img>\n  src=\"a\""},
    {"OtherEndTagClosesTheNearestOfItsName", "<span><em-x>1</span>2", "<span>\n  <em-x>\n    \"1\"\n\"2\""},
    {"OtherEndTagStopsAtASpecialElement", "<span><div>1</span>2", "<span>\n  <div>\n    \"12\""},
    {"NulInTextDisappears", "a\0b"sv, "\"ab\""},
    {"TextareaDropsItsFirstLineFeed", "<textarea>\nx\n</textarea>", "<textarea>\n  \"x\n\""},
    {"ListingDropsItsFirstLineFeed", "<listing>\n\nx", "<listing>\n  \"\nx\""},
    {"ListItemClosesTheOpenOne", "<li>1<div><li>2", "<li>\n  \"1\"\n  <div>\n<li>\n  \"2\""},
    {"RubyTextClosesTheBase", "<ruby>a<rb>b<rt>c", "<ruby>\n  \"a\"\n  <rb>\n    \"b\"\n  <rt>\n    \"c\""},
    // Text nodes: a comment separates two runs; an ignored end tag does not.
    {"CommentSeparatesTextRuns", "a<!--c-->b", "\"a\"\n<!-- c -->\n\"b\""},
    {"IgnoredEndTagJoinsTextRuns", "<body> \n</x>a", "\" \na\""},
    // Foreign content.
    {"ParagraphLeavesSvg", "<svg><g><p>x", "<svg svg>\n  <svg g>\n<p>\n  \"x\""},
    {"FontWithColorLeavesSvg", "<svg><font color=red>x", "<svg svg>\n<font>\n  color=\"red\"\n  \"x\""},
    {"FontWithoutAttributesStaysSvg", "<svg><font>x", "<svg svg>\n  <svg font>\n    \"x\""},
    {"ForeignObjectHoldsHtml", "<svg><foreignObject><b>x", "<svg svg>\n  <svg foreignobject>\n    <b>\n      \"x\""},
    {"SvgAttributeNames", "<svg><linearGradient gradientunits=a zoomAndPan=b>",
     "<svg svg>\n  <svg lineargradient>\n    gradientUnits=\"a\"\n    zoomandpan=\"b\""},
    {"MathIdentifierHoldsHtml", "<math><mi><b>x", "<math math>\n  <math mi>\n    <b>\n      \"x\""},
    {"SvgInAnnotationXml", "<math><annotation-xml><svg><div>",
     "<math math>\n  <math annotation-xml>\n    <svg svg>\n<div>"},
    {"HtmlAnnotationXmlHoldsHtml", "<math><annotation-xml encoding=TEXT/HTML><i>",
     "<math math>\n  <math annotation-xml>\n    encoding=\"TEXT/HTML\"\n    <i>"},
    {"UpperCaseEndTagClosesSvgElement", "<svg><g>1</G>2", "<svg svg>\n  <svg g>\n    \"1\"\n  \"2\""},
    {"CdataInSvgIsText", "<svg><![CDATA[a<b]]>", "<svg svg>\n  \"a<b\""},
    {"CdataInHtmlIsAComment", "<body><![CDATA[a]]>", "<!-- [CDATA[a]] -->"},
    {"MathDefinitionUrl", "<math definitionurl=a>", "<math math>\n  definitionURL=\"a\""},
};

INSTANTIATE_TEST_SUITE_P(TreeBuilder, TovikTreeBuilderCases, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TTreeCase>& info) { return std::string(info.param.Name); });

TEST(TovikTreeBuilder, EmptyInputGivesHtmlHeadBodyInQuirksMode) {
    const std::unique_ptr<TTovikHtmlNode> document = TovikParseHtml("");
    EXPECT_EQ(document->DocumentMode, tdmQuirks);
    EXPECT_EQ(document->Doctype, nullptr);
    EXPECT_EQ(TovikDumpHtmlTree(*document), "| <html>\n|   <head>\n|   <body>\n");
}

TEST(TovikTreeBuilder, DoctypeDecidesTheDocumentMode) {
    const struct {
        const char* Doctype;
        TTovikDocumentMode Mode;
    } cases[] = {
        {"", tdmQuirks},
        {"<!DOCTYPE html>", tdmNoQuirks},
        {"<!doctype HTML>", tdmNoQuirks},
        {"<!DOCTYPE>", tdmQuirks},
        {"<!DOCTYPE svg>", tdmQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", tdmQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
         tdmLimitedQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">", tdmLimitedQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", tdmQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3O//DTD W3 HTML Strict 3.0//EN//\">", tdmQuirks},
        {"<!DOCTYPE html PUBLIC \"HTML\">", tdmQuirks},
        {"<!DOCTYPE html SYSTEM \"http://www.IBM.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">", tdmQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", tdmNoQuirks},
        // The HTML 2.1E and HTML 3 public identifiers of the IETF are not among the quirks prefixes.
        {"<!DOCTYPE html PUBLIC \"-//IETF//DTD HTML 2.1E//EN\">", tdmNoQuirks},
        {"<!DOCTYPE html PUBLIC \"-//IETF//DTD HTML 3//EN\">", tdmNoQuirks},
        // Only a DOCTYPE that comes first counts.
        {"x<!DOCTYPE html>", tdmQuirks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Doctype);
        EXPECT_EQ(TovikParseHtml(c.Doctype)->DocumentMode, c.Mode);
    }
}

TEST(TovikTreeBuilder, QuirksModeKeepsATableInsideAParagraph) {
    EXPECT_EQ(Body("<p><table>"), "<p>\n  <table>");
    EXPECT_EQ(Body("<!DOCTYPE html><p><table>"), "<p>\n<table>");
}

TEST(TovikTreeBuilder, DumpShowsDoctypeCommentsAttributesAndNamespaces) {
    const std::string html = "<!--first--><!DOCTYPE html PUBLIC \"p\" \"s\"><html lang=en>"
                             "<body b=2 a=1><svg viewBox=\"0 0 1 1\"></svg><math></math></body></html><!--last-->";
    EXPECT_EQ(TovikDumpHtmlTree(*TovikParseHtml(html)), "| <!-- first -->\n"
                                                        "| <!DOCTYPE html \"p\" \"s\">\n"
                                                        "| <html>\n"
                                                        "|   lang=\"en\"\n"
                                                        "|   <head>\n"
                                                        "|   <body>\n"
                                                        "|     a=\"1\"\n"
                                                        "|     b=\"2\"\n"
                                                        "|     <svg svg>\n"
                                                        "|       viewBox=\"0 0 1 1\"\n"
                                                        "|     <math math>\n"
                                                        "| <!-- last -->\n");
}

TEST(TovikTreeBuilder, CommentsAfterBodyAndHtmlEndTags) {
    EXPECT_EQ(TovikDumpHtmlTree(*TovikParseHtml("<body></body><!--a--></html><!--b-->")), "| <html>\n"
                                                                                          "|   <head>\n"
                                                                                          "|   <body>\n"
                                                                                          "|   <!-- a -->\n"
                                                                                          "| <!-- b -->\n");
}

// White space waits in the text buffer; it lands in the element that was current when it came,
// even when that element is closed before the next element is inserted.
TEST(TovikTreeBuilder, BufferedSpaceStaysInItsElement) {
    EXPECT_EQ(TovikDumpHtmlTree(*TovikParseHtml("<head><noscript> x")), "| <html>\n"
                                                                        "|   <head>\n"
                                                                        "|     <noscript>\n"
                                                                        "|       \" \"\n"
                                                                        "|   <body>\n"
                                                                        "|     \"x\"\n");
    EXPECT_EQ(Body("<table><colgroup> x"), "\"x\"\n<table>\n  <colgroup>\n    \" \"");
}

TEST(TovikTreeBuilder, TextNodeKinds) {
    const std::unique_ptr<TTovikHtmlNode> document = TovikParseHtml("<p> \t</p><p> x</p>");
    const TTovikHtmlNode& body = BodyOf(*document);
    ASSERT_EQ(body.Children().size(), 2u);
    EXPECT_EQ(body.Children()[0]->Children()[0]->NodeType, hntWhiteSpace);
    // Space and then a letter, with an ignored end tag between: one text node.
    const std::unique_ptr<TTovikHtmlNode> joined = TovikParseHtml("<p> </x>x");
    const TTovikHtmlNode& p = *BodyOf(*joined).Children()[0];
    ASSERT_EQ(p.Children().size(), 1u);
    EXPECT_EQ(p.Children()[0]->NodeType, hntText);
    EXPECT_EQ(p.Children()[0]->Data, " x");
}

// Open templates at the end of the input are closed by the in-template rule, one after the other,
// and the document still gets its body.
TEST(TovikTreeBuilder, UnclosedTemplatesAreClosedAtTheEnd) {
    EXPECT_EQ(TovikDumpHtmlTree(*TovikParseHtml("<template><template><div>x")), "| <html>\n"
                                                                                "|   <head>\n"
                                                                                "|     <template>\n"
                                                                                "|       <template>\n"
                                                                                "|         <div>\n"
                                                                                "|           \"x\"\n"
                                                                                "|   <body>\n");
    EXPECT_EQ(Body("<body><template><table><td>x"),
              "<template>\n  <table>\n    <tbody>\n      <tr>\n        <td>\n          \"x\"");
}

TEST(TovikTreeBuilder, HiddenInputKeepsFramesetAllowed) {
    EXPECT_EQ(TovikDumpHtmlTree(*TovikParseHtml("<input type=Hidden><frameset>")), "| <html>\n"
                                                                                   "|   <head>\n"
                                                                                   "|   <frameset>\n");
    EXPECT_EQ(Body("<input type=text><frameset>"), "<input>\n  type=\"text\"");
}

// Noah's Ark: at most three equal elements after the last marker are reopened; elements that differ
// in an attribute value count apart.
TEST(TovikTreeBuilder, AtMostThreeEqualFormattingElementsAreReopened) {
    EXPECT_EQ(Body("<p><b><b><b><b>x<p>y"), "<p>\n  <b>\n    <b>\n      <b>\n        <b>\n          \"x\"\n"
                                            "<p>\n  <b>\n    <b>\n      <b>\n        \"y\"");
    EXPECT_EQ(Body("<p><b><b><b><b id=4>x<p>y"),
              "<p>\n  <b>\n    <b>\n      <b>\n        <b>\n          id=\"4\"\n          \"x\"\n"
              "<p>\n  <b>\n    <b>\n      <b>\n        <b>\n          id=\"4\"\n          \"y\"");
}

// The list of active formatting elements holds at most 16 entries: of 17 pairwise different
// formatting elements the oldest is not reopened.
TEST(TovikTreeBuilder, FormattingListKeepsSixteenEntries) {
    std::string html = "<p>";
    for (int i = 0; i < 17; ++i)
        html += "<b id=" + std::to_string(i) + ">";
    html += "x<p>y";
    const std::unique_ptr<TTovikHtmlNode> document = TovikParseHtml(html);
    const TTovikHtmlNode& body = BodyOf(*document);
    ASSERT_EQ(body.Children().size(), 2u);
    int depth = 0;
    const TTovikHtmlNode* innermost = Innermost(*body.Children()[1], "b", depth);
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(innermost->GetAttribute("id"), "16");
    EXPECT_EQ(body.Children()[1]->Children()[0]->GetAttribute("id"), "1");
    ASSERT_EQ(innermost->Children().size(), 1u);
    EXPECT_EQ(innermost->Children()[0]->Data, "y");
}

// Beyond 512 open elements no start tag nests a further element, and the end tags of the dropped
// start tags (up to 64 remembered) are dropped with them.
TEST(TovikTreeBuilder, DepthLimit) {
    const struct {
        int Divs;
        int EndTagsBeforeMarker;
        int MarkerDepth; // nesting of the div holding the marker text
    } cases[] = {
        // 40 dropped and 40 end tags swallowed: the 45th end tag has closed 5 real divs.
        {550, 45, 505},
        // 90 dropped but only 64 remembered: the 70th end tag has closed 6 real divs.
        {600, 70, 504},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Divs);
        const std::string html = Repeat("<div>", c.Divs) + "x" + Repeat("</div>", c.EndTagsBeforeMarker) + "y" +
                                 Repeat("</div>", c.Divs - c.EndTagsBeforeMarker) + "z";
        const std::unique_ptr<TTovikHtmlNode> document = TovikParseHtml(html);
        const TTovikHtmlNode& body = BodyOf(*document);
        int depth = 0;
        const TTovikHtmlNode* innermost = Innermost(body, "div", depth);
        EXPECT_EQ(depth, 510);
        ASSERT_EQ(innermost->Children().size(), 1u);
        EXPECT_EQ(innermost->Children()[0]->Data, "x");
        // Follow the last child down to the div that holds "y".
        const TTovikHtmlNode* node = &body;
        int markerDepth = 0;
        while (node->Children().front()->NodeType == hntElement && node->Children().back()->Data != "y") {
            node = node->Children().front().get();
            ++markerDepth;
        }
        EXPECT_EQ(markerDepth, c.MarkerDepth);
        EXPECT_EQ(body.Children().back()->Data, "z");
    }
}

TEST(TovikTreeBuilder, AtTheDepthLimitVoidElementsStillComeAndOthersAreDropped) {
    const std::string html = Repeat("<div>", 520) + "<br><img><span>a</span>b";
    const std::unique_ptr<TTovikHtmlNode> document = TovikParseHtml(html);
    int depth = 0;
    const TTovikHtmlNode* innermost = Innermost(BodyOf(*document), "div", depth);
    ASSERT_EQ(depth, 510);
    std::string children;
    for (const auto& child : innermost->Children())
        children += (child->NodeType == hntElement ? "<" + child->Name + ">" : child->Data) + " ";
    EXPECT_EQ(children, "<br> <img> ab ");
}

// Hostile input stays cheap: the end-of-file token is processed a bounded number of times, and the
// nesting limit bounds the work of deeply nested templates, tables and formatting elements.
TEST(TovikTreeBuilder, HostileNestingEndsWithATree) {
    for (const std::string& html : {Repeat("<template>", 2000), Repeat("<table><td>", 2000),
                                    Repeat("<a><p>", 2000) + Repeat("</a>", 2000), Repeat("<svg><math>", 2000)}) {
        SCOPED_TRACE(html.substr(0, 20));
        const std::unique_ptr<TTovikHtmlNode> document = TovikParseHtml(html);
        ASSERT_FALSE(document->Children().empty());
        EXPECT_EQ(document->Children().back()->Name, "html");
    }
}

// Repeated html and body tags add each attribute that their element lacks, in the order written; the
// first value stays. A page of 80,000 body tags, each with a new attribute and the ones before it
// again, is merged through a set of the names (searching the growing list took 23 s).
TEST(TovikTreeBuilder, RepeatedHtmlAndBodyTagsAddEachNewAttributeOnce) {
    const auto attributes = [](const TTovikHtmlNode& element) {
        std::string out;
        for (const TTovikHtmlAttribute& attribute : element.Attributes)
            out += attribute.Name + "=" + attribute.Value + " ";
        return out;
    };
    const std::unique_ptr<TTovikHtmlNode> small =
        TovikParseHtml("<html a=1><body b=1>x<html b=2 a=2 c=2><body c=3 b=3 d=3><p><html d=4 a=4><body e=5 b=5 e=6>");
    const TTovikHtmlNode& html = *small->Children().back();
    EXPECT_EQ(attributes(html), "a=1 b=2 c=2 d=4 ");
    EXPECT_EQ(attributes(BodyOf(*small)), "b=1 c=3 d=3 e=5 ");

    constexpr int kTags = 80000;
    std::string page = "<body>";
    for (int i = 0; i < kTags; ++i)
        page += "<body a" + std::to_string(i) + "=" + std::to_string(i) + (i > 0 ? " a0=x>" : ">");
    const std::unique_ptr<TTovikHtmlNode> large = TovikParseHtml(std::move(page));
    const TTovikHtmlNode& body = BodyOf(*large);
    ASSERT_EQ(body.Attributes.size(), std::size_t(kTags));
    EXPECT_EQ(body.GetAttribute("a0"), "0");
    EXPECT_EQ(std::string_view(body.Attributes.back().Name), "a" + std::to_string(kTags - 1));
}

} // namespace
