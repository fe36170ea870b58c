// The property dispatch: decides by property id which value grammar applies to a declaration's
// tokens, which parser reads them and under which ids the results are stored. Values that hold
// var() or a context-dependent calc() wait as token lists; the simple shorthands are expanded here,
// the others by the shorthand parsers.
#include "Tovik.Style.h"

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <algorithm>

namespace {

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
    return !trial.Empty();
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

thread_local const std::shared_ptr<const TTovikCssTokenList>* TTovikStyle::g_sharedSource = nullptr;

void TTovikStyle::AddSharedProperty(int32_t id, const std::shared_ptr<const TTovikCssTokenList>& tokens,
                                    std::string_view baseUrl, bool important) {
    // Restores the source that was in force, also when an exception passes.
    struct TSourceScope {
        const std::shared_ptr<const TTovikCssTokenList>* Previous;
        ~TSourceScope() { g_sharedSource = Previous; }
    };
    const TSourceScope scope{g_sharedSource};
    g_sharedSource = &tokens;
    AddProperty(id, TTovikCssTokenSpan(*tokens), baseUrl, important);
}

void TTovikStyle::AddTokenList(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important,
                               bool hasVar, bool deferredCalc) {
    TTovikPropertyValue value;
    const std::shared_ptr<const TTovikCssTokenList>* source = g_sharedSource;
    if (source != nullptr && *source != nullptr && tokens.data() == (*source)->data() &&
        tokens.size() == (*source)->size()) {
        value = TTovikPropertyValue::FromSharedTokens(*source, important, hasVar);
    } else {
        TTovikCssTokenList copy;
        TovikCssTokenListCopy(tokens, copy);
        value = TTovikPropertyValue::FromTokenVec(std::move(copy), important, hasVar);
    }
    value.DeferredCalc = deferredCalc;
    value.StrVal = baseUrl;
    AddParsedProperty(id, std::move(value));
}

// The value dispatch: one row for each property with a value grammar of its own. A row names the
// routine that reads the value and stores what it finds; the routines that read lengths take the
// row's keywords, length options and, for four-sided values, the first of the four ids they store.
struct TTovikStyle::TValueCall {
    const TValueRow& Row;
    int32_t Id;
    TTovikCssTokenSpan Tokens;
    const TTovikCssToken* Single; // the only token, or null when there are several or none
    std::string_view BaseUrl;
    bool Important;
};

struct TTovikStyle::TValueRow {
    int32_t Id;
    void (*Read)(TTovikStyle& style, const TValueCall& call);
    std::string_view Keywords = {};
    int32_t Options = 0;
    int32_t FirstId = 0;
};

void TTovikStyle::AddProperty(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important) {
    const std::string& name = TovikStr(id);
    const bool customName = name.starts_with("--");
    // An empty value is a value only for a custom property.
    if (tokens.empty() && !customName)
        return;
    // var() waits for the element's custom properties.
    if (HasVarFunction(tokens)) {
        AddTokenList(id, tokens, baseUrl, important, true, false);
        return;
    }
    // A calc() with font- or viewport-relative units waits for their sizes, unless they are known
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
    // "inherit" is stored under the id as declared, before the aliases below apply: word-wrap:
    // inherit stays under word-wrap, which the computed style does not read. Kept as it is, since
    // the engine has always behaved so.
    if (ident == "inherit") {
        InheritProperty(id, important);
        return;
    }
    // The legacy and prefixed names are stored under the ids of the properties they stand for.
    const int32_t declared = id;
    id = StoredId(id);
    // overflow sets both axes; overflow-y, now an alias of overflow, sets only the vertical one.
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
    // Keyword properties; "initial" and a few keywords read as others.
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
    // Every other known property is read by its row of the value dispatch.
    if (const TValueRow* row = FindValueRow(id)) {
        row->Read(*this, {*row, id, tokens, single, baseUrl, important});
        return;
    }
    // Custom properties keep their tokens; any other property stores nothing.
    if (customName && name.size() >= 3 && (tokens.empty() || TovikCssIsDeclarationValue(tokens, 0)))
        AddTokenList(id, tokens, baseUrl, important, false, false);
}

bool TTovikStyle::IsDispatchedProperty(int32_t id) {
    const std::string& name = TovikStr(id);
    if (name.size() >= 3 && name.starts_with("--"))
        return true;
    id = StoredId(id);
    return IsKeywordProperty(id) || FindValueRow(id) != nullptr;
}

// The value dispatch's table, built once when the program is compiled. It is a member of the
// declaration block so that its readers reach the block's private parsers.
struct TTovikStyle::TValueTable {
    // Readers that several rows share.
    static constexpr auto length = [](TTovikStyle& s, const TValueCall& c) {
        s.AddLengthProperty(c.Id, c.Single, c.Row.Keywords, c.Row.Options, c.Important);
    };
    static constexpr auto fourLengths = [](TTovikStyle& s, const TValueCall& c) {
        std::array<TTovikCssLength, 4> lengths;
        if (const int32_t count = Parse1234Lengths(c.Tokens, lengths, c.Row.Options, c.Row.Keywords))
            s.AddFourLengths(c.Row.FirstId, lengths, count, c.Important);
    };
    static constexpr auto borderWidth = [](TTovikStyle& s, const TValueCall& c) {
        TTovikCssLength width;
        if (ParseBorderWidth(c.Single, width))
            s.AddParsedProperty(c.Id, TTovikPropertyValue::FromLength(width, c.Important));
    };
    static constexpr auto cornerRadius = [](TTovikStyle& s, const TValueCall& c) {
        const int32_t corner = c.Id - tsid_border_top_left_radius;
        TTovikCssLength x, y;
        if (!ParseTwoLengths(c.Tokens, x, y, kTovikLengthSetLPlus))
            return;
        s.AddParsedProperty(tsid_border_top_left_radius_x + corner, TTovikPropertyValue::FromLength(x, c.Important));
        s.AddParsedProperty(tsid_border_top_left_radius_y + corner, TTovikPropertyValue::FromLength(y, c.Important));
    };
    static constexpr auto color = [](TTovikStyle& s, const TValueCall& c) {
        TTovikWebColor value;
        if (TovikParseCssColor(c.Single, value))
            s.AddParsedProperty(c.Id, TTovikPropertyValue::FromColor(value, c.Important));
    };
    static constexpr auto decorationColor = [](TTovikStyle& s, const TValueCall& c) {
        TTovikWebColor value;
        if (ParseTextDecorationColor(c.Single, value))
            s.AddParsedProperty(c.Id, TTovikPropertyValue::FromColor(value, c.Important));
    };
    static constexpr auto factor = [](TTovikStyle& s, const TValueCall& c) {
        // A number of at least 0 (read through the length parser for its clamping).
        TTovikCssLength value;
        if (TovikParseCssLength(c.Single, value, kTovikLengthNumber | kTovikLengthNonNegative))
            s.AddParsedProperty(c.Id, TTovikPropertyValue::FromFloat(value.Val(), c.Important));
    };
    static constexpr auto gridPlacement = [](TTovikStyle& s, const TValueCall& c) {
        TTovikCssLength line;
        if (ParseGridPlacement(c.Tokens, line))
            s.AddParsedProperty(c.Id, TTovikPropertyValue::FromLength(line, c.Important));
    };
    static constexpr auto counters = [](TTovikStyle& s, const TValueCall& c) {
        std::vector<std::string> texts;
        texts.reserve(c.Tokens.size());
        for (const TTovikCssToken& token : c.Tokens)
            texts.push_back(token.GetRepr(true));
        s.AddParsedProperty(c.Id, TTovikPropertyValue::FromStringVec(std::move(texts), c.Important));
    };
    // Interpreted later by their users, which read the text again. The whitespace between the tokens
    // has gone, so the tokens, and the arguments of functions, are joined with spaces: rgb(0 0 0)
    // must not become rgb(000).
    static constexpr auto text = [](TTovikStyle& s, const TValueCall& c) {
        s.AddParsedProperty(c.Id, TTovikPropertyValue::FromString(TovikCssGetRepr(c.Tokens, 0, -1, true), c.Important));
    };
    static constexpr auto keywordList = [](TTovikStyle& s, const TValueCall& c) {
        s.ParseKeywordCommaList(c.Id, c.Tokens, c.Important);
    };
    static constexpr auto borderSide = [](TTovikStyle& s, const TValueCall& c) {
        s.ParseBorderSide(c.Id, c.Tokens, c.Important);
    };
    static constexpr auto alignSelf = [](TTovikStyle& s, const TValueCall& c) {
        s.ParseAlignSelf(c.Id, c.Tokens, c.Important);
    };
    static constexpr auto gridTemplate = [](TTovikStyle& s, const TValueCall& c) {
        s.ParseGridTemplate(c.Id, c.Tokens, c.Important);
    };
    static constexpr auto gridLine = [](TTovikStyle& s, const TValueCall& c) {
        s.ParseGridLine(c.Id, c.Tokens, c.Important);
    };

    static constexpr TValueRow kRows[] = {
        // One length, percentage or number, or one of the row's keywords.
        {tsid_z_index, length, "auto", kTovikLengthSetI},
        {tsid_text_indent, length, {}, kTovikLengthSetL},
        {tsid_padding_top, length, {}, kTovikLengthSetLPlus},
        {tsid_padding_right, length, {}, kTovikLengthSetLPlus},
        {tsid_padding_bottom, length, {}, kTovikLengthSetLPlus},
        {tsid_padding_left, length, {}, kTovikLengthSetLPlus},
        {tsid_top, length, "auto", kTovikLengthSetL},
        {tsid_right, length, "auto", kTovikLengthSetL},
        {tsid_bottom, length, "auto", kTovikLengthSetL},
        {tsid_left, length, "auto", kTovikLengthSetL},
        {tsid_margin_top, length, "auto", kTovikLengthSetL},
        {tsid_margin_right, length, "auto", kTovikLengthSetL},
        {tsid_margin_bottom, length, "auto", kTovikLengthSetL},
        {tsid_margin_left, length, "auto", kTovikLengthSetL},
        {tsid_width, length, kTovikSizeKeywords, kTovikLengthSetLPlus},
        {tsid_height, length, kTovikSizeKeywords, kTovikLengthSetLPlus},
        {tsid_min_width, length, kTovikSizeKeywords, kTovikLengthSetLPlus},
        {tsid_min_height, length, kTovikSizeKeywords, kTovikLengthSetLPlus},
        {tsid_max_width, length, kTovikMaxSizeKeywords, kTovikLengthSetLPlus},
        {tsid_max_height, length, kTovikMaxSizeKeywords, kTovikLengthSetLPlus},
        {tsid_line_height, length, "normal", kTovikLengthSetNPlus},
        {tsid_font_size, length, kTovikFontSizeKeywords, kTovikLengthSetLPlus},
        {tsid_text_decoration_thickness, length, "auto;from-font", kTovikLengthSetLPlus},
        {tsid_flex_basis, length, kTovikFlexBasisKeywords, kTovikLengthSetLPlus},
        {tsid_row_gap, length, "normal", kTovikLengthSetLPlus},
        {tsid_column_gap, length, "normal", kTovikLengthSetLPlus},
        {tsid_border_top_width, borderWidth},
        {tsid_border_right_width, borderWidth},
        {tsid_border_bottom_width, borderWidth},
        {tsid_border_left_width, borderWidth},
        {tsid_outline_width, borderWidth},

        // One to four values for the four sides or corners.
        {tsid_margin, fourLengths, "auto", kTovikLengthSetL, tsid_margin_top},
        {tsid_padding, fourLengths, {}, kTovikLengthSetLPlus, tsid_padding_top},
        {tsid_border_radius_x, fourLengths, {}, kTovikLengthSetLPlus, tsid_border_top_left_radius_x},
        {tsid_border_radius_y, fourLengths, {}, kTovikLengthSetLPlus, tsid_border_top_left_radius_y},
        {tsid_border_width,
         [](TTovikStyle& s, const TValueCall& c) {
             std::array<TTovikCssLength, 4> widths;
             if (const int32_t count = Parse1234BorderWidths(c.Tokens, widths))
                 s.AddFourLengths(tsid_border_top_width, widths, count, c.Important);
         }},
        {tsid_border_style,
         [](TTovikStyle& s, const TValueCall& c) {
             std::array<int32_t, 4> styles;
             if (const int32_t count = Parse1234Keywords(c.Tokens, styles, kTovikBorderStyleKeywords))
                 s.AddFourInts(tsid_border_top_style, styles, count, c.Important);
         }},
        {tsid_border_color,
         [](TTovikStyle& s, const TValueCall& c) {
             std::array<TTovikWebColor, 4> colors;
             if (const int32_t count = Parse1234Colors(c.Tokens, colors))
                 s.AddFourColors(tsid_border_top_color, colors, count, c.Important);
         }},
        {tsid_border_top_left_radius, cornerRadius},
        {tsid_border_top_right_radius, cornerRadius},
        {tsid_border_bottom_right_radius, cornerRadius},
        {tsid_border_bottom_left_radius, cornerRadius},
        {tsid_border_spacing,
         [](TTovikStyle& s, const TValueCall& c) {
             TTovikCssLength x, y;
             if (!ParseTwoLengths(c.Tokens, x, y, kTovikLengthSetDPlus))
                 return;
             s.AddParsedProperty(tsid__tovik_border_spacing_x, TTovikPropertyValue::FromLength(x, c.Important));
             s.AddParsedProperty(tsid__tovik_border_spacing_y, TTovikPropertyValue::FromLength(y, c.Important));
         }},
        {tsid_gap,
         [](TTovikStyle& s, const TValueCall& c) {
             // Up to four values are read; the first is the row gap, the second (or the first) the
             // column gap.
             std::array<TTovikCssLength, 4> gaps;
             const int32_t count = Parse1234Lengths(c.Tokens, gaps, kTovikLengthSetLPlus, "normal");
             if (count == 0)
                 return;
             s.AddParsedProperty(tsid_row_gap, TTovikPropertyValue::FromLength(gaps[0], c.Important));
             s.AddParsedProperty(tsid_column_gap,
                                 TTovikPropertyValue::FromLength(gaps[count > 1 ? 1 : 0], c.Important));
         }},

        // Colours.
        {tsid_color,
         [](TTovikStyle& s, const TValueCall& c) {
             // The current colour of color itself is the inherited colour.
             if (TokenIdent(c.Single) == "currentcolor")
                 s.InheritProperty(c.Id, c.Important);
             else
                 color(s, c);
         }},
        {tsid_background_color, color},
        {tsid_outline_color, color},
        {tsid_border_top_color, color},
        {tsid_border_right_color, color},
        {tsid_border_bottom_color, color},
        {tsid_border_left_color, color},
        {tsid_text_decoration_color, decorationColor},
        {tsid_text_emphasis_color, decorationColor},

        // Single values of their own grammar.
        {tsid_outline_style,
         [](TTovikStyle& s, const TValueCall& c) {
             int32_t style;
             if (TovikParseKeyword(c.Single, style, kTovikBorderStyleKeywords))
                 s.AddParsedProperty(c.Id, TTovikPropertyValue::FromInt(style, c.Important));
         }},
        {tsid_list_style_image,
         [](TTovikStyle& s, const TValueCall& c) {
             std::string url;
             if (!ParseListStyleImage(c.Single, url))
                 return;
             s.AddParsedProperty(c.Id, TTovikPropertyValue::FromString(std::move(url), c.Important));
             s.AddParsedProperty(tsid_list_style_image_baseurl,
                                 TTovikPropertyValue::FromString(std::string(c.BaseUrl), c.Important));
         }},
        {tsid_font_family,
         [](TTovikStyle& s, const TValueCall& c) {
             std::string families;
             if (ParseFontFamily(c.Tokens, 0, families))
                 s.AddParsedProperty(c.Id, TTovikPropertyValue::FromString(std::move(families), c.Important));
         }},
        {tsid_font_weight,
         [](TTovikStyle& s, const TValueCall& c) {
             TTovikCssLength weight;
             if (ParseFontWeight(c.Single, weight))
                 s.AddParsedProperty(c.Id, TTovikPropertyValue::FromLength(weight, c.Important));
         }},
        {tsid_flex_grow, factor},
        {tsid_flex_shrink, factor},
        {tsid_opacity,
         [](TTovikStyle& s, const TValueCall& c) {
             if (c.Single && c.Single->Kind == kTovikCssNumber)
                 s.AddParsedProperty(
                     c.Id, TTovikPropertyValue::FromFloat(std::clamp(c.Single->Value, 0.0f, 1.0f), c.Important));
             else if (c.Single && c.Single->Kind == kTovikCssPercentage)
                 s.AddParsedProperty(c.Id, TTovikPropertyValue::FromFloat(
                                               std::clamp(c.Single->Value, 0.0f, 100.0f) / 100, c.Important));
         }},
        {tsid_aspect_ratio,
         [](TTovikStyle& s, const TValueCall& c) {
             float ratio;
             if (ParseAspectRatio(c.Tokens, ratio))
                 s.AddParsedProperty(c.Id, TTovikPropertyValue::FromFloat(ratio, c.Important));
         }},
        {tsid_order,
         [](TTovikStyle& s, const TValueCall& c) {
             // Integers are clamped to +-1e9 when read, so the conversion cannot overflow.
             TTovikCssLength order;
             if (TovikParseCssLength(c.Single, order, kTovikLengthInteger))
                 s.AddParsedProperty(c.Id,
                                     TTovikPropertyValue::FromInt(static_cast<int32_t>(order.Val()), c.Important));
         }},
        {tsid_grid_column_start, gridPlacement},
        {tsid_grid_column_end, gridPlacement},
        {tsid_grid_row_start, gridPlacement},
        {tsid_grid_row_end, gridPlacement},
        {tsid_counter_reset, counters},
        {tsid_counter_increment, counters},
        {tsid_content,
         [](TTovikStyle& s, const TValueCall& c) {
             // A url() in the content is resolved against the base URL of the sheet it came from, so
             // such a value keeps its tokens together with that base.
             if (HasUrlToken(c.Tokens))
                 s.AddTokenList(c.Id, c.Tokens, c.BaseUrl, c.Important, false, false);
             else
                 text(s, c);
         }},
        {tsid_cursor, text},
        {tsid_transform, text},
        {tsid_transform_origin, text},
        {tsid_text_emphasis_style, text},
        {tsid_fill, text},
        {tsid_stroke, text},
        {tsid_stroke_width, text},
        {tsid_fill_opacity, text},
        {tsid_stroke_opacity, text},
        {tsid_fill_rule, text},

        // Shorthands and lists, read by the shorthand parsers.
        {tsid_background,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseBackground(c.Tokens, c.BaseUrl, c.Important); }},
        {tsid_background_image,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseBackgroundImage(c.Tokens, c.BaseUrl, c.Important); }},
        {tsid_background_position,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseBackgroundPosition(c.Tokens, c.Important); }},
        {tsid_background_size,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseBackgroundSize(c.Tokens, c.Important); }},
        {tsid_background_repeat, keywordList},
        {tsid_background_attachment, keywordList},
        {tsid_background_origin, keywordList},
        {tsid_background_clip, keywordList},
        {tsid_border, [](TTovikStyle& s, const TValueCall& c) { s.ParseBorder(c.Tokens, c.Important); }},
        {tsid_outline, [](TTovikStyle& s, const TValueCall& c) { s.ParseOutline(c.Tokens, c.Important); }},
        {tsid_border_top, borderSide},
        {tsid_border_right, borderSide},
        {tsid_border_bottom, borderSide},
        {tsid_border_left, borderSide},
        {tsid_border_radius, [](TTovikStyle& s, const TValueCall& c) { s.ParseBorderRadius(c.Tokens, c.Important); }},
        {tsid_list_style,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseListStyle(c.Tokens, c.BaseUrl, c.Important); }},
        {tsid_font, [](TTovikStyle& s, const TValueCall& c) { s.ParseFont(c.Tokens, c.Important); }},
        {tsid_text_decoration,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseTextDecoration(c.Tokens, c.Important); }},
        {tsid_text_decoration_line,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseTextDecorationLine(c.Tokens, c.Important); }},
        {tsid_text_emphasis, [](TTovikStyle& s, const TValueCall& c) { s.ParseTextEmphasis(c.Tokens, c.Important); }},
        {tsid_text_emphasis_position,
         [](TTovikStyle& s, const TValueCall& c) { s.ParseTextEmphasisPosition(c.Tokens, c.Important); }},
        {tsid_flex, [](TTovikStyle& s, const TValueCall& c) { s.ParseFlex(c.Tokens, c.Important); }},
        {tsid_flex_flow, [](TTovikStyle& s, const TValueCall& c) { s.ParseFlexFlow(c.Tokens, c.Important); }},
        {tsid_align_items, alignSelf},
        {tsid_align_self, alignSelf},
        {tsid_justify_items, alignSelf},
        {tsid_justify_self, alignSelf},
        {tsid_grid_template_columns, gridTemplate},
        {tsid_grid_template_rows, gridTemplate},
        {tsid_grid_column, gridLine},
        {tsid_grid_row, gridLine},
    };
    // The row of each known id (its index + 1; 0 for none). A property listed twice stops the build.
    static constexpr auto kRowOf = []() {
        std::array<uint8_t, kTovikKnownIdCount> rowOf{};
        static_assert(std::size(kRows) < 255);
        for (std::size_t i = 0; i < std::size(kRows); ++i) {
            if (rowOf[static_cast<std::size_t>(kRows[i].Id)] != 0)
                throw "a property has two rows";
            rowOf[static_cast<std::size_t>(kRows[i].Id)] = static_cast<uint8_t>(i + 1);
        }
        return rowOf;
    }();
};

const TTovikStyle::TValueRow* TTovikStyle::FindValueRow(int32_t id) {
    if (id < 0 || id >= kTovikKnownIdCount || TValueTable::kRowOf[static_cast<std::size_t>(id)] == 0)
        return nullptr;
    return &TValueTable::kRows[TValueTable::kRowOf[static_cast<std::size_t>(id)] - 1];
}
