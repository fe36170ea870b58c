// The shorthand parsers and the multi-token values: backgrounds and their list-valued longhands,
// borders, outlines and corner radii, list-style, font, text decoration and emphasis, flex, the self
// and item alignments, and the grid track lists and line shorthands. A shorthand stores all of its
// longhands or, when any part of its value is invalid, nothing; the grid-line shorthands are the
// exception noted where they are parsed.
#include "Tovik.Style.h"

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <iterator>

namespace {

// The marker entry before the minimum and maximum of a minmax() track.
constexpr int32_t kGridMinMaxMarker = 32766;
// repeat() counts above this are taken as this.
constexpr int32_t kMaxGridRepeat = 1000;
// A track list holds at most this many entries: tracks and repetitions that would pass it are left
// out, so that a few kilobytes of CSS cannot make a list of millions of tracks.
constexpr std::size_t kMaxGridTrackEntries = 10000;

constexpr std::string_view kSystemFonts[] = {"caption", "icon", "menu", "message-box", "small-caption", "status-bar"};

bool IsFunctionNamed(const TTovikCssToken& token, std::string_view lowerName) {
    return token.Kind == kTovikCssFunction && TovikStrEqualNoCase(token.Text(), lowerName);
}

// The index of the first token that is the delimiter c, or npos.
std::size_t FindDelimiter(TTovikCssTokenSpan tokens, char32_t c) {
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (TokenCh(&tokens[i]) == c)
            return i;
    return std::string::npos;
}

// A function whose arguments hold a comma after at least one token and before the last one: the
// index of that first comma among the children, or npos.
std::size_t InnerComma(const TTovikCssToken& function) {
    const TTovikCssTokenList& children = *function.Children;
    const std::size_t comma = FindDelimiter(children, ',');
    return comma != std::string::npos && comma >= 1 && comma + 1 < children.size() ? comma : std::string::npos;
}

// A background image token of the shorthand: none, a URL or a gradient function.
bool IsBackgroundImage(const TTovikCssToken& token) {
    if (TokenIdent(&token) == "none")
        return true;
    std::string url;
    if (TovikParseUrl(&token, url))
        return true;
    return token.Kind == kTovikCssFunction &&
           TovikValueInList(TovikLowerCase(token.Text()), "linear-gradient;repeating-linear-gradient;radial-gradient;"
                                                          "repeating-radial-gradient;conic-gradient;"
                                                          "repeating-conic-gradient");
}

// A flex factor: a number of at least 0.
bool ParseFlexFactor(const TTovikCssToken* token, float& factor) {
    TTovikCssLength length;
    if (!TovikParseCssLength(token, length, kTovikLengthNumber | kTovikLengthNonNegative))
        return false;
    factor = length.Val();
    return true;
}

bool ParseFlexBasis(const TTovikCssToken* token, TTovikCssLength& basis) {
    return TovikParseCssLength(token, basis, kTovikLengthSetLPlus, "auto;content;fit-content;min-content;max-content");
}

// One track size: auto, min-content, max-content, or a non-negative length, percentage or fr.
bool ParseTrackSize(const TTovikCssToken* token, TTovikCssLength& size) {
    return TovikParseCssLength(token, size, kTovikLengthSetLPlus, "auto;min-content;max-content");
}

// The bit of a text-decoration-line keyword (underline 1, overline 2, line-through 4); 0 for none
// and for everything else.
int32_t TextDecorationLineBit(const TTovikCssToken& token) {
    const int32_t index = TovikValueIndex(TokenIdent(&token), "none;underline;overline;line-through");
    return index > 0 ? 1 << (index - 1) : 0;
}

// A text of a text-emphasis-style list: an item that holds a space or a double quote is written in
// double quotes, inner double quotes doubled.
void AppendEmphasisItem(std::string& text, std::string_view item) {
    if (!text.empty())
        text += ' ';
    if (item.find_first_of(" \"") == std::string_view::npos) {
        text += item;
        return;
    }
    text += '"';
    for (const char c : item) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

// Appends one track, or the three entries of a minmax() track (marker, minimum, maximum); false
// when the token is no track.
bool ParseSingleGridTrack(const TTovikCssToken& token, std::vector<TTovikCssLength>& tracks) {
    if (IsFunctionNamed(token, "minmax")) {
        const std::size_t comma = InnerComma(token);
        TTovikCssLength minimum;
        TTovikCssLength maximum;
        if (comma == std::string::npos || !ParseTrackSize(&(*token.Children)[0], minimum) ||
            !ParseTrackSize(&(*token.Children)[comma + 1], maximum))
            return false;
        tracks.push_back(TTovikCssLength::PredefValue(kGridMinMaxMarker));
        tracks.push_back(minimum);
        tracks.push_back(maximum);
        return true;
    }
    TTovikCssLength size;
    if (!ParseTrackSize(&token, size))
        return false;
    tracks.push_back(size);
    return true;
}

} // namespace

// ---- Backgrounds ----

void TTovikStyle::ParseBackground(TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important) {
    const std::vector<TTovikCssTokenSpan> layers = TovikCssParseCommaSeparatedList(tokens);
    if (layers.empty())
        return;
    TTovikWebColor color = TTovikWebColor::Transparent();
    TTovikCssTokenList images;
    std::vector<TTovikCssLength> xs;
    std::vector<TTovikCssLength> ys;
    std::vector<TTovikCssSize> sizes;
    std::vector<int32_t> repeats;
    std::vector<int32_t> attachments;
    std::vector<int32_t> origins;
    std::vector<int32_t> clips;
    for (std::size_t layerIndex = 0; layerIndex < layers.size(); ++layerIndex) {
        const TTovikCssTokenSpan layer = layers[layerIndex];
        // The colour belongs to the last layer only: a colour in an earlier layer is invalid.
        const bool last = layerIndex + 1 == layers.size();
        TTovikCssLength x = TTovikCssLength::Create(0, cssUnitsPercentage);
        TTovikCssLength y = x;
        TTovikCssSize size = TTovikCssSize::Create(TTovikCssLength::PredefValue(0), TTovikCssLength::PredefValue(0));
        int32_t repeat = 0;     // repeat
        int32_t attachment = 0; // scroll
        int32_t origin = 1;     // padding-box
        int32_t clip = 0;       // border-box
        bool hasColor = false, hasImage = false, hasPosition = false, hasRepeat = false, hasAttachment = false,
             hasOrigin = false, hasClip = false;
        std::size_t position = 0;
        while (position < layer.size()) {
            const TTovikCssToken& token = layer[position];
            // Each token goes to the first slot not yet filled that accepts it.
            if (last && !hasColor && TovikParseCssColor(&token, color)) {
                hasColor = true;
            } else if (!hasImage && IsBackgroundImage(token)) {
                token.CloneTo(images);
                hasImage = true;
            } else if (std::size_t next = position; !hasPosition && ParseBgPositionSize(layer, next, x, y, size)) {
                hasPosition = true;
                position = next; // past the tokens the position and size took
                continue;
            } else if (!hasRepeat && TovikParseKeyword(&token, repeat, kTovikBackgroundRepeatKeywords)) {
                hasRepeat = true;
            } else if (!hasAttachment && TovikParseKeyword(&token, attachment, kTovikBackgroundAttachmentKeywords)) {
                hasAttachment = true;
            } else if (!hasOrigin && TovikParseKeyword(&token, origin, kTovikBackgroundBoxKeywords)) {
                clip = origin; // one box keyword sets both
                hasOrigin = true;
            } else if (!hasClip && TovikParseKeyword(&token, clip, kTovikBackgroundBoxKeywords)) {
                hasClip = true;
            } else {
                return;
            }
            ++position;
        }
        if (!hasImage) {
            images.emplace_back(kTovikCssIdent, "none");
            images.back().SetRepr("none");
        }
        xs.push_back(x);
        ys.push_back(y);
        sizes.push_back(size);
        repeats.push_back(repeat);
        attachments.push_back(attachment);
        origins.push_back(origin);
        clips.push_back(clip);
    }
    AddParsedProperty(tsid_background_color, TTovikPropertyValue::FromColor(color, important));
    AddParsedProperty(tsid_background_image, TTovikPropertyValue::FromTokenVec(std::move(images), important, false));
    AddParsedProperty(tsid_background_image_baseurl, TTovikPropertyValue::FromString(std::string(baseUrl), important));
    AddParsedProperty(tsid_background_position_x, TTovikPropertyValue::FromLengthVec(std::move(xs), important));
    AddParsedProperty(tsid_background_position_y, TTovikPropertyValue::FromLengthVec(std::move(ys), important));
    AddParsedProperty(tsid_background_size, TTovikPropertyValue::FromSizeVec(std::move(sizes), important));
    AddParsedProperty(tsid_background_repeat, TTovikPropertyValue::FromIntVec(std::move(repeats), important));
    AddParsedProperty(tsid_background_attachment, TTovikPropertyValue::FromIntVec(std::move(attachments), important));
    AddParsedProperty(tsid_background_origin, TTovikPropertyValue::FromIntVec(std::move(origins), important));
    AddParsedProperty(tsid_background_clip, TTovikPropertyValue::FromIntVec(std::move(clips), important));
}

void TTovikStyle::ParseBackgroundImage(TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important) {
    // Images are interpreted when the box's background is computed; here each layer is one token.
    TTovikCssTokenList images;
    for (const TTovikCssTokenSpan layer : TovikCssParseCommaSeparatedList(tokens)) {
        if (layer.size() != 1)
            return;
        layer[0].CloneTo(images);
    }
    AddParsedProperty(tsid_background_image, TTovikPropertyValue::FromTokenVec(std::move(images), important, false));
    AddParsedProperty(tsid_background_image_baseurl, TTovikPropertyValue::FromString(std::string(baseUrl), important));
}

void TTovikStyle::ParseKeywordCommaList(int32_t id, TTovikCssTokenSpan tokens, bool important) {
    const std::string_view keywords = TovikGetValidValues(id);
    if (keywords.empty())
        return;
    std::vector<int32_t> values;
    for (const TTovikCssTokenSpan layer : TovikCssParseCommaSeparatedList(tokens)) {
        int32_t value;
        if (layer.size() != 1 || !TovikParseKeyword(&layer[0], value, keywords))
            return;
        values.push_back(value);
    }
    AddParsedProperty(id, TTovikPropertyValue::FromIntVec(std::move(values), important));
}

void TTovikStyle::ParseBackgroundPosition(TTovikCssTokenSpan tokens, bool important) {
    std::vector<TTovikCssLength> xs;
    std::vector<TTovikCssLength> ys;
    for (const TTovikCssTokenSpan layer : TovikCssParseCommaSeparatedList(tokens)) {
        std::size_t position = 0;
        TTovikCssLength x;
        TTovikCssLength y;
        // Keywords become their percentages, so center is 50 %, as in the background shorthand.
        if (!TovikParseBgPosition(layer, position, x, y, true) || position != layer.size())
            return;
        xs.push_back(x);
        ys.push_back(y);
    }
    AddParsedProperty(tsid_background_position_x, TTovikPropertyValue::FromLengthVec(std::move(xs), important));
    AddParsedProperty(tsid_background_position_y, TTovikPropertyValue::FromLengthVec(std::move(ys), important));
}

void TTovikStyle::ParseBackgroundSize(TTovikCssTokenSpan tokens, bool important) {
    std::vector<TTovikCssSize> sizes;
    for (const TTovikCssTokenSpan layer : TovikCssParseCommaSeparatedList(tokens)) {
        std::size_t position = 0;
        TTovikCssSize size;
        if (!ParseBgSize(layer, position, size) || position != layer.size())
            return;
        sizes.push_back(size);
    }
    AddParsedProperty(tsid_background_size, TTovikPropertyValue::FromSizeVec(std::move(sizes), important));
}

// ---- Borders, outlines, corners and list-style ----

void TTovikStyle::ParseBorder(TTovikCssTokenSpan tokens, bool important) {
    TTovikCssLength width;
    int32_t style;
    TTovikWebColor color;
    if (!ParseBorderHelper(tokens, width, style, color))
        return;
    // Each part goes to the sides in the order left, right, top, bottom.
    static constexpr int32_t kSides[] = {3, 1, 0, 2};
    for (const int32_t side : kSides)
        AddParsedProperty(tsid_border_top_width + side, TTovikPropertyValue::FromLength(width, important));
    for (const int32_t side : kSides)
        AddParsedProperty(tsid_border_top_style + side, TTovikPropertyValue::FromInt(style, important));
    for (const int32_t side : kSides)
        AddParsedProperty(tsid_border_top_color + side, TTovikPropertyValue::FromColor(color, important));
}

void TTovikStyle::ParseOutline(TTovikCssTokenSpan tokens, bool important) {
    ParseBorderParts(tsid_outline_width, tsid_outline_style, tsid_outline_color, tokens, important);
}

void TTovikStyle::ParseBorderSide(int32_t id, TTovikCssTokenSpan tokens, bool important) {
    static_assert(tsid_border_left - tsid_border_top == 3);
    const int32_t side = id - tsid_border_top;
    ParseBorderParts(tsid_border_top_width + side, tsid_border_top_style + side, tsid_border_top_color + side, tokens,
                     important);
}

void TTovikStyle::ParseBorderParts(int32_t widthId, int32_t styleId, int32_t colorId, TTovikCssTokenSpan tokens,
                                   bool important) {
    TTovikCssLength width;
    int32_t style;
    TTovikWebColor color;
    if (!ParseBorderHelper(tokens, width, style, color))
        return;
    AddParsedProperty(widthId, TTovikPropertyValue::FromLength(width, important));
    AddParsedProperty(styleId, TTovikPropertyValue::FromInt(style, important));
    AddParsedProperty(colorId, TTovikPropertyValue::FromColor(color, important));
}

void TTovikStyle::ParseBorderRadius(TTovikCssTokenSpan tokens, bool important) {
    const std::size_t slash = FindDelimiter(tokens, '/');
    const TTovikCssTokenSpan horizontal = slash == std::string::npos ? tokens : tokens.first(slash);
    const TTovikCssTokenSpan vertical = slash == std::string::npos ? tokens : tokens.subspan(slash + 1);
    std::array<TTovikCssLength, 4> xs;
    std::array<TTovikCssLength, 4> ys;
    const int32_t xCount = Parse1234Lengths(horizontal, xs, kTovikLengthSetLPlus);
    const int32_t yCount = Parse1234Lengths(vertical, ys, kTovikLengthSetLPlus);
    if (xCount == 0 || yCount == 0)
        return;
    AddFourLengths(tsid_border_top_left_radius_x, xs, xCount, important);
    AddFourLengths(tsid_border_top_left_radius_y, ys, yCount, important);
}

void TTovikStyle::ParseListStyle(TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important) {
    int32_t type = 2;     // disc
    int32_t position = 1; // outside
    std::string image;
    bool hasType = false;
    bool hasPosition = false;
    bool hasImage = false;
    int32_t nones = 0;
    for (const TTovikCssToken& token : tokens)
        if (TokenIdent(&token) == "none")
            ++nones; // decided below: it may stand for the type or the image
        else if (!hasType && TovikParseKeyword(&token, type, kTovikListStyleTypeKeywords))
            hasType = true;
        else if (!hasPosition && TovikParseKeyword(&token, position, kTovikListStylePositionKeywords))
            hasPosition = true;
        else if (!hasImage && ParseListStyleImage(&token, image))
            hasImage = true;
        else
            return;
    if (nones == 1) {
        if (!hasType)
            type = 0; // none
        else if (hasImage)
            return; // both the type and the image were given: the none stands for nothing
    } else if (nones == 2) {
        if (hasType || hasImage)
            return;
        type = 0; // and the image stays none
    } else if (nones > 2) {
        return;
    }
    AddParsedProperty(tsid_list_style_type, TTovikPropertyValue::FromInt(type, important));
    AddParsedProperty(tsid_list_style_position, TTovikPropertyValue::FromInt(position, important));
    AddParsedProperty(tsid_list_style_image, TTovikPropertyValue::FromString(std::move(image), important));
    AddParsedProperty(tsid_list_style_image_baseurl, TTovikPropertyValue::FromString(std::string(baseUrl), important));
}

// ---- Font and text decoration ----

void TTovikStyle::ParseFont(TTovikCssTokenSpan tokens, bool important) {
    int32_t style = 0;
    int32_t variant = 0;
    TTovikCssLength weight = TTovikCssLength::PredefValue(0);     // normal
    TTovikCssLength size = TTovikCssLength::PredefValue(3);       // medium
    TTovikCssLength lineHeight = TTovikCssLength::PredefValue(0); // normal
    std::string family;
    const TTovikCssToken* single = tokens.size() == 1 ? &tokens[0] : nullptr;
    // A system font: the word, exactly in lower case, becomes the family with everything else at
    // its default.
    if (single && (single->Kind == kTovikCssIdent || single->Kind == kTovikCssString) &&
        std::find(std::begin(kSystemFonts), std::end(kSystemFonts), single->Text()) != std::end(kSystemFonts)) {
        family = single->Text();
    } else {
        std::size_t position = 0;
        // The style, variant and weight are all optional: reading none of them is no failure, so
        // that font: 12px serif is valid.
        ParseFontStyleVariantWeight(tokens, position, style, variant, weight);
        if (!TovikParseCssLength(TovikTokenAt(tokens, position), size, kTovikLengthSetLPlus, kTovikFontSizeKeywords))
            return;
        ++position;
        if (TokenCh(TovikTokenAt(tokens, position)) == '/') {
            // Negative line heights are not refused here, unlike in the line-height property.
            if (!TovikParseCssLength(TovikTokenAt(tokens, position + 1), lineHeight,
                                     kTovikLengthSetL | kTovikLengthNumber, "normal"))
                return;
            position += 2;
        }
        if (!ParseFontFamily(tokens, position, family))
            return;
    }
    AddParsedProperty(tsid_font_style, TTovikPropertyValue::FromInt(style, important));
    AddParsedProperty(tsid_font_variant, TTovikPropertyValue::FromInt(variant, important));
    AddParsedProperty(tsid_font_weight, TTovikPropertyValue::FromLength(weight, important));
    AddParsedProperty(tsid_font_size, TTovikPropertyValue::FromLength(size, important));
    AddParsedProperty(tsid_line_height, TTovikPropertyValue::FromLength(lineHeight, important));
    AddParsedProperty(tsid_font_family, TTovikPropertyValue::FromString(std::move(family), important));
}

void TTovikStyle::ParseTextDecoration(TTovikCssTokenSpan tokens, bool important) {
    AddParsedProperty(tsid_text_decoration_line, TTovikPropertyValue::FromInt(0, important));
    bool hasColor = false;
    bool hasThickness = false;
    bool hasStyle = false;
    bool lineGiven = false;
    bool collected = false;
    int32_t lineBits = 0;
    // Each part is stored as soon as it is read, so a later token of the same sort wins. The colour
    // is tried first: text-decoration: underline auto takes auto as the current colour.
    for (const TTovikCssToken& token : tokens) {
        TTovikWebColor color;
        TTovikCssLength thickness;
        int32_t style;
        if (ParseTextDecorationColor(&token, color)) {
            AddParsedProperty(tsid_text_decoration_color, TTovikPropertyValue::FromColor(color, important));
            hasColor = true;
        } else if (TovikParseCssLength(&token, thickness, kTovikLengthSetLPlus, "auto;from-font")) {
            AddParsedProperty(tsid_text_decoration_thickness, TTovikPropertyValue::FromLength(thickness, important));
            hasThickness = true;
        } else if (TovikParseKeyword(&token, style, kTovikTextDecorationStyleKeywords)) {
            AddParsedProperty(tsid_text_decoration_style, TTovikPropertyValue::FromInt(style, important));
            hasStyle = true;
        } else {
            // Everything else belongs to the line, where what is no line keyword is ignored: no
            // token makes text-decoration invalid.
            collected = true;
            const int32_t bit = TextDecorationLineBit(token);
            lineBits |= bit;
            lineGiven = lineGiven || bit != 0;
        }
    }
    if (collected)
        AddParsedProperty(tsid_text_decoration_line, TTovikPropertyValue::FromInt(lineBits, important));
    // The parts not given get their initial values when a line was given; without a line (as in
    // text-decoration: none) they are stored as inherit, which keeps an ancestor's decoration colour,
    // thickness and style. Kept as the engine has always behaved.
    if (!hasColor)
        AddParsedProperty(tsid_text_decoration_color,
                          lineGiven ? TTovikPropertyValue::FromColor(TTovikWebColor::CurrentColor(), important)
                                    : TTovikPropertyValue::Inherit(important));
    if (!hasThickness)
        AddParsedProperty(tsid_text_decoration_thickness,
                          lineGiven ? TTovikPropertyValue::FromLength(TTovikCssLength::PredefValue(0), important)
                                    : TTovikPropertyValue::Inherit(important));
    if (!hasStyle)
        AddParsedProperty(tsid_text_decoration_style, lineGiven ? TTovikPropertyValue::FromInt(0, important)
                                                                : TTovikPropertyValue::Inherit(important));
}

void TTovikStyle::ParseTextDecorationLine(TTovikCssTokenSpan tokens, bool important) {
    int32_t bits = 0;
    for (const TTovikCssToken& token : tokens)
        bits |= TextDecorationLineBit(token);
    AddParsedProperty(tsid_text_decoration_line, TTovikPropertyValue::FromInt(bits, important));
}

void TTovikStyle::ParseTextEmphasis(TTovikCssTokenSpan tokens, bool important) {
    std::string style;
    bool collected = false;
    for (const TTovikCssToken& token : tokens) {
        TTovikWebColor color;
        if (ParseTextDecorationColor(&token, color)) {
            AddParsedProperty(tsid_text_emphasis_color, TTovikPropertyValue::FromColor(color, important));
        } else if (token.Kind != kTovikCssWhitespace) {
            // Only the token texts: the contents of strings, identifiers as written.
            AppendEmphasisItem(style, token.Text());
            collected = true;
        }
    }
    if (collected)
        AddParsedProperty(tsid_text_emphasis_style, TTovikPropertyValue::FromString(std::move(style), important));
}

void TTovikStyle::ParseTextEmphasisPosition(TTovikCssTokenSpan tokens, bool important) {
    // over is keyword 0 and takes bit 31 (bit -1 taken modulo 32); under, left and right take bits
    // 0, 1 and 2.
    uint32_t bits = 0;
    for (const TTovikCssToken& token : tokens) {
        const int32_t index = TovikValueIndex(TokenIdent(&token), kTovikTextEmphasisPositionKeywords);
        if (index >= 0)
            bits |= uint32_t(1) << ((index + 31) % 32);
    }
    AddParsedProperty(tsid_text_emphasis_position, TTovikPropertyValue::FromInt(static_cast<int32_t>(bits), important));
}

// ---- Flex and alignment ----

void TTovikStyle::ParseFlex(TTovikCssTokenSpan tokens, bool important) {
    if (tokens.empty() || tokens.size() > 3)
        return;
    float grow = 1;
    float shrink = 1;
    TTovikCssLength basis = TTovikCssLength::Create(0, cssUnitsPercentage);
    const TTovikCssLength autoBasis = TTovikCssLength::PredefValue(0);
    if (tokens.size() == 1) {
        const std::string ident = TokenIdent(&tokens[0]);
        if (ident == "initial") {
            grow = 0;
            basis = autoBasis;
        } else if (ident == "auto") {
            basis = autoBasis;
        } else if (ident == "none") {
            grow = shrink = 0;
            basis = autoBasis;
        } else if (!ParseFlexFactor(&tokens[0], grow) && !ParseFlexBasis(&tokens[0], basis)) {
            return;
        }
    } else if (ParseFlexFactor(&tokens[0], grow)) {
        if (tokens.size() == 2) {
            if (!ParseFlexFactor(&tokens[1], shrink) && !ParseFlexBasis(&tokens[1], basis))
                return;
        } else if (!ParseFlexFactor(&tokens[1], shrink) || !ParseFlexBasis(&tokens[2], basis)) {
            return; // a third token 0 is a basis of 0 px
        }
    } else if (!ParseFlexBasis(&tokens[0], basis) || !ParseFlexFactor(&tokens[1], grow) ||
               (tokens.size() == 3 && !ParseFlexFactor(&tokens[2], shrink))) {
        return;
    }
    AddParsedProperty(tsid_flex_grow, TTovikPropertyValue::FromFloat(grow, important));
    AddParsedProperty(tsid_flex_shrink, TTovikPropertyValue::FromFloat(shrink, important));
    AddParsedProperty(tsid_flex_basis, TTovikPropertyValue::FromLength(basis, important));
}

void TTovikStyle::ParseFlexFlow(TTovikCssTokenSpan tokens, bool important) {
    int32_t direction = 0; // row
    int32_t wrap = 0;      // nowrap
    bool hasDirection = false;
    bool hasWrap = false;
    for (const TTovikCssToken& token : tokens)
        if (!hasDirection && TovikParseKeyword(&token, direction, kTovikFlexDirectionKeywords))
            hasDirection = true;
        else if (!hasWrap && TovikParseKeyword(&token, wrap, kTovikFlexWrapKeywords))
            hasWrap = true;
        else
            return;
    AddParsedProperty(tsid_flex_direction, TTovikPropertyValue::FromInt(direction, important));
    AddParsedProperty(tsid_flex_wrap, TTovikPropertyValue::FromInt(wrap, important));
}

void TTovikStyle::ParseAlignSelf(int32_t id, TTovikCssTokenSpan tokens, bool important) {
    constexpr int32_t kBaseline = 3;
    constexpr int32_t kFirstBaseline = 0x100;
    constexpr int32_t kLastBaseline = 0x200;
    constexpr int32_t kUnsafe = 0x400;
    constexpr int32_t kSafe = 0x800;
    int32_t value;
    if (tokens.size() == 1) {
        value = TovikValueIndex(TokenIdent(&tokens[0]), kTovikAlignmentKeywords);
        if (value < 0 || (value == 0 && id == tsid_align_items)) // align-items has no auto
            return;
    } else if (tokens.size() == 2) {
        std::string first = TokenIdent(&tokens[0]);
        std::string second = TokenIdent(&tokens[1]);
        if (first == "baseline")
            std::swap(first, second);
        if (second == "baseline") {
            if (first != "first" && first != "last")
                return;
            value = kBaseline | (first == "first" ? kFirstBaseline : kLastBaseline);
        } else {
            const int32_t position = TovikValueIndex(second, kTovikAlignmentKeywords);
            // center, start, end, self-start, self-end, flex-start and flex-end may be safe or unsafe.
            if (position < 4 || (first != "safe" && first != "unsafe"))
                return;
            value = position | (first == "safe" ? kSafe : kUnsafe);
        }
    } else {
        return;
    }
    AddParsedProperty(id, TTovikPropertyValue::FromInt(value, important));
}

// ---- Grid ----

void TTovikStyle::ParseGridTemplate(int32_t id, TTovikCssTokenSpan tokens, bool important) {
    if (tokens.size() == 1 && TokenIdent(&tokens[0]) == "none") {
        AddParsedProperty(id, TTovikPropertyValue::FromLength(TTovikCssLength::PredefValue(0), important));
        return;
    }
    std::vector<TTovikCssLength> tracks;
    // The tracks of one token (a track, or all tracks of one repetition of a repeat()).
    std::vector<TTovikCssLength> chunk;
    // Appends whole chunks while they fit within the cap; what would pass it is left out.
    const auto append = [&tracks, &chunk](int32_t times) {
        for (int32_t i = 0; i < times && tracks.size() + chunk.size() <= kMaxGridTrackEntries; ++i)
            tracks.insert(tracks.end(), chunk.begin(), chunk.end());
    };
    for (const TTovikCssToken& token : tokens) {
        chunk.clear();
        if (!IsFunctionNamed(token, "repeat")) {
            if (!ParseSingleGridTrack(token, chunk))
                return;
            append(1);
            continue;
        }
        // repeat(count, track...): the count is one integer of at least 1, at most 1000 (integers
        // are clamped to +-1e9 when read, so the conversion cannot overflow).
        const std::size_t comma = InnerComma(token);
        TTovikCssLength count;
        if (comma != 1 || !TovikParseCssLength(&(*token.Children)[0], count, kTovikLengthInteger) || count.Val() < 1)
            return;
        for (std::size_t i = comma + 1; i < token.Children->size(); ++i)
            if (!ParseSingleGridTrack((*token.Children)[i], chunk))
                return;
        append(std::min(static_cast<int32_t>(count.Val()), kMaxGridRepeat));
    }
    if (!tracks.empty())
        AddParsedProperty(id, TTovikPropertyValue::FromLengthVec(std::move(tracks), important));
}

void TTovikStyle::ParseGridLine(int32_t id, TTovikCssTokenSpan tokens, bool important) {
    const int32_t startId = id == tsid_grid_column ? tsid_grid_column_start : tsid_grid_row_start;
    const int32_t endId = id == tsid_grid_column ? tsid_grid_column_end : tsid_grid_row_end;
    const std::size_t slash = FindDelimiter(tokens, '/');
    // Unlike the other shorthands, the two lines are validated on their own: without a "/" the end
    // line becomes auto even when the start line is invalid.
    if (slash == std::string::npos) {
        AddProperty(startId, tokens, {}, important);
        AddParsedProperty(endId, TTovikPropertyValue::FromLength(TTovikCssLength::PredefValue(0), important));
        return;
    }
    if (slash == 0 || slash + 1 == tokens.size())
        return;
    AddProperty(startId, tokens.first(slash), {}, important);
    AddProperty(endId, tokens.subspan(slash + 1), {}, important);
}
