// The parsers of whole property groups: background sizes with their positions, border widths and
// the border shorthand's parts, the one-to-four-value box lists, and the parts of the font
// shorthand (style, variant, weight, family), and list-style images.
#include "Tovik.Style.h"

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <algorithm>

namespace {

// Reads 1 to 4 values, one per token, with parse(token, value); the count, or 0.
template <typename TValue, typename TParse>
int32_t Parse1234(TTovikCssTokenSpan tokens, std::array<TValue, 4>& values, const TParse& parse) {
    if (tokens.empty() || tokens.size() > 4)
        return 0;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!parse(&tokens[i], values[i]))
            return 0;
    return static_cast<int32_t>(tokens.size());
}

// Appends a family name to the comma-separated list. The font layer splits the list at every comma
// and strips the first and last character of a name that begins with a quote; quoting a name that
// holds a comma or a double quote, or begins with an apostrophe, keeps it readable as CSS and keeps
// its leading quote from being stripped.
void AppendFamily(std::string& families, std::string_view name) {
    if (!families.empty())
        families += ',';
    const bool quote = name.find_first_of(",\"") != std::string_view::npos || name.starts_with('\'');
    if (quote)
        families += '"';
    families += name;
    if (quote)
        families += '"';
}

} // namespace

bool ParseBgSize(TTovikCssTokenSpan tokens, std::size_t& position, TTovikCssSize& size) {
    TTovikCssLength first;
    if (!TovikParseCssLength(TovikTokenAt(tokens, position), first, kTovikLengthSetLPlus, kTovikBgSizeKeywords))
        return false;
    // cover and contain stand alone.
    if (IsOneOfPredef(first, 1, 2)) {
        size = TTovikCssSize::Create(first, first);
        position += 1;
        return true;
    }
    TTovikCssLength second;
    if (TovikParseCssLength(TovikTokenAt(tokens, position + 1), second, kTovikLengthSetLPlus, "auto")) {
        size = TTovikCssSize::Create(first, second);
        position += 2;
    } else {
        size = TTovikCssSize::Create(first, TTovikCssLength::PredefValue(0));
        position += 1;
    }
    return true;
}

bool ParseBgPositionSize(TTovikCssTokenSpan tokens, std::size_t& position, TTovikCssLength& x, TTovikCssLength& y,
                         TTovikCssSize& size) {
    if (!TovikParseBgPosition(tokens, position, x, y, true))
        return false;
    if (TokenCh(TovikTokenAt(tokens, position)) != '/') {
        size = TTovikCssSize::Create(TTovikCssLength::PredefValue(0), TTovikCssLength::PredefValue(0));
        return true;
    }
    std::size_t afterSlash = position + 1;
    if (!ParseBgSize(tokens, afterSlash, size))
        return false; // the position stays at the "/"
    position = afterSlash;
    return true;
}

bool ParseBorderWidth(const TTovikCssToken* token, TTovikCssLength& width) {
    TTovikCssLength length;
    if (!TovikParseCssLength(token, length, kTovikLengthSetDPlus, kTovikBorderWidthKeywords))
        return false;
    width = length.IsPredefined() ? TTovikCssLength::Create(BorderWidthValues[length.Predef()], cssUnitsPx) : length;
    return true;
}

bool ParseBorderHelper(TTovikCssTokenSpan tokens, TTovikCssLength& width, int32_t& style, TTovikWebColor& color) {
    width = TTovikCssLength::Create(BorderWidthMediumValue, cssUnitsPx);
    style = 0;
    color = TTovikWebColor::CurrentColor();
    bool hasWidth = false;
    bool hasStyle = false;
    bool hasColor = false;
    for (const TTovikCssToken& token : tokens)
        if (!hasWidth && ParseBorderWidth(&token, width))
            hasWidth = true;
        else if (!hasStyle && TovikParseKeyword(&token, style, kTovikBorderStyleKeywords))
            hasStyle = true;
        else if (!hasColor && TovikParseCssColor(&token, color))
            hasColor = true;
        else
            return false;
    return true;
}

bool ParseTwoLengths(TTovikCssTokenSpan tokens, TTovikCssLength& first, TTovikCssLength& second, int32_t options) {
    if (tokens.empty() || tokens.size() > 2)
        return false;
    TTovikCssLength a;
    TTovikCssLength b;
    if (!TovikParseCssLength(&tokens[0], a, options))
        return false;
    if (tokens.size() == 1)
        b = a;
    else if (!TovikParseCssLength(&tokens[1], b, options))
        return false;
    first = a;
    second = b;
    return true;
}

int32_t Parse1234Lengths(TTovikCssTokenSpan tokens, std::array<TTovikCssLength, 4>& lengths, int32_t options,
                         std::string_view keywords) {
    return Parse1234(
        tokens, lengths,
        [&](const TTovikCssToken* token, TTovikCssLength& length) {
            return TovikParseCssLength(token, length, options, keywords);
        });
}

int32_t Parse1234Keywords(TTovikCssTokenSpan tokens, std::array<int32_t, 4>& values, std::string_view keywords) {
    return Parse1234(
        tokens, values,
        [&](const TTovikCssToken* token, int32_t& value) { return TovikParseKeyword(token, value, keywords); });
}

int32_t Parse1234BorderWidths(TTovikCssTokenSpan tokens, std::array<TTovikCssLength, 4>& widths) {
    return Parse1234(tokens, widths, ParseBorderWidth);
}

bool ParseFontWeight(const TTovikCssToken* token, TTovikCssLength& weight) {
    int32_t keyword;
    if (TovikParseKeyword(token, keyword, kTovikFontWeightKeywords)) {
        weight = TTovikCssLength::PredefValue(keyword);
        return true;
    }
    if (token && token->Kind == kTovikCssNumber && token->Value >= 1 && token->Value <= 1000) {
        weight.SetValue(token->Value, cssUnitsNone);
        return true;
    }
    return false;
}

bool ParseFontStyleVariantWeight(TTovikCssTokenSpan tokens, std::size_t& position, int32_t& style, int32_t& variant,
                                 TTovikCssLength& weight) {
    style = 0;
    variant = 0;
    weight = TTovikCssLength::PredefValue(0);
    bool hasStyle = false;
    bool hasVariant = false;
    bool hasWeight = false;
    int32_t read = 0;
    for (; read < 3 && position < tokens.size(); ++read, ++position) {
        const TTovikCssToken* token = &tokens[position];
        const std::string ident = TokenIdent(token);
        if (ident == "normal")
            continue; // normal sets nothing, whichever part it stands for
        int32_t index;
        if (!hasStyle && (index = TovikValueIndex(ident, kTovikFontStyleKeywords)) >= 0) {
            style = index;
            hasStyle = true;
        } else if (!hasStyle && ident == "oblique") {
            style = 1; // drawn as italic
            hasStyle = true;
        } else if (!hasVariant && (index = TovikValueIndex(ident, kTovikFontVariantKeywords)) >= 0) {
            variant = std::min(index, 1); // every variant after small-caps is drawn as small-caps
            hasVariant = true;
        } else if (!hasWeight && ParseFontWeight(token, weight)) {
            hasWeight = true;
        } else {
            break;
        }
    }
    return read > 0;
}

bool IsCustomIdent(const TTovikCssToken* token) {
    return token && token->Kind == kTovikCssIdent &&
           !TovikValueInList(TokenIdent(token), "default;initial;inherit;unset");
}

bool ParseFontFamily(TTovikCssTokenSpan tokens, std::size_t start, std::string& families) {
    families.clear();
    if (start > tokens.size())
        return false;
    for (const TTovikCssTokenSpan group : TovikCssParseCommaSeparatedList(tokens.subspan(start))) {
        if (group.size() == 1 && group[0].Kind == kTovikCssString) {
            AppendFamily(families, group[0].Text());
            continue;
        }
        if (group.empty() || !std::all_of(group.begin(), group.end(),
                                          [](const TTovikCssToken& token) { return IsCustomIdent(&token); })) {
            families.clear();
            return false;
        }
        std::string name(group[0].Text());
        for (const TTovikCssToken& token : group.subspan(1)) {
            name += ' ';
            name += token.Text();
        }
        AppendFamily(families, name);
    }
    return !families.empty();
}

bool ParseListStyleImage(const TTovikCssToken* token, std::string& url) {
    if (TokenIdent(token) == "none") {
        url.clear();
        return true;
    }
    // Only a URL: gradients and other images are not list markers here, unlike background images.
    return TovikParseUrl(token, url);
}
