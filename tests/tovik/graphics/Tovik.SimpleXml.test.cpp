/*
 * Checks TovikParseXml and the node classes it builds, mostly by comparing trees as text. Table
 * tests hand rows of markup and expected trees to RunCases, which calls Parse for each row; Parse
 * runs the parser, and DumpNode writes the tree while checking its parent, sibling and last-child
 * links. Tests that need one attribute, the depth or the node pointers work on the document
 * directly and keep it alive while they hold references into it. The nesting tests build their
 * input with Nested, and the closing tests link nodes by hand without the parser.
 */
#include "Tovik.SimpleXml.h"

#include <gtest/gtest.h>

namespace {

// The tree under node as text, one node per line indented by two spaces a level: an element as its
// name and attributes (name="value"), a text node as its quoted value. Checks the links on the way.
void DumpNode(const TDOMNode& node, int level, std::string& out) {
    out.append(2 * level, ' ');
    if (node.NodeType == kDomTextNode) {
        // The value is written without escaping, so a line break or quote inside a text shows up
        // raw in the expected trees: the text "\n x \n" spreads over three lines of the dump.
        out += '"' + node.NodeValue + "\"\n";
    } else {
        // The node type alone decides this cast: whatever is not a text node is taken to be a
        // TDOMElement.
        const auto& element = static_cast<const TDOMElement&>(node);
        out += element.TagName;
        // Names and values are parallel arrays paired by index, and the loop below reads
        // AttrValues up to the size of AttrNames.
        EXPECT_EQ(element.AttrNames.size(), element.AttrValues.size());
        for (std::size_t i = 0; i < element.AttrNames.size(); ++i)
            out += ' ' + element.AttrNames[i] + "=\"" + element.AttrValues[i] + '"';
        out += '\n';
    }
    // Trails one node behind child. It starts null, so the first child must have no previous
    // sibling, and after the loop it must equal LastChild, which covers a node without children
    // too: both are null.
    const TDOMNode* previous = nullptr;
    for (const TDOMNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        EXPECT_EQ(child->ParentNode(), &node);
        EXPECT_EQ(child->PreviousSibling(), previous);
        DumpNode(*child, level + 1, out);
        previous = child;
    }
    EXPECT_EQ(node.LastChild(), previous);
}

// The dump of the parsed document's root, or "null" when there is none.
std::string Parse(std::string_view text) {
    // The document owns the tree, so the dump is built as a string of its own before the document
    // goes out of scope.
    const std::unique_ptr<TXMLDocument> document = TovikParseXml(std::string(text));
    if (document == nullptr)
        return "null";
    EXPECT_NE(document->DocumentElement, nullptr);
    EXPECT_EQ(document->DocumentElement->ParentNode(), nullptr);
    std::string out;
    DumpNode(*document->DocumentElement, 0, out);
    return out;
}

// One row: a name for the failure message, the markup, and the expected dump, where "null" means
// that no document comes back.
struct TXmlCase {
    const char* name;
    std::string_view text;
    std::string_view tree;
};

// Takes a pointer range so that tables of different lengths can share it. EXPECT lets the rows
// after a failed one still run, and the trace tells which row failed.
void RunCases(const TXmlCase* begin, const TXmlCase* end) {
    for (const TXmlCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(Parse(c->text), c->tree);
    }
}

// A document exists only once a root element is found. In "<!-- <svg/>" the comment has no end, so
// the svg inside is not seen and the result is null; plain text before the root gives null as
// well, while white space and control bytes are passed over. A declaration may hold others: the
// DOCTYPE row ends at its own ">" and not at the first one inside its brackets.
TEST(TovikParseXml, PrologIsSkippedUpToTheRootElement) {
    static const TXmlCase cases[] = {
        {"everything before the root",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a comment -->\n"
         "<!DOCTYPE svg [<!ENTITY e \"x\"><!ELEMENT svg ANY>]>\n<svg/>",
         "svg\n"},
        {"processing instruction with > inside", "<?pi a > b ?><svg/>", "svg\n"},
        {"CDATA before the root is a declaration", "<![CDATA[x]]> <svg/>", "svg\n"},
        {"leading white space and control bytes", "\x01\t\n <svg/>", "svg\n"},
        {"text before the root", "text <svg/>", "null"},
        {"empty", "", "null"},
        {"only a prolog", "<?xml version=\"1.0\"?><!-- c -->  ", "null"},
        {"unterminated comment", "<!-- <svg/>", "null"},
        {"no name after <", "< svg/>", "null"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "null"},
        {"what follows the root is ignored", "<a/><b/>text", "a\n"},
        {"root end tag ends the parse", "<a>x</a><b/>", "a\n  \"x\"\n"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// A name loses what stands before its first colon and no more: "a:b:c" becomes "b:c". Tag names
// are also lowercased, so clipPath is stored as "clippath", while attribute names such as viewBox
// keep their letter case. Hence xmlns:svg ends up as a plain attribute "svg".
TEST(TovikParseXml, NamesLosePrefixesAndTagNamesTheirCase) {
    EXPECT_EQ(Parse("<svg:SVG xmlns:svg=\"ns\" xlink:href=\"#a\" xml:space=\"preserve\" viewBox=\"0 0 1 1\">"
                    "<svg:g/><clipPath a:b:c=\"1\"/><a:b:rect/></svg:SVG>"),
              "svg svg=\"ns\" href=\"#a\" space=\"preserve\" viewBox=\"0 0 1 1\"\n"
              "  g\n"
              "  clippath b:c=\"1\"\n"
              "  b:rect\n");
}

// A value must be quoted. In "width=100/" width gets an empty value and 100 is then read as the
// next name; a name without a value gets its own name as value, hence 100="100". A slash ends the
// tag even without ">" after it: "<a/b>" stores an empty a, and "b>" becomes text of the parent.
TEST(TovikParseXml, AttributeSyntax) {
    static const TXmlCase cases[] = {
        {"quotes of both kinds", "<a x=\"1\" y='2' z = \"3\"/>", "a x=\"1\" y=\"2\" z=\"3\"\n"},
        {"the other quote inside a value", "<a x='say \"hi\"' y=\"it's\"/>", "a x=\"say \"hi\"\" y=\"it's\"\n"},
        {"repeated names are kept twice", "<a x=\"1\" x=\"2\"/>", "a x=\"1\" x=\"2\"\n"},
        {"unquoted value", "<a width=100/>", "a width=\"\" 100=\"100\"\n"},
        {"name without value", "<a disabled b=\"1\">", "a disabled=\"disabled\" b=\"1\"\n"},
        {"stray = is skipped", "<a = x=\"1\"/>", "a x=\"1\"\n"},
        {"quote starts a name", "<a \"x\"/>", "a \"x\"=\"\"x\"\"\n"},
        {"white space inside the value is kept", "<a x=\" 1\n2 \"/>", "a x=\" 1\n2 \"\n"},
        {"unclosed value runs to the end", "<a x=\"1/>", "a x=\"1/>\"\n"},
        {"slash not followed by >", "<r><a/b></r>", "r\n  a\n  \"b>\"\n"},
        {"> in a value", "<a x=\"1>2\"/>", "a x=\"1>2\"\n"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// An absent attribute and an empty one both give "", so callers cannot tell them apart by this
// method. The third attribute, a second "id", is stored but not reached by name.
TEST(TDOMElement, GetAttributeIsCaseSensitiveAndTakesTheFirst) {
    const auto document = TovikParseXml("<a id=\"1\" ID=\"2\" id=\"3\" e=\"\"/>");
    ASSERT_NE(document, nullptr);
    const TDOMElement& a = *document->DocumentElement;
    EXPECT_EQ(a.GetAttribute("id"), "1");
    EXPECT_EQ(a.GetAttribute("ID"), "2");
    EXPECT_EQ(a.GetAttribute("Id"), "");
    EXPECT_EQ(a.GetAttribute("e"), "");
}

// A reference as written in an attribute value, and the UTF-8 bytes GetAttribute must give for it.
struct TReferenceCase {
    std::string_view value; // written inside <a v='...'/>
    std::string_view decoded;
};

// Surrogates and numbers above 0x10FFFF, even ones too long for an integer, decode to U+FFFD (EF
// BF BD), whereas 0 and malformed digits leave the reference as it was written.
TEST(TovikParseXml, CharacterReferences) {
    // The zeros change only the length: both names stand for 65, the letter A, so the differing
    // results of the last two rows come from the length limit alone.
    const std::string name33 = "#" + std::string(30, '0') + "65"; // 33 bytes: still a reference
    const std::string name34 = "#" + std::string(31, '0') + "65"; // 34 bytes: too long to look at
    const std::string long33 = "&" + name33 + ";";
    const std::string long34 = "&" + name34 + ";";
    // Not static, unlike the other tables: the last two rows are views into the local strings
    // long33 and long34.
    const TReferenceCase cases[] = {
        {"&lt;&#65;&#x42;&amp;", "<AB&"},
        {"&gt;&quot;&apos;", ">\"'"},
        {"&#X4a;&#x4A;&#0074;", "JJJ"},
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&#1;", "\x01"},
        {"&#xD800;&#xDFFF;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#x110000;&#99999999999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        // Kept as written: other names, letter case, a value of 0, no digits, bad digits.
        {"&nbsp;&LT;&Amp;", "&nbsp;&LT;&Amp;"},
        {"&#0;&#x0;&#;&#x;&#12a;&#-1;&#x1g;", "&#0;&#x0;&#;&#x;&#12a;&#-1;&#x1g;"},
        // A lone "&" stays: at a space, at "<", at the end, before another "&".
        {"& x", "& x"},
        {"a&lt<", "a&lt<"},
        {"&amp", "&amp"},
        {"&&lt;", "&&lt;"}, // the name runs to ";" over the second "&": an unknown name
        {"&a\tb;", "&a\tb;"},
        {long33, "A"},
        {long34, long34},
    };
    for (const TReferenceCase& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is wrapped in single quotes, so a row may contain double quotes or "<" but no
        // raw single quote, which would end the value early.
        const auto document = TovikParseXml("<a v='" + std::string(c.value) + "'/>");
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->DocumentElement->GetAttribute("v"), c.decoded);
    }
}

TEST(TovikParseXml, ReferenceScanStopsAtTheClosingQuote) {
    // The scan of "&b" ends at the quote, so the value ends there too.
    EXPECT_EQ(Parse("<a v=\"x&b\" c=\";\"/>"), "a v=\"x&b\" c=\";\"\n");
    // Decoded references join the text around them in a single node; only the element b splits the
    // content into two text nodes.
    EXPECT_EQ(Parse("<a>1 &lt; 2 &amp;&amp; &unknown; <b/>&#x41;</a>"), "a\n  \"1 < 2 && &unknown; \"\n  b\n  \"A\"\n");
}

// Skipped constructs still end a text node, so "1<!-- -->2" gives two nodes and not "12". A
// declaration counts inner angle brackets: "<!ELEMENT <x> d>" ends at the second ">". Text of
// white space only is dropped except directly inside text and tspan, in either letter case, and
// that is judged after decoding, so "&#32;" is dropped too.
TEST(TovikParseXml, ContentConstructs) {
    static const TXmlCase cases[] = {
        {"CDATA keeps everything as written", "<a><![CDATA[ x &lt; <b> ]]></a>", "a\n  \" x &lt; <b> \"\n"},
        {"empty CDATA adds nothing", "<a><![CDATA[]]></a>", "a\n"},
        {"unterminated CDATA runs to the end", "<a><![CDATA[x</a>", "a\n  \"x</a>\"\n"},
        {"comments, processing instructions and declarations are skipped",
         "<a>1<!-- <b/> -->2<?pi <c/> ?>3<!ELEMENT <x> d>4</a>", "a\n  \"1\"\n  \"2\"\n  \"3\"\n  \"4\"\n"},
        {"unterminated comment swallows the rest", "<a><b/><!-- </a><c/>", "a\n  b\n"},
        {"a stray < is dropped", "<a>x < y</a>", "a\n  \"x \"\n  \" y\"\n"},
        {"white space between elements is dropped", "<a>\n  <b/>\n  <c> </c>\n</a>", "a\n  b\n  c\n"},
        {"text with white space keeps it", "<a>\n x \n</a>", "a\n  \"\n x \n\"\n"},
        {"white space inside text and tspan is kept",
         "<svg> <text> <tspan> </tspan> <TSPAN>\t</TSPAN></text> <g> </g></svg>",
         "svg\n  text\n    \" \"\n    tspan\n      \" \"\n    \" \"\n    tspan\n      \"\t\"\n  g\n"},
        {"decoded white space is white space", "<a>&#32;<b/></a>", "a\n  b\n"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// End tags are not matched by name. In the first row "</a>" closes b, so "2" lands in a; "</b>"
// then closes a, the root, and "3</a>" is ignored. Whatever is still open when the input ends is
// kept with what it has so far.
TEST(TovikParseXml, MalformedMarkupIsRepaired) {
    static const TXmlCase cases[] = {
        {"any end tag closes the current element", "<a><b>1</a>2</b>3</a>", "a\n  b\n    \"1\"\n  \"2\"\n"},
        {"end tag without >", "<a><b></b", "a\n  b\n"},
        {"end tag with attributes", "<a><b></b x=\"1\">2</a>", "a\n  b\n  \"2\"\n"},
        {"open elements close at the end", "<svg><g><rect x=\"1\">t", "svg\n  g\n    rect x=\"1\"\n      \"t\"\n"},
        {"tag cut off inside a value", "<svg><rect x=\"1", "svg\n  rect x=\"1\"\n"},
        {"tag cut off after its name", "<svg><rect", "svg\n  rect\n"},
        {"invalid UTF-8 becomes U+FFFD", "<a b=\"\xC3\x28\">\xFF</a>", "a b=\"\xEF\xBF\xBD(\"\n  \"\xEF\xBF\xBD\"\n"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// The number of levels of the tree under node, node counting 1, and whether the deepest chain ends
// in an element without children.
int Depth(const TDOMNode& node) {
    // Recurses once per level, which suits trees cut off by the parser but not the 200,000-level
    // chain built by hand further down.
    int depth = 1;
    for (const TDOMNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
        depth = std::max(depth, 1 + Depth(*child));
    return depth;
}

// The ids count from 1 at the outermost g, so inside a root element the g with id n stands at
// level n + 1.
std::string Nested(int levels, std::string_view inner) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<g id=\"" + std::to_string(i + 1) + "\">";
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += "</g>";
    return text;
}

TEST(TovikParseXml, NestingIsCutAfter256Levels) {
    // The g with id 256 is at level 257 and is the last one stored; the 43 below it and the text
    // are skipped. The rect comes back as a child of svg only if all their end tags were counted.
    const auto document = TovikParseXml("<svg>" + Nested(299, "<text>deep</text>") + "<rect/></svg>");
    ASSERT_NE(document, nullptr);
    const TDOMElement& svg = *document->DocumentElement;
    EXPECT_EQ(Depth(svg), 257);

    const TDOMNode* node = &svg;
    // Takes 256 steps down from level 1. ASSERT stops the test before a missing child is
    // dereferenced.
    for (int level = 1; level < 257; ++level) {
        ASSERT_NE(node->FirstChild(), nullptr) << level;
        node = node->FirstChild();
    }
    const auto& deepest = static_cast<const TDOMElement&>(*node);
    EXPECT_EQ(deepest.GetAttribute("id"), "256"); // level 257: stored with its attributes, no content
    EXPECT_EQ(deepest.FirstChild(), nullptr);
    // Parsing goes on in the right element after the skipped part.
    ASSERT_NE(svg.LastChild(), nullptr);
    EXPECT_EQ(static_cast<const TDOMElement*>(svg.LastChild())->TagName, "rect");
    // Together with the rect check this proves that svg has exactly two children, the g chain and
    // the rect.
    EXPECT_EQ(svg.FirstChild()->NextSibling(), svg.LastChild());
}

TEST(TovikParseXml, SkippedContentCountsOnlyRealTags) {
    // Inside the skipped element: a self-closing tag, quoted ">" and "/>", and end tags hidden in a
    // comment, a CDATA section, a processing instruction and a declaration must not end it early.
    const std::string inner = "<a/><b x=\"/>\" y='>'>"
                              "<!-- </g></g> --><![CDATA[</g></g>]]><?pi </g> ?><!X </g> >"
                              "</b><c></c>";
    // With 256 levels the innermost g is the first whose content is skipped, so inner is all
    // skipped content. One hidden "</g>" counted too many would close svg before the rect; one
    // start tag too many would pull the rect into the skipped part.
    const auto document = TovikParseXml("<svg>" + Nested(256, inner) + "<rect/></svg>");
    ASSERT_NE(document, nullptr);
    const TDOMElement& svg = *document->DocumentElement;
    EXPECT_EQ(Depth(svg), 257);
    ASSERT_NE(svg.LastChild(), nullptr);
    EXPECT_EQ(static_cast<const TDOMElement*>(svg.LastChild())->TagName, "rect");
}

// The tails follow the closed g elements, directly inside svg. Whatever a tail adds there is at
// level 2 at most, so the depth stays 257 and a document still comes back.
TEST(TovikParseXml, SkippedContentCutOffByTheEnd) {
    for (const char* tail : {"<b", "<b x=\">", "</g", "<!-- x", "<![CDATA[", "<?"}) {
        SCOPED_TRACE(tail);
        const auto document = TovikParseXml("<svg>" + Nested(256, "") + tail);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(Depth(*document->DocumentElement), 257);
    }
}

// AppendChild takes ownership and returns a plain pointer, which stays usable as long as the
// parent lives.
TEST(TDOMNode, AppendChildLinksSiblingsAndParent) {
    TDOMElement parent;
    TDOMNode* first = parent.AppendChild(std::make_unique<TDOMNode>(kDomTextNode));
    TDOMNode* second = parent.AppendChild(std::make_unique<TDOMElement>());
    // Appending null returns null and leaves the list as it was: LastChild is still second
    // afterwards.
    EXPECT_EQ(parent.AppendChild(nullptr), nullptr);
    EXPECT_EQ(parent.FirstChild(), first);
    EXPECT_EQ(parent.LastChild(), second);
    EXPECT_EQ(first->NextSibling(), second);
    EXPECT_EQ(second->PreviousSibling(), first);
    EXPECT_EQ(first->PreviousSibling(), nullptr);
    EXPECT_EQ(second->NextSibling(), nullptr);
    EXPECT_EQ(first->ParentNode(), &parent);
    EXPECT_EQ(second->NodeType, kDomElementNode);
    EXPECT_EQ(parent.ParentNode(), nullptr);
}

// A destructor that called itself for each level would need 200,000 nested calls here. The test
// passes by surviving the reset, so it has nothing to compare at the end.
TEST(TDOMNode, DeepAndWideTreesAreFreedWithoutRecursion) {
    // A chain far deeper than the call stack could follow, and a node with many children.
    auto root = std::make_unique<TDOMElement>();
    TDOMNode* node = root.get();
    for (int i = 0; i < 200000; ++i)
        node = node->AppendChild(std::make_unique<TDOMElement>());
    // These become siblings of the first link of the chain, so freeing has to handle depth and
    // width in one tree.
    for (int i = 0; i < 50000; ++i)
        root->AppendChild(std::make_unique<TDOMNode>(kDomTextNode));
    root.reset();
    SUCCEED();
}

} // namespace
