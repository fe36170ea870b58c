/*
 * Turns the presentational attributes of tables, rows and cells into declarations of each
 * element's own style, and limits which children a table takes. A table's attributes have to be
 * parsed before its cells': the table stores its rules, cell padding and border strings, and each
 * cell walks up its ancestors to the nearest table to read them. A cell also takes its parent's
 * align attribute when it has none.
 */
#include "Tovik.ElTable.h"

#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

namespace {

// An empty value adds no declaration, so a missing attribute, read with the default "", leaves the
// property to the other sources of style.
void AddIfSet(TTovikStyle& style, int32_t property, std::string_view value) {
    if (!value.empty())
        style.AddProperty(property, value, "", false);
}

void AddNone(TTovikStyle& style, std::initializer_list<int32_t> properties) {
    for (const int32_t property : properties)
        style.AddProperty(property, "none", "", false);
}

} // namespace

std::string TovikCssStringEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Of the two quotes only the single one is escaped, so the result fits only between single
        // quotes.
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n' || c == '\r' || c == '\f') {
            // A line break cannot stand in a CSS string: a hex escape ended by a space.
            out += '\\';
            // The shift binds tighter than the mask: a line feed, 0x0a, gives the digits 0 and a,
            // so \0a and the space. Without that space a following hex digit would be read as part
            // of the escape.
            out += kHex[static_cast<unsigned char>(c) >> 4 & 0xf];
            out += kHex[static_cast<unsigned char>(c) & 0xf];
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The search starts at the parent, so a table passed in yields the table around it and not itself.
// A null element yields null.
TTovikElTable* FindAncestorTable(const TTovikElement* element) {
    for (TTovikElement* ancestor = element != nullptr ? element->Parent() : nullptr; ancestor != nullptr;
         ancestor = ancestor->Parent())
        if (auto* table = dynamic_cast<TTovikElTable*>(ancestor))
            return table;
    return nullptr;
}

// ---- table ----

bool TTovikElTable::AppendChild(TTovikElement* element) {
    if (element == nullptr)
        return false;
    // A tr straight under the table is refused like stray text: rows have to come inside a row
    // group. A refused element gets false and is not handed to the base class.
    switch (element->GetTag()) {
    case tsid_tbody:
    case tsid_tfoot:
    case tsid_thead:
    case tsid_caption:
    case tsid_colgroup:
    case tsid_style:
    case tsid_script:
    case tsid_template:
        return TTovikHtmlTag::AppendChild(element);
    case tsid_input:
        if (TovikEqualI(element->GetAttr("type", ""), "hidden"))
            return TTovikHtmlTag::AppendChild(element);
        return false;
    default:
        return false;
    }
}

void TTovikElTable::ParseOwnAttributes() {
    MapToDimensionPropertyIgnoreZero(tsid_width, GetAttr("width", ""));
    MapToDimensionProperty(tsid_height, GetAttr("height", ""));
    MapToPixelLengthProperty(tsid_border_spacing, GetAttr("cellspacing", ""));
    // A border attribute without a number draws a 1px border.
    if (FindAttr("border") != nullptr)
        MapToPixelLengthPropertyWithDefault(tsid_border_width, GetAttr("border", ""), 1);
    AddIfSet(OwnStyle, tsid_background_color, TovikLegacyColor(GetAttr("bgcolor", "")));
    const std::string align = GetAttr("align", "");
    // Only center is mapped here, as auto margins on both sides; other align values add nothing.
    if (align.size() == 6 && TovikEqualI(align, "center")) {
        OwnStyle.AddProperty(tsid_margin_right, "auto", "", false);
        OwnStyle.AddProperty(tsid_margin_left, "auto", "", false);
    }
    // The frame values other than void, border and box only take sides away: they show where a
    // border style comes from elsewhere (the outset border of a table with a border attribute).
    const std::string frame = TovikLowerCase(GetAttr("frame", ""));
    if (frame == "void")
        AddNone(OwnStyle, {tsid_border_style});
    else if (frame == "border" || frame == "box")
        OwnStyle.AddProperty(tsid_border_style, "solid", "", false);
    else if (frame == "hsides")
        AddNone(OwnStyle, {tsid_border_left_style, tsid_border_right_style});
    else if (frame == "vsides")
        AddNone(OwnStyle, {tsid_border_top_style, tsid_border_bottom_style});
    else if (frame == "above")
        AddNone(OwnStyle, {tsid_border_right_style, tsid_border_bottom_style, tsid_border_left_style});
    else if (frame == "below")
        AddNone(OwnStyle, {tsid_border_top_style, tsid_border_right_style, tsid_border_left_style});

    // Lower-cased so that the tests here and in the cells can use plain comparison. The cells add
    // lines only for all, rows and cols.
    Rules = TovikLowerCase(GetAttr("rules", ""));
    CellPadding = GetAttr("cellpadding", "");
    Border = GetAttr("border", "");
    if (Rules == "all" || Rules == "rows" || Rules == "cols" || Rules == "groups")
        OwnStyle.AddProperty(tsid_border_collapse, "collapse", "", false);
}

// ---- tr ----

void TTovikElTr::ParseOwnAttributes() {
    MapToDimensionProperty(tsid_height, GetAttr("height", ""));
    // The cells read this attribute too: a cell without an align writes a text-align of its own,
    // which would hide an inherited one.
    const std::string align = GetAttr("align", "");
    if (!align.empty())
        MapAlignToTextAlign(align);
    AddIfSet(OwnStyle, tsid_vertical_align, GetAttr("valign", ""));
    AddIfSet(OwnStyle, tsid_background_color, TovikLegacyColor(GetAttr("bgcolor", "")));
}

// ---- td, th ----

void TTovikElTd::ParseOwnAttributes() {
    MapToDimensionPropertyIgnoreZero(tsid_width, GetAttr("width", ""));
    MapToDimensionPropertyIgnoreZero(tsid_height, GetAttr("height", ""));
    // The address goes into a quoted CSS string, so a'b.png becomes url('a\'b.png') and its quote
    // does not end the string.
    const std::string background = GetAttr("background", "");
    if (!background.empty())
        OwnStyle.AddProperty(tsid_background_image, "url('" + TovikCssStringEscape(background) + "')", "", false);
    AddIfSet(OwnStyle, tsid_background_color, TovikLegacyColor(GetAttr("bgcolor", "")));

    // A cell without an align of its own or its row's does not inherit text-align from its table.
    std::string align = GetAttr("align", "");
    // The parent's tag is not checked. The order is the cell's align, the parent's, then the
    // default for the tag.
    if (align.empty() && Parent() != nullptr)
        align = Parent()->GetAttr("align", "");
    if (!align.empty())
        MapAlignToTextAlign(align);
    else
        OwnStyle.AddProperty(tsid_text_align, GetTag() == tsid_th ? "center" : "left", "", false);
    AddIfSet(OwnStyle, tsid_vertical_align, GetAttr("valign", ""));

    // A cell outside any table keeps just what its own and its parent's attributes gave.
    const TTovikElTable* table = FindAncestorTable(this);
    if (table == nullptr)
        return;
    if (!table->CellPadding.empty())
        MapToPixelLengthProperty(tsid_padding, table->CellPadding);
    // Compared as text: exactly "0" removes the border style, another non-empty value gives inset,
    // and an empty one adds nothing.
    if (table->Border == "0")
        OwnStyle.AddProperty(tsid_border_style, "none", "", false);
    else if (!table->Border.empty())
        OwnStyle.AddProperty(tsid_border_style, "inset", "", false);
    // These follow the border style because CSS lets the later of two equal declarations win: with
    // rows and a border of 1, top and bottom become solid while left and right stay inset.
    if (table->Rules == "all") {
        OwnStyle.AddProperty(tsid_border, "1px solid", "", false);
    } else if (table->Rules == "rows") {
        OwnStyle.AddProperty(tsid_border_top, "1px solid", "", false);
        OwnStyle.AddProperty(tsid_border_bottom, "1px solid", "", false);
    } else if (table->Rules == "cols") {
        OwnStyle.AddProperty(tsid_border_left, "1px solid", "", false);
        OwnStyle.AddProperty(tsid_border_right, "1px solid", "", false);
    }
}
