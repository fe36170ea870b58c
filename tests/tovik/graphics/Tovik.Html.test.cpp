#include "Tovik.Html.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TSniffCase {
    std::string_view text;
    bool expected;
};

TEST(TovikIsLikelySvg, LooksPastThePrologForAnSvgStartTag) {
    using namespace std::string_view_literals;
    const TSniffCase cases[] = {
        {"<svg", true},
        {"<sv", false}, // shorter than 4 bytes
        {"", false},
        {"  \n\t<SVG xmlns=\"http://www.w3.org/2000/svg\">", true},
        {"<sVg", true},
        {"<svgx", true}, // nothing is required after the four bytes
        {"\x01\x1F <svg"sv, true},
        {"\0<svg"sv, true},
        {"\xEF\xBB\xBF<svg>", true},
        {"\xEF\xBB\xBF<sv", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg>", true},
        {"<?xml version=\"1.0\"", false}, // unterminated declaration
        {"<!-- a comment --> <!-- another --><svg>", true},
        {"<!-- <svg> is inside the comment", false},
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://x/svg11.dtd\">\n<svg>", true},
        {"<!doctype svg><Svg>", true},
        {"<!DOCTYPE svg \"a > b\" 'c > d'><svg>", true},
        {"<!DOCTYPE svg [\n<!ENTITY e \"<g>\">\n<!-- ] > -->\n<!ELEMENT svg ANY>\n]><svg>", true},
        {"<!DOCTYPE svg [ <!ENTITY e \"x\"> ]", false}, // never closed
        {"<!DOCTYPE svg ]]> <svg>", true},              // a stray "]" does not go below 0
        {"<html><svg>", false},
        {"<!DOCTYPE html><html><body><svg>", false},
        // An HTML doctype decides for HTML, even when an svg picture comes first.
        {"<!DOCTYPE html><svg width=20 height=20><circle r=5/></svg><h1>Title</h1>", false},
        {"<!doctype HTML>\n<svg></svg>", false},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\"><svg>", false},
        {"<!DOCTYPE htmlx><svg>", true},
        // Content after the root's end tag means HTML; nested svg elements, comments, CDATA and
        // quoted ">" do not end the root early.
        {"<svg><rect/></svg><p>text</p>", false},
        {"<svg><svg></svg><g/></svg> <!-- done --> <?pi?>\n", true},
        {"<svg><svg></svg></svg>tail", false},
        {"<svg><!-- </svg> --><![CDATA[</svg>]]><text a=\"</svg>\">x</text></svg>", true},
        {"<svg/><p>", false},
        {"<svg><g>left open", true},
        {"text <svg>", false},
        {"<s", false},
        {"    <", false},
    };
    for (const TSniffCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(TovikIsLikelySvg(c.text), c.expected);
    }
}

TEST(TovikDataLooksLikeSvg, JudgesTheFirst4096Bytes) {
    const std::string svg = "<svg/>";
    EXPECT_TRUE(TovikDataLooksLikeSvg(svg.data(), static_cast<int32_t>(svg.size())));
    EXPECT_FALSE(TovikDataLooksLikeSvg(nullptr, 6));
    EXPECT_FALSE(TovikDataLooksLikeSvg(svg.data(), 0));
    EXPECT_FALSE(TovikDataLooksLikeSvg(svg.data(), -1));
    EXPECT_FALSE(TovikDataLooksLikeSvg(svg.data(), 3)); // only the size given counts

    // The svg start tag after a long comment: found when it begins inside the window.
    for (const auto& [commentBytes, expected] :
         {std::pair{4000, true}, std::pair{4085, true}, std::pair{4086, false}, std::pair{5000, false}}) {
        SCOPED_TRACE(commentBytes);
        const std::string data = "<!--" + std::string(commentBytes, 'x') + "--><svg>";
        EXPECT_EQ(TovikDataLooksLikeSvg(data.data(), static_cast<int32_t>(data.size())), expected);
        EXPECT_TRUE(TovikIsLikelySvg(data)); // text is judged whole
    }
}

} // namespace
