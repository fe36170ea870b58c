// The SVG renderer's styling: the rules of style elements, the declarations that apply to an element
// and the resolution of an element's presentation state from its parent's.

#include "Tovik.SvgRenderer.h"

#include "Tovik.Types.h"
#include "Tovik.Utils.h"

#include <algorithm>

namespace {

using TStyleMap = std::unordered_map<std::string, std::string>;

// Removes CSS comments ("/*" to the next "*/", or to the end). Style sheets written by editors put
// comments between declarations, where they would otherwise become part of the next name.
std::string StripComments(std::string_view text) {
    std::string result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find("/*", pos);
        if (open == std::string_view::npos)
            break;
        result.append(text, pos, open - pos);
        const std::size_t close = text.find("*/", open + 2);
        pos = close == std::string_view::npos ? text.size() : close + 2;
    }
    if (pos < text.size())
        result.append(text, pos);
    return result;
}

// Removes every "!important", in any letter case: the renderer does not honour importance.
std::string RemoveImportant(std::string_view text) {
    constexpr std::string_view kImportant = "!important";
    const std::string lower = TovikLowerCase(text);
    std::string result;
    std::size_t pos = 0;
    for (std::size_t found = lower.find(kImportant); found != std::string::npos; found = lower.find(kImportant, pos)) {
        result.append(text, pos, found - pos);
        pos = found + kImportant.size();
    }
    result.append(text, pos);
    return result;
}

// The key under which a rule of one selector is kept; empty when the selector is one the renderer
// does not match (pseudo-classes, attribute tests, the universal selector, combinators alone).
std::string SelectorKey(std::string_view selector) {
    if (selector.find_first_of(":[") != std::string_view::npos)
        return {};
    // Only the last compound counts: "svg .icon rect" acts as "rect". Any blank separates, as CSS
    // allows line breaks and tabs between compounds.
    std::size_t lastBlank = std::string_view::npos;
    for (std::size_t i = 0; i < selector.size(); ++i)
        if (TovikIsBlankByte(selector[i]))
            lastBlank = i;
    const std::string_view part = lastBlank == std::string_view::npos ? selector : selector.substr(lastBlank + 1);
    if (part.empty())
        return {};
    if (part.size() > 1 && part.front() == '#')
        return std::string(part);
    if (part.size() > 1 && part.front() == '.')
        return TovikLowerCase(part.substr(1));
    if (part.find('.', 1) == std::string_view::npos && !TovikIsAsciiLetter(part.front()))
        return {};
    std::string key = "@";
    key += TovikLowerCase(part);
    return key;
}

// Appends text to declarations, joined with ";".
void AppendDeclarations(std::string& declarations, std::string_view text) {
    if (!declarations.empty())
        declarations += ';';
    declarations.append(text);
}

// Calls visit(name, value) for each "name: value" piece of a declaration text, in order; the name is
// trimmed of blanks, and so is the value.
template <typename TVisit>
void ForEachDeclaration(std::string_view text, TVisit visit) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = TovikTrimBlanks(text.substr(pos, end - pos));
        if (const std::size_t colon = piece.find(':'); colon != std::string_view::npos)
            visit(TovikTrimBlanks(piece.substr(0, colon)), TovikTrimBlanks(piece.substr(colon + 1)));
        pos = end + 1;
    }
}

// A font weight read from a number: rounded, half to even, and kept to the weights a font can have.
bool ReadFontWeight(std::string_view text, int32_t& weight) {
    float value = 0;
    if (!TTovikSvgRendererBase::TryParseSvgFloat(text, value))
        return false;
    weight = static_cast<int32_t>(std::clamp(TovikRound(value), 100.0f, 900.0f));
    return true;
}

// A font-size value, relative to the inherited size for em, rem and percentages. Keywords (medium,
// larger, inherit) and negative sizes are not sizes the renderer can use: the size stays.
void ReadFontSize(std::string_view text, float& fontSize) {
    float number = 0;
    if (!TTovikSvgRendererBase::TryParseSvgFloat(text, number))
        return;
    const float size = TTovikSvgRendererBase::ParseSvgLengthEm(text, fontSize);
    if (size >= 0)
        fontSize = size;
}

bool Contains(std::string_view text, std::string_view sub) {
    return text.find(sub) != std::string_view::npos;
}

} // namespace

void TTovikSvgRendererBase::ParseStyleElement(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && TovikIsBlankByte(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        if (text.substr(pos, 2) == "/*") {
            const std::size_t close = text.find("*/", pos + 2);
            if (close == std::string_view::npos)
                break;
            pos = close + 2;
            continue;
        }
        const std::size_t brace = text.find('{', pos);
        if (brace == std::string_view::npos)
            break;
        if (text[pos] == '@') {
            // An at-rule contributes nothing: a statement ends at its ";", a block at its matching "}".
            if (const std::size_t semicolon = text.find(';', pos); semicolon < brace) {
                pos = semicolon + 1;
                continue;
            }
            const std::size_t close = TovikFindCloseBracket(text, brace, '{', '}');
            if (close == std::string_view::npos)
                break;
            pos = close + 1;
            continue;
        }
        // A rule's block runs to the next "}"; the renderer's sheets have no nested blocks.
        const std::size_t close = text.find('}', brace + 1);
        if (close == std::string_view::npos)
            break;
        const std::string block(
            TovikTrimBlanks(RemoveImportant(StripComments(text.substr(brace + 1, close - brace - 1)))));
        const std::string selectors = StripComments(text.substr(pos, brace - pos));
        pos = close + 1;
        if (block.empty())
            continue;
        std::vector<std::string> list;
        TovikSplitString(TovikTrimBlanks(selectors), list, ",", "", "\"");
        for (const std::string& selector : list) {
            const std::string_view trimmed = TovikTrimBlanks(selector);
            if (trimmed.empty())
                continue;
            const std::string key = SelectorKey(trimmed);
            if (key.empty())
                continue;
            if (const auto found = StyleRules.find(key); found != StyleRules.end())
                AppendDeclarations(found->second, block);
            else
                StyleRules.emplace(key, block);
        }
    }
}

std::string TTovikSvgRendererBase::ResolveNodeStyle(const TDOMElement* node) const {
    std::string result;
    const auto appendRule = [&](const std::string& key) {
        if (const auto found = StyleRules.find(key); found != StyleRules.end())
            AppendDeclarations(result, found->second);
    };
    const std::string tag(TagOf(node));
    if (!StyleRules.empty()) {
        appendRule("@" + tag);
        // Classes are separated by spaces; a run of spaces counts as one.
        const std::string classes = GetAttr(node, "class", "");
        std::string_view rest = classes;
        while (!rest.empty()) {
            rest = TovikTrimBlanks(rest);
            const std::size_t space = rest.find(' ');
            const std::string_view name = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            if (name.empty())
                continue;
            const std::string lower = TovikLowerCase(name);
            appendRule(lower);
            if (!tag.empty())
                appendRule("@" + tag + "." + lower);
        }
        if (const std::string id = GetAttr(node, "id", ""); !id.empty())
            appendRule("#" + id);
    }
    if (const std::string style = GetAttr(node, "style", ""); !style.empty())
        AppendDeclarations(result, style);
    return result;
}

void TTovikSvgRendererBase::PopulateStyleMap(TStyleMap& map, std::string_view declarations) {
    ForEachDeclaration(
        declarations,
        [&](std::string_view name, std::string_view value) { map[TovikLowerCase(name)] = std::string(value); });
}

std::string TTovikSvgRendererBase::StyleVal(const TStyleMap& map, std::string_view name) {
    const auto found = map.find(std::string(name));
    return found == map.end() ? std::string() : found->second;
}

std::string TTovikSvgRendererBase::ParseStyleAttribute(std::string_view style, std::string_view name) {
    const std::string wanted = TovikLowerCase(name);
    std::string result;
    ForEachDeclaration(style, [&](std::string_view declName, std::string_view value) {
        if (TovikLowerCase(TovikTrimBlanks(declName)) == wanted)
            result = TovikTrimBlanks(value);
    });
    return result;
}

std::string TTovikSvgRendererBase::NormalizeFontFamily(std::string_view text) {
    std::string result;
    for (const char c : text)
        if (c != '\'' && c != '"')
            result += c;
    if (const std::size_t comma = result.find(','); comma != std::string::npos)
        return std::string(TovikTrimBlanks(std::string_view(result).substr(0, comma)));
    return result;
}

void TTovikSvgRendererBase::ParseFontShorthand(std::string_view text, TTovikSvgState& state) {
    bool sizeRead = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        if (sizeRead) {
            // The family list is the rest of the text, so the family's own spaces survive.
            if (const std::string_view family = TovikTrimBlanks(text.substr(pos)); !family.empty())
                state.FontFamily = NormalizeFontFamily(family);
            return;
        }
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(pos, end - pos);
        pos = end;
        if (word == "italic" || word == "oblique") {
            state.Italic = true;
        } else if (word == "bold" || word == "bolder") {
            state.FontWeight = 700;
        } else if (word == "lighter") {
            state.FontWeight = 300;
        } else if (word == "normal") {
            state.Italic = false;
            state.FontWeight = 400;
        } else {
            const bool hasUnit = Contains(word, "px") || Contains(word, "pt") || Contains(word, "em");
            const char first = word.front();
            bool isSize = false;
            if (first >= '0' && first <= '9') {
                // A number with a unit, a percentage or a line height is a size; a bare number is a
                // weight.
                isSize = hasUnit || Contains(word, "/") || word.back() == '%';
                if (!isSize)
                    ReadFontWeight(word, state.FontWeight);
            } else {
                // Only a word that reads as a number can be a size (".8em"); keywords that merely
                // contain a unit's letters (semi-condensed) are not.
                isSize = hasUnit && (first == '.' || first == '+' || first == '-');
            }
            if (isSize) {
                ReadFontSize(word.substr(0, word.find('/')), state.FontSize);
                sizeRead = true;
            }
        }
    }
}

std::string TTovikSvgRendererBase::CollectAllText(const TDOMElement* node) const {
    std::string result;
    if (node == nullptr)
        return result;
    // The XML reader's nesting limit bounds this recursion.
    for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->NodeType == kDomTextNode) {
            if (!TovikTrimBlanks(child->NodeValue).empty())
                result += child->NodeValue;
        } else if (child->NodeType == kDomElementNode) {
            const auto* element = static_cast<const TDOMElement*>(child);
            if (element->TagName != "desc" && element->TagName != "title" && element->TagName != "metadata")
                result += CollectAllText(element);
        }
    }
    return result;
}

namespace {

// Applies a fill or stroke value to the paint fields it names.
void ApplyPaint(const TTovikSvgRendererBase& renderer, const std::string& value, const TTovikSvgState& state,
                TTovikWebColor& color, bool& has, std::string& ref) {
    if (value == "none") {
        has = false;
        ref.clear();
        return;
    }
    if (Contains(TovikLowerCase(value), "url(")) {
        ref = TTovikSvgRendererBase::ExtractUrlId(value);
        has = true;
        // A fallback after the reference stands in when the reference names no element.
        const std::size_t paren = value.find(')');
        const std::string_view fallback = paren == std::string::npos
                                              ? std::string_view()
                                              : TovikTrimBlanks(std::string_view(value).substr(paren + 1));
        if (fallback.empty() || renderer.IdMap.contains(ref))
            return;
        ref.clear();
        TTovikWebColor parsed;
        if (TTovikSvgRendererBase::ParseSvgColor(fallback, parsed))
            color = parsed.IsCurrentColor ? state.Color : parsed;
        else
            has = false;
        return;
    }
    const auto setColor = [&](const TTovikWebColor& newColor) {
        color = newColor;
        has = true;
        ref.clear();
    };
    if (TovikEqualI(value, "currentcolor")) {
        setColor(state.Color);
    } else if (TovikEqualI(value, "context-stroke") || TovikEqualI(value, "context-fill")) {
        // Outside a marker, or when the decorated element's paint is none or a paint server, there is
        // no context paint: the value means none.
        const bool stroke = TovikEqualI(value, "context-stroke");
        if (stroke ? renderer.HasContextStroke : renderer.HasContextFill) {
            setColor(stroke ? renderer.ContextStroke : renderer.ContextFill);
        } else {
            has = false;
            ref.clear();
        }
    } else if (value != "inherit") {
        TTovikWebColor parsed;
        if (TTovikSvgRendererBase::ParseSvgColor(value, parsed))
            setColor(parsed.IsCurrentColor ? state.Color : parsed);
    }
}

// A number clamped to 0 to 1 into target; no change when the text is not a number.
void ReadUnitFloat(std::string_view text, float& target) {
    float value = 0;
    if (TTovikSvgRendererBase::TryParseSvgFloat(text, value))
        target = std::clamp(value, 0.0f, 1.0f);
}

} // namespace

TTovikSvgState TTovikSvgRendererBase::InheritState(const TDOMElement* node, const TTovikSvgState& parent) {
    TTovikSvgState s = parent;
    StyleMap.clear();
    PopulateStyleMap(StyleMap, ResolveNodeStyle(node));
    if (Animations != nullptr)
        Animations->MergeInto(node, StyleMap);
    // Style rules and the style attribute override presentation attributes.
    const auto prop = [&](std::string_view name) {
        std::string value = StyleVal(StyleMap, name);
        return value.empty() ? GetAttr(node, name, "") : value;
    };
    float number = 0;
    std::string v;

    // color comes first: currentColor in fill and stroke resolves to this element's colour. As the
    // value of color itself, currentColor means the inherited colour.
    if (v = prop("color"); !v.empty() && v != "inherit" && !TovikEqualI(TovikTrimBlanks(v), "currentcolor")) {
        TTovikWebColor color;
        if (ParseSvgColor(v, color))
            s.Color = color;
    }
    if (v = prop("fill"); !v.empty())
        ApplyPaint(*this, v, s, s.FillColor, s.HasFill, s.FillRef);
    if (v = prop("stroke"); !v.empty())
        ApplyPaint(*this, v, s, s.StrokeColor, s.HasStroke, s.StrokeRef);
    if (v = prop("stroke-width"); TryParseSvgFloat(v, number))
        s.StrokeWidth = number;
    if (v = prop("visibility"); v == "visible")
        s.Hidden = false;
    else if (v == "hidden" || v == "collapse")
        s.Hidden = true;
    if (const int32_t cap = TovikValueIndex(prop("stroke-linecap"), "butt;round;square"); cap >= 0)
        s.LineCap = static_cast<uint8_t>(cap);
    if (const int32_t join = TovikValueIndex(prop("stroke-linejoin"), "miter;round;bevel"); join >= 0)
        s.LineJoin = static_cast<uint8_t>(join);
    if (v = prop("stroke-dasharray"); !v.empty()) {
        const std::string_view dashes = TovikTrimBlanks(v);
        s.DashArray = dashes == "none" || dashes == "inherit" ? TTovikSingleArray() : ParseDashArray(dashes);
    }
    if (v = prop("stroke-dashoffset"); TryParseSvgFloat(v, number))
        s.DashOffset = number;
    // Group opacity belongs to the element alone.
    s.Opacity = 1;
    ReadUnitFloat(prop("opacity"), s.Opacity);
    ReadUnitFloat(prop("fill-opacity"), s.FillOpacity);
    ReadUnitFloat(prop("stroke-opacity"), s.StrokeOpacity);

    // The shorthand is a style declaration only; there is no font attribute.
    if (v = StyleVal(StyleMap, "font"); !v.empty())
        ParseFontShorthand(v, s);
    if (v = prop("font-family"); !v.empty())
        s.FontFamily = NormalizeFontFamily(v);
    if (v = prop("font-size"); !v.empty())
        ReadFontSize(v, s.FontSize);
    if (v = prop("font-weight"); v == "bold")
        s.FontWeight = 700;
    else if (v == "normal")
        s.FontWeight = 400;
    else
        ReadFontWeight(v, s.FontWeight);
    if (v = prop("font-style"); !v.empty())
        s.Italic = v == "italic" || v == "oblique";
    if (v = prop("letter-spacing"); v == "normal")
        s.LetterSpacing = 0;
    else if (TryParseSvgFloat(v, number))
        s.LetterSpacing = number;
    if (v = TovikLowerCase(prop("baseline-shift")); v == "super")
        s.BaselineShift = -0.4f * s.FontSize;
    else if (v == "sub")
        s.BaselineShift = 0.2f * s.FontSize;
    else if (v.size() >= 2 && v.back() == '%')
        s.BaselineShift =
            TovikClampSvgNumber(-(ParseSvgFloat(std::string_view(v).substr(0, v.size() - 1)) / 100) * s.FontSize);
    else if (!v.empty() && v != "baseline")
        s.BaselineShift = -ParseSvgFloat(v);
    if (v = prop("dominant-baseline"); !v.empty())
        s.DominantBaseline = TovikSvgDominantBaselineCode(v);
    if (const int32_t anchor = TovikValueIndex(prop("text-anchor"), "start;end;middle"); anchor >= 0)
        s.TextAnchor = static_cast<uint8_t>(anchor);
    if (v = TovikLowerCase(prop("text-decoration")); !v.empty())
        s.TextDecoration = (Contains(v, "underline") ? 1 : 0) | (Contains(v, "overline") ? 2 : 0) |
                           (Contains(v, "line-through") ? 4 : 0);
    if (v = prop("fill-rule"); v == "evenodd")
        s.EvenOddFill = true;
    else if (v == "nonzero")
        s.EvenOddFill = false;
    if (v = TovikLowerCase(TovikTrimBlanks(prop("paint-order"))); v == "normal") {
        s.StrokeFirst = false;
    } else if (!v.empty()) {
        const std::size_t strokeAt = v.find("stroke");
        const std::size_t fillAt = v.find("fill");
        s.StrokeFirst = strokeAt != std::string::npos && (fillAt == std::string::npos || fillAt > strokeAt);
    }
    if (v = prop("marker"); !v.empty()) {
        const std::string marker = v == "none" ? std::string() : v;
        s.MarkerStart = s.MarkerMid = s.MarkerEnd = marker;
    }
    const std::pair<std::string_view, std::string*> kMarkers[] = {
        {"marker-start", &s.MarkerStart}, {"marker-mid", &s.MarkerMid}, {"marker-end", &s.MarkerEnd}};
    for (const auto& [name, field] : kMarkers)
        if (v = prop(name); !v.empty())
            *field = v == "none" ? std::string() : v;
    // xml:space is an attribute only.
    if (v = GetAttr(node, "space", ""); v == "preserve")
        s.PreserveSpace = true;
    else if (v == "default")
        s.PreserveSpace = false;
    // Blending, like group opacity, is not inherited.
    s.BlendMode = TovikSvgBlendModeCode(prop("mix-blend-mode"));
    return s;
}
