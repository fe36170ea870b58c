// The property dispatch: decides by property id which value grammar applies to a declaration's
// tokens, which parser reads them and under which ids the results are stored. Values that hold
// var() or a context-dependent calc() wait as token lists; the simple shorthands are expanded here,
// the others by the shorthand parsers.
#include "Tovik.Style.h"

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <algorithm>

namespace {

constexpr std::string_view kSizeKeywords = "auto;fit-content;min-content;max-content";
constexpr std::string_view kMaxSizeKeywords = "none;fit-content;min-content;max-content";
constexpr std::string_view kFlexBasisKeywords = "auto;content;fit-content;min-content;max-content";

// The corner ids run top-left, top-right, bottom-right, bottom-left, and so do their "-x" and "-y"
// ids; the four sides of margin, padding and the border longhands run top, right, bottom, left.
static_assert(tsid_border_bottom_left_radius - tsid_border_top_left_radius == 3);
static_assert(tsid_border_bottom_left_radius_x - tsid_border_top_left_radius_x == 3);
static_assert(tsid_border_bottom_left_radius_y - tsid_border_top_left_radius_y == 3);
static_assert(tsid_margin_left - tsid_margin_top == 3 && tsid_padding_left - tsid_padding_top == 3);
static_assert(tsid_border_left_width - tsid_border_top_width == 3);
static_assert(tsid_border_left_style - tsid_border_top_style == 3);
static_assert(tsid_border_left_color - tsid_border_top_color == 3);

// The keyword properties: their identifier is looked up in their keyword list.
bool IsKeywordProperty(int32_t id) {
    switch (id) {
    case tsid_display:
    case tsid_visibility:
    case tsid_user_select:
    case tsid_position:
    case tsid_float:
    case tsid_clear:
    case tsid_appearance:
    case tsid_box_sizing:
    case tsid_overflow:
    case tsid_overflow_x:
    case tsid_text_align:
    case tsid_vertical_align:
    case tsid_text_transform:
    case tsid_white_space:
    case tsid_font_style:
    case tsid_font_variant:
    case tsid_text_decoration_style:
    case tsid_list_style_type:
    case tsid_list_style_position:
    case tsid_border_top_style:
    case tsid_border_right_style:
    case tsid_border_bottom_style:
    case tsid_border_left_style:
    case tsid_border_collapse:
    case tsid_table_layout:
    case tsid_flex_direction:
    case tsid_flex_wrap:
    case tsid_justify_content:
    case tsid_align_content:
    case tsid_caption_side:
    case tsid_overflow_wrap:
        return true;
    default:
        return false;
    }
}

// The id a property is stored under: the aliases of the legacy and prefixed names.
int32_t StoredId(int32_t id) {
    switch (id) {
    case tsid_word_wrap:
        return tsid_overflow_wrap;
    case tsid_grid_gap:
        return tsid_gap;
    case tsid_grid_row_gap:
        return tsid_row_gap;
    case tsid_grid_column_gap:
        return tsid_column_gap;
    case tsid_font_variant_caps:
        return tsid_font_variant;
    case tsid_overflow_y:
        return tsid_overflow;
    default:
        return id;
    }
}

// A grid line: auto (keyword 0), a line number n > 0 (a plain number), a line counted from the end
// -n (n with the fr unit), or "span n" (-n as a plain number). 0 and everything else fail.
bool ParseGridPlacement(TTovikCssTokenSpan tokens, TTovikCssLength& line) {
    TTovikCssLength number;
    if (tokens.size() == 1) {
        if (TokenIdent(&tokens[0]) == "auto") {
            line = TTovikCssLength::PredefValue(0);
            return true;
        }
        if (!TovikParseCssLength(&tokens[0], number, kTovikLengthInteger) || number.Val() == 0)
            return false;
        line = TTovikCssLength::Create(number.Val(), number.Val() > 0 ? cssUnitsNone : cssUnitsFr);
        return true;
    }
    if (tokens.size() == 2 && TokenIdent(&tokens[0]) == "span" &&
        TovikParseCssLength(&tokens[1], number, kTovikLengthInteger) && number.Val() > 0) {
        line = TTovikCssLength::Create(-number.Val(), cssUnitsNone);
        return true;
    }
    return false;
}

// aspect-ratio: an optional auto first or last, then a number or "a / b" with both above 0. The
// ratio, when above 0, is kept within 1e-7 to 1e7.
bool ParseAspectRatio(TTovikCssTokenSpan tokens, float& ratio) {
    if (tokens.size() >= 2 && TokenIdent(&tokens.front()) == "auto")
        tokens = tokens.subspan(1);
    else if (tokens.size() >= 2 && TokenIdent(&tokens.back()) == "auto")
        tokens = tokens.first(tokens.size() - 1);
    double value;
    if (tokens.size() == 1 && tokens[0].Kind == kTovikCssNumber)
        value = tokens[0].Value;
    else if (tokens.size() == 3 && tokens[0].Kind == kTovikCssNumber && tokens[0].Value > 0 &&
             TokenCh(&tokens[1]) == '/' && tokens[2].Kind == kTovikCssNumber && tokens[2].Value > 0)
        value = double(tokens[0].Value) / tokens[2].Value;
    else
        return false;
    if (!(value > 0))
        return false;
    ratio = static_cast<float>(std::clamp(value, 0.0000001, 10000000.0));
    return true;
}

// Whether a value that waits for a calc context would store anything once it has one: it is parsed
// into a throw-away block against sizes that make every relative unit usable. Whether a calc()
// parses does not depend on the sizes, only on the units being usable (an ex or ch size of 0 is
// not), so a value that fails here would fail with any context.
bool ParsesWithCalcContext(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl) {
    static constexpr TCalcContext kPlaceholder{16, 16, 8, 8, 1024, 768};
    const TCalcContextScope scope(kPlaceholder);
    TTovikStyle trial;
    trial.AddProperty(id, tokens, baseUrl, false);
    return !trial.Properties.empty();
}

} // namespace

void TTovikStyle::AddLengthProperty(int32_t id, const TTovikCssToken* token, std::string_view keywords, int32_t options,
                                    bool important) {
    TTovikCssLength length;
    if (TovikParseCssLength(token, length, options, keywords))
        AddParsedProperty(id, TTovikPropertyValue::FromLength(length, important));
}

namespace {

// Which of count values (1 to 4) goes to side 0 (top), 1 (right), 2 (bottom) and 3 (left).
int32_t FourSidesIndex(int32_t count, int32_t side) {
    switch (side) {
    case 0:
        return 0;
    case 1:
        return count > 1 ? 1 : 0;
    case 2:
        return (count / 3) * 2;
    default:
        return count / 2 + count / 4;
    }
}

} // namespace

void TTovikStyle::AddFourLengths(int32_t firstId, const std::array<TTovikCssLength, 4>& values, int32_t count,
                                 bool important) {
    for (int32_t side = 0; side < 4; ++side)
        AddParsedProperty(firstId + side,
                          TTovikPropertyValue::FromLength(values[FourSidesIndex(count, side)], important));
}

void TTovikStyle::AddFourInts(int32_t firstId, const std::array<int32_t, 4>& values, int32_t count, bool important) {
    for (int32_t side = 0; side < 4; ++side)
        AddParsedProperty(firstId + side, TTovikPropertyValue::FromInt(values[FourSidesIndex(count, side)], important));
}

void TTovikStyle::AddFourColors(int32_t firstId, const std::array<TTovikWebColor, 4>& values, int32_t count,
                                bool important) {
    for (int32_t side = 0; side < 4; ++side)
        AddParsedProperty(firstId + side,
                          TTovikPropertyValue::FromColor(values[FourSidesIndex(count, side)], important));
}

void TTovikStyle::AddTokenList(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important,
                               bool hasVar, bool deferredCalc) {
    TTovikCssTokenList copy;
    TovikCssTokenListCopy(tokens, copy);
    TTovikPropertyValue value = TTovikPropertyValue::FromTokenVec(std::move(copy), important, hasVar);
    value.DeferredCalc = deferredCalc;
    value.StrVal = baseUrl;
    AddParsedProperty(id, std::move(value));
}

void TTovikStyle::AddProperty(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important) {
    const std::string& name = TovikStr(id);
    const bool customName = name.starts_with("--");
    // 1. An empty value is a value only for a custom property.
    if (tokens.empty() && !customName)
        return;
    // 2. var() waits for the element's custom properties.
    if (HasVarFunction(tokens)) {
        AddTokenList(id, tokens, baseUrl, important, true, false);
        return;
    }
    // 3. A calc() with font- or viewport-relative units waits for their sizes, unless they are known
    // now (the value is being parsed again with them). A value that would not parse even then is
    // dropped now, as any invalid value is: stored, it would replace the property's earlier value
    // and leave it with none once the sizes are known.
    if (!CurrentCalcContext && HasDeferredCalc(tokens)) {
        if (ParsesWithCalcContext(id, tokens, baseUrl))
            AddTokenList(id, tokens, baseUrl, important, false, true);
        return;
    }
    const TTovikCssToken* single = tokens.size() == 1 ? &tokens[0] : nullptr;
    const std::string ident = TokenIdent(single);
    // 4. "inherit" is stored under the id as declared, before the aliases below apply: word-wrap:
    // inherit stays under word-wrap, which the computed style does not read. Kept as it is, since
    // the engine has always behaved so.
    if (ident == "inherit") {
        InheritProperty(id, important);
        return;
    }
    // 5. Aliases.
    const int32_t declared = id;
    id = StoredId(id);
    // 6. overflow sets both axes; overflow-y, now an alias of overflow, sets only the vertical one.
    if (id == tsid_overflow) {
        if (declared == tsid_overflow && single) {
            const int32_t index = TovikValueIndex(ident, kTovikOverflowKeywords);
            if (index >= 0)
                AddParsedProperty(tsid_overflow_x, TTovikPropertyValue::FromInt(index, important));
        } else if (tokens.size() == 2) {
            if (declared == tsid_overflow) {
                const int32_t x = TovikValueIndex(TokenIdent(&tokens[0]), kTovikOverflowKeywords);
                const int32_t y = TovikValueIndex(TokenIdent(&tokens[1]), kTovikOverflowKeywords);
                if (x >= 0 && y >= 0) {
                    AddParsedProperty(tsid_overflow_x, TTovikPropertyValue::FromInt(x, important));
                    AddParsedProperty(tsid_overflow, TTovikPropertyValue::FromInt(y, important));
                }
            }
            return;
        }
    }
    // 7. Keyword properties.
    if (IsKeywordProperty(id)) {
        int32_t index = TovikValueIndex(ident, TovikGetValidValues(id));
        if (index < 0 && ident == "initial") {
            if (id == tsid_display)
                index = 2; // inline
            else if (id == tsid_visibility)
                index = 0; // visible
        }
        if (id == tsid_font_style && ident == "oblique")
            index = 1; // italic
        if (id == tsid_font_variant && index > 1)
            index = 1; // every variant after small-caps is drawn as small-caps
        if (index >= 0)
            AddParsedProperty(id, TTovikPropertyValue::FromInt(index, important));
        return;
    }
    // 8. Every other known property.
    if (AddValueProperty(id, tokens, baseUrl, important))
        return;
    // 9. Custom properties keep their tokens; any other property stores nothing.
    if (customName && name.size() >= 3 && (tokens.empty() || TovikCssIsDeclarationValue(tokens, 0)))
        AddTokenList(id, tokens, baseUrl, important, false, false);
}

bool TTovikStyle::IsDispatchedProperty(int32_t id) {
    const std::string& name = TovikStr(id);
    if (name.size() >= 3 && name.starts_with("--"))
        return true;
    id = StoredId(id);
    if (IsKeywordProperty(id))
        return true;
    // Every value row claims its id whatever the value holds; the probe's block and whatever the
    // row stores in it are thrown away.
    TTovikStyle probe;
    const TTovikCssToken value(kTovikCssIdent, "initial");
    return probe.AddValueProperty(id, TTovikCssTokenSpan(&value, 1), {}, false);
}

bool TTovikStyle::AddValueProperty(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important) {
    const TTovikCssToken* single = tokens.size() == 1 ? &tokens[0] : nullptr;
    std::array<TTovikCssLength, 4> lengths;
    switch (id) {
    case tsid_z_index:
        AddLengthProperty(id, single, "auto", kTovikLengthSetI, important);
        return true;
    case tsid_text_indent:
        AddLengthProperty(id, single, {}, kTovikLengthSetL, important);
        return true;
    case tsid_padding_top:
    case tsid_padding_right:
    case tsid_padding_bottom:
    case tsid_padding_left:
        AddLengthProperty(id, single, {}, kTovikLengthSetLPlus, important);
        return true;
    case tsid_top:
    case tsid_right:
    case tsid_bottom:
    case tsid_left:
    case tsid_margin_top:
    case tsid_margin_right:
    case tsid_margin_bottom:
    case tsid_margin_left:
        AddLengthProperty(id, single, "auto", kTovikLengthSetL, important);
        return true;
    case tsid_width:
    case tsid_height:
    case tsid_min_width:
    case tsid_min_height:
        AddLengthProperty(id, single, kSizeKeywords, kTovikLengthSetLPlus, important);
        return true;
    case tsid_max_width:
    case tsid_max_height:
        AddLengthProperty(id, single, kMaxSizeKeywords, kTovikLengthSetLPlus, important);
        return true;
    case tsid_line_height:
        AddLengthProperty(id, single, "normal", kTovikLengthSetNPlus, important);
        return true;
    case tsid_font_size:
        AddLengthProperty(id, single, kTovikFontSizeKeywords, kTovikLengthSetLPlus, important);
        return true;
    case tsid_text_decoration_thickness:
        AddLengthProperty(id, single, "auto;from-font", kTovikLengthSetLPlus, important);
        return true;
    case tsid_flex_basis:
        AddLengthProperty(id, single, kFlexBasisKeywords, kTovikLengthSetLPlus, important);
        return true;
    case tsid_row_gap:
    case tsid_column_gap:
        AddLengthProperty(id, single, "normal", kTovikLengthSetLPlus, important);
        return true;
    case tsid_border_top_width:
    case tsid_border_right_width:
    case tsid_border_bottom_width:
    case tsid_border_left_width:
    case tsid_outline_width: {
        TTovikCssLength width;
        if (ParseBorderWidth(single, width))
            AddParsedProperty(id, TTovikPropertyValue::FromLength(width, important));
        return true;
    }
    case tsid_margin:
        if (const int32_t count = Parse1234Lengths(tokens, lengths, kTovikLengthSetL, "auto"))
            AddFourLengths(tsid_margin_top, lengths, count, important);
        return true;
    case tsid_padding:
        if (const int32_t count = Parse1234Lengths(tokens, lengths, kTovikLengthSetLPlus))
            AddFourLengths(tsid_padding_top, lengths, count, important);
        return true;
    case tsid_border_width:
        if (const int32_t count = Parse1234BorderWidths(tokens, lengths))
            AddFourLengths(tsid_border_top_width, lengths, count, important);
        return true;
    case tsid_border_style: {
        std::array<int32_t, 4> styles;
        if (const int32_t count = Parse1234Keywords(tokens, styles, kTovikBorderStyleKeywords))
            AddFourInts(tsid_border_top_style, styles, count, important);
        return true;
    }
    case tsid_border_color: {
        std::array<TTovikWebColor, 4> colors;
        if (const int32_t count = Parse1234Colors(tokens, colors))
            AddFourColors(tsid_border_top_color, colors, count, important);
        return true;
    }
    case tsid_border_radius_x:
    case tsid_border_radius_y:
        if (const int32_t count = Parse1234Lengths(tokens, lengths, kTovikLengthSetLPlus))
            AddFourLengths(id == tsid_border_radius_x ? tsid_border_top_left_radius_x : tsid_border_top_left_radius_y,
                           lengths, count, important);
        return true;
    case tsid_border_top_left_radius:
    case tsid_border_top_right_radius:
    case tsid_border_bottom_right_radius:
    case tsid_border_bottom_left_radius: {
        const int32_t corner = id - tsid_border_top_left_radius;
        if (ParseTwoLengths(tokens, lengths[0], lengths[1], kTovikLengthSetLPlus)) {
            AddParsedProperty(tsid_border_top_left_radius_x + corner,
                              TTovikPropertyValue::FromLength(lengths[0], important));
            AddParsedProperty(tsid_border_top_left_radius_y + corner,
                              TTovikPropertyValue::FromLength(lengths[1], important));
        }
        return true;
    }
    case tsid_border_spacing:
        if (ParseTwoLengths(tokens, lengths[0], lengths[1], kTovikLengthSetDPlus)) {
            AddParsedProperty(tsid__tovik_border_spacing_x, TTovikPropertyValue::FromLength(lengths[0], important));
            AddParsedProperty(tsid__tovik_border_spacing_y, TTovikPropertyValue::FromLength(lengths[1], important));
        }
        return true;
    case tsid_gap:
        // Up to four values are read; the first is the row gap, the second (or the first) the
        // column gap.
        if (const int32_t count = Parse1234Lengths(tokens, lengths, kTovikLengthSetLPlus, "normal")) {
            AddParsedProperty(tsid_row_gap, TTovikPropertyValue::FromLength(lengths[0], important));
            AddParsedProperty(tsid_column_gap, TTovikPropertyValue::FromLength(lengths[count > 1 ? 1 : 0], important));
        }
        return true;
    case tsid_color:
        if (TokenIdent(single) == "currentcolor") {
            // The current colour of color itself is the inherited colour.
            InheritProperty(id, important);
            return true;
        }
        [[fallthrough]];
    case tsid_background_color:
    case tsid_outline_color:
    case tsid_border_top_color:
    case tsid_border_right_color:
    case tsid_border_bottom_color:
    case tsid_border_left_color: {
        TTovikWebColor color;
        if (TovikParseCssColor(single, color))
            AddParsedProperty(id, TTovikPropertyValue::FromColor(color, important));
        return true;
    }
    case tsid_text_decoration_color:
    case tsid_text_emphasis_color: {
        TTovikWebColor color;
        if (ParseTextDecorationColor(single, color))
            AddParsedProperty(id, TTovikPropertyValue::FromColor(color, important));
        return true;
    }
    case tsid_outline_style: {
        int32_t style;
        if (TovikParseKeyword(single, style, kTovikBorderStyleKeywords))
            AddParsedProperty(id, TTovikPropertyValue::FromInt(style, important));
        return true;
    }
    case tsid_list_style_image: {
        std::string url;
        if (ParseListStyleImage(single, url)) {
            AddParsedProperty(id, TTovikPropertyValue::FromString(std::move(url), important));
            AddParsedProperty(tsid_list_style_image_baseurl,
                              TTovikPropertyValue::FromString(std::string(baseUrl), important));
        }
        return true;
    }
    case tsid_font_family: {
        std::string families;
        if (ParseFontFamily(tokens, 0, families))
            AddParsedProperty(id, TTovikPropertyValue::FromString(std::move(families), important));
        return true;
    }
    case tsid_font_weight: {
        TTovikCssLength weight;
        if (ParseFontWeight(single, weight))
            AddParsedProperty(id, TTovikPropertyValue::FromLength(weight, important));
        return true;
    }
    case tsid_flex_grow:
    case tsid_flex_shrink: {
        // A number of at least 0 (read through the length parser for its clamping).
        TTovikCssLength factor;
        if (TovikParseCssLength(single, factor, kTovikLengthNumber | kTovikLengthNonNegative))
            AddParsedProperty(id, TTovikPropertyValue::FromFloat(factor.Val(), important));
        return true;
    }
    case tsid_opacity:
        if (single && single->Kind == kTovikCssNumber)
            AddParsedProperty(id, TTovikPropertyValue::FromFloat(std::clamp(single->Value, 0.0f, 1.0f), important));
        else if (single && single->Kind == kTovikCssPercentage)
            AddParsedProperty(id,
                              TTovikPropertyValue::FromFloat(std::clamp(single->Value, 0.0f, 100.0f) / 100, important));
        return true;
    case tsid_aspect_ratio: {
        float ratio;
        if (ParseAspectRatio(tokens, ratio))
            AddParsedProperty(id, TTovikPropertyValue::FromFloat(ratio, important));
        return true;
    }
    case tsid_order: {
        // Integers are clamped to +-1e9 when read, so the conversion cannot overflow.
        TTovikCssLength order;
        if (TovikParseCssLength(single, order, kTovikLengthInteger))
            AddParsedProperty(id, TTovikPropertyValue::FromInt(static_cast<int32_t>(order.Val()), important));
        return true;
    }
    case tsid_grid_column_start:
    case tsid_grid_column_end:
    case tsid_grid_row_start:
    case tsid_grid_row_end: {
        TTovikCssLength line;
        if (ParseGridPlacement(tokens, line))
            AddParsedProperty(id, TTovikPropertyValue::FromLength(line, important));
        return true;
    }
    case tsid_counter_reset:
    case tsid_counter_increment: {
        std::vector<std::string> texts;
        texts.reserve(tokens.size());
        for (const TTovikCssToken& token : tokens)
            texts.push_back(token.GetRepr(true));
        AddParsedProperty(id, TTovikPropertyValue::FromStringVec(std::move(texts), important));
        return true;
    }
    case tsid_content:
    case tsid_cursor:
    case tsid_transform:
    case tsid_transform_origin:
    case tsid_text_emphasis_style:
    case tsid_fill:
    case tsid_stroke:
    case tsid_stroke_width:
    case tsid_fill_opacity:
    case tsid_stroke_opacity:
    case tsid_fill_rule:
        // Interpreted later by their users, which read the text again. The whitespace between the
        // tokens has gone, so the tokens, and the arguments of functions, are joined with spaces:
        // rgb(0 0 0) must not become rgb(000).
        AddParsedProperty(id, TTovikPropertyValue::FromString(TovikCssGetRepr(tokens, 0, -1, true), important));
        return true;
    case tsid_background:
        ParseBackground(tokens, baseUrl, important);
        return true;
    case tsid_background_image:
        ParseBackgroundImage(tokens, baseUrl, important);
        return true;
    case tsid_background_position:
        ParseBackgroundPosition(tokens, important);
        return true;
    case tsid_background_size:
        ParseBackgroundSize(tokens, important);
        return true;
    case tsid_background_repeat:
    case tsid_background_attachment:
    case tsid_background_origin:
    case tsid_background_clip:
        ParseKeywordCommaList(id, tokens, important);
        return true;
    case tsid_border:
        ParseBorder(tokens, important);
        return true;
    case tsid_outline:
        ParseOutline(tokens, important);
        return true;
    case tsid_border_top:
    case tsid_border_right:
    case tsid_border_bottom:
    case tsid_border_left:
        ParseBorderSide(id, tokens, important);
        return true;
    case tsid_border_radius:
        ParseBorderRadius(tokens, important);
        return true;
    case tsid_list_style:
        ParseListStyle(tokens, baseUrl, important);
        return true;
    case tsid_font:
        ParseFont(tokens, important);
        return true;
    case tsid_text_decoration:
        ParseTextDecoration(tokens, important);
        return true;
    case tsid_text_decoration_line:
        ParseTextDecorationLine(tokens, important);
        return true;
    case tsid_text_emphasis:
        ParseTextEmphasis(tokens, important);
        return true;
    case tsid_text_emphasis_position:
        ParseTextEmphasisPosition(tokens, important);
        return true;
    case tsid_flex:
        ParseFlex(tokens, important);
        return true;
    case tsid_flex_flow:
        ParseFlexFlow(tokens, important);
        return true;
    case tsid_align_items:
    case tsid_align_self:
    case tsid_justify_items:
    case tsid_justify_self:
        ParseAlignSelf(id, tokens, important);
        return true;
    case tsid_grid_template_columns:
    case tsid_grid_template_rows:
        ParseGridTemplate(id, tokens, important);
        return true;
    case tsid_grid_column:
    case tsid_grid_row:
        ParseGridLine(id, tokens, important);
        return true;
    default:
        return false;
    }
}
