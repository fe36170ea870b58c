// The element kinds of the table, tr, td and th tags. They add no layout of their own (the table
// boxes do that): they turn the presentational attributes of HTML tables into declarations of their
// own style, and the table element keeps only the children a parsed table can hold. The rest of
// table presentation (displays, spacing, border colours and styles, bold th) comes from the master
// style sheet; column and row spans and col widths are read by the table box.
#pragma once

#include "Tovik.HtmlTag.h"

#include <string>

class TTovikElTable : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    // The rules attribute (lower-cased), cellpadding and border as written; filled when the
    // attributes are parsed, before the cells read them.
    std::string Rules;
    std::string CellPadding;
    std::string Border;

    // Keeps only the children that HTML tree building puts into a table: the row groups, caption
    // and colgroup, and the style, script, template and hidden input elements it inserts there
    // (those make no box). White space and stray content between the parts are refused.
    bool AppendChild(TTovikElement* element) override;
    // width, height, cellspacing, border, bgcolor, align center, frame; rules, cellpadding and
    // border are kept for the cells, and rules other than none collapses the borders.
    void ParseOwnAttributes() override;
};

// height, align, valign and bgcolor of a row.
class TTovikElTr : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

// width, height, background, bgcolor, align (the row's when the cell has none; th centres and td
// aligns left otherwise) and valign of a cell, and the padding, border style and rules its table
// gives its cells.
class TTovikElTd : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

// The nearest ancestor (parent first) that is a table element, or null.
TTovikElTable* FindAncestorTable(const TTovikElement* element);

// The text as the body of a CSS string in single quotes: quote, backslash and line breaks escaped.
std::string TovikCssStringEscape(std::string_view text);
