// The SVG renderer's paint servers: linearGradient and radialGradient elements parsed into gradient
// records whose missing parts come from the gradients their href chain names, and pattern elements
// read into tile records along their own href chains.

#include "Tovik.SvgRenderer.h"

#include "Tovik.Types.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The longest chain of href references followed, so that a chain that loops ends.
constexpr std::size_t kMaxReferenceChain = 10;
// The image search in a pattern's content: levels of nesting and elements visited.
constexpr int32_t kMaxImageSearchDepth = 10;
constexpr int32_t kImageSearchBudget = 10000;

// Clamps to 0 to 1; NaN gives 0.
float Clamp01(float value) {
    // The test is negated because a comparison with NaN is false, so NaN takes this branch along
    // with 0 and the negatives. For example, -0.2 gives 0 and 1.7 gives 1.
    if (!(value > 0))
        return 0;
    return value < 1 ? value : 1;
}

// The id after a leading "#"; empty for any other reference.
std::string LocalReference(std::string_view href) {
    // Callers treat the empty result as the end of a chain: "#a" gives "a", while "other.svg#a"
    // and a lone "#" both give an empty id.
    return href.starts_with('#') ? std::string(href.substr(1)) : std::string();
}

// Skips text, comment and other non-element nodes, which is also what makes the cast valid.
// Together with NextSiblingElement it forms the child loops here; null ends them.
const TDOMElement* FirstChildElement(const TDOMElement* node) {
    for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->NodeType == kDomElementNode)
            return static_cast<const TDOMElement*>(child);
    return nullptr;
}

const TDOMElement* NextSiblingElement(const TDOMElement* node) {
    for (const TDOMNode* next = node->NextSibling(); next != nullptr; next = next->NextSibling())
        if (next->NodeType == kDomElementNode)
            return static_cast<const TDOMElement*>(next);
    return nullptr;
}

// The comparison is exact, so it matches only tag names held in lower case; a caller with text in
// another case would have to lower it first.
bool IsGradientTag(std::string_view tag) {
    return tag == "lineargradient" || tag == "radialgradient";
}

// Ties an attribute's name to its bit in Given and Fractions and to the member that holds its
// value, so that parsing and merging run over the same tables. An attribute added to a table is
// read and inherited without further code, but IsComplete lists the bits on its own and must be
// kept in step.
struct TGeometryAttr {
    std::string_view Name;
    uint16_t Bit;
    float TTovikSvgGradient::*Field;
};
constexpr TGeometryAttr kLinearAttrs[] = {{"x1", sgaX1, &TTovikSvgGradient::X1},
                                          {"y1", sgaY1, &TTovikSvgGradient::Y1},
                                          {"x2", sgaX2, &TTovikSvgGradient::X2},
                                          {"y2", sgaY2, &TTovikSvgGradient::Y2}};
constexpr TGeometryAttr kRadialAttrs[] = {{"cx", sgaCx, &TTovikSvgGradient::Cx},
                                          {"cy", sgaCy, &TTovikSvgGradient::Cy},
                                          {"r", sgaR, &TTovikSvgGradient::R},
                                          {"fx", sgaFx, &TTovikSvgGradient::Fx},
                                          {"fy", sgaFy, &TTovikSvgGradient::Fy}};

// Takes into g each part that g lacks from r; geometry attribute by attribute (SVG 1.1, section
// 13.2.2: each attribute not given is inherited from the referenced element).
void MergeGradient(TTovikSvgGradient& g, const TTovikSvgGradient& r) {
    // The value and its flag move together. If r has no units either, the flag stays false and the
    // next gradient of the chain can still supply them; the transform and the spread below work
    // the same way.
    if (!g.HasUnits) {
        g.UserSpaceUnits = r.UserSpaceUnits;
        g.HasUnits = r.HasUnits;
    }
    // Both tables are walked whatever kind g is, so a linear gradient may pick up cx or r from a
    // radial one. That does not disturb IsComplete, which tests only the bits of g's own kind.
    for (const auto& attrs :
         {std::span<const TGeometryAttr>(kLinearAttrs), std::span<const TGeometryAttr>(kRadialAttrs)})
        for (const TGeometryAttr& attr : attrs) {
            // An attribute g already has wins over the referenced one, and one that r lacks is
            // left open for a gradient further along the chain.
            if ((g.Given & attr.Bit) != 0 || (r.Given & attr.Bit) == 0)
                continue;
            g.*attr.Field = r.*attr.Field;
            g.Given |= attr.Bit;
            // The fraction mark must travel with the value: the bit is cleared in g and then taken
            // from r. If g had the x2 bit set and r gave x2="40", the bit ends up clear, so 40 is
            // not read as a fraction.
            g.Fractions = static_cast<uint16_t>((g.Fractions & ~attr.Bit) | (r.Fractions & attr.Bit));
        }
    g.HasGeometry = g.HasGeometry || r.HasGeometry;
    if (!g.HasTransform) {
        g.TransformText = r.TransformText;
        g.HasTransform = r.HasTransform;
    }
    if (!g.HasSpread) {
        g.Spread = r.Spread;
        g.HasSpread = r.HasSpread;
    }
    // Stops are taken as a whole list from the first gradient that has any; lists of two gradients
    // are never mixed.
    if (g.Stops.empty())
        g.Stops = r.Stops;
}

// Lets ResolveGradientStops leave the chain early, once a further merge could not change anything
// that g's kind uses.
bool IsComplete(const TTovikSvgGradient& g) {
    const uint16_t geometry = g.IsRadial ? sgaCx | sgaCy | sgaR | sgaFx | sgaFy : sgaX1 | sgaY1 | sgaX2 | sgaY2;
    return g.HasUnits && (g.Given & geometry) == geometry && g.HasTransform && g.HasSpread && !g.Stops.empty();
}

// A coordinate given as a percentage is a fraction of the viewport in user space.
bool IsPercentage(std::string_view text) {
    // Blanks are trimmed first, so "50% " counts as a percentage too.
    return TovikTrimBlanks(text).ends_with('%');
}

// A tile needs a positive size in both directions, and either child elements or an image to show.
// A NaN size fails the comparisons and so cannot paint.
bool CanPaint(const TTovikSvgPatternInfo& info) {
    return info.Width > 0 && info.Height > 0 && (info.HasContent || !info.ImageHref.empty());
}

} // namespace

// Looks at direct children only. A gradient nested deeper is still found later, because
// GradientById parses it on demand through the id map.
void TTovikSvgRendererBase::CollectDefs(const TDOMElement* node) {
    for (const TDOMElement* child = FirstChildElement(node); child != nullptr; child = NextSiblingElement(child))
        if (IsGradientTag(child->TagName))
            ParseGradient(child, child->TagName == "radialgradient");
}

// Stores only what the element itself gives, with a flag for each part; inheritance is left to
// ResolveGradientStops, since the referenced gradient may not be parsed yet. A gradient without an
// id cannot be referenced and is dropped, and the first one parsed under an id is kept.
void TTovikSvgRendererBase::ParseGradient(const TDOMElement* node, bool radial) {
    const std::string id(node->GetAttribute("id"));
    if (id.empty() || Gradients.contains(id))
        return;
    auto g = std::make_unique<TTovikSvgGradient>();
    g->Id = id;
    g->IsRadial = radial;

    const std::string units = GetAttr(node, "gradientUnits", "");
    // Any text counts as given, even an unknown value, which then means bounding box units and
    // stops inheritance. An empty attribute counts as missing.
    g->HasUnits = !units.empty();
    g->UserSpaceUnits = TovikLowerCase(units) == "userspaceonuse";
    g->Href = LocalReference(GetHref(node));
    g->TransformText = GetAttr(node, "gradientTransform", "");
    g->HasTransform = !g->TransformText.empty();
    const std::string spread = TovikLowerCase(GetAttr(node, "spreadMethod", ""));
    g->HasSpread = !spread.empty();
    // An unknown method gives 0, like "pad", but HasSpread is still true, so the method of a
    // referenced gradient is not taken over.
    g->Spread = spread == "repeat" ? 1 : spread == "reflect" ? 2 : 0;

    // Each given coordinate marks the geometry as the gradient's own; the focal point does not.
    for (const TGeometryAttr& attr :
         radial ? std::span<const TGeometryAttr>(kRadialAttrs) : std::span<const TGeometryAttr>(kLinearAttrs)) {
        const std::string text = GetAttr(node, attr.Name, "");
        if (text.empty())
            continue;
        g.get()->*attr.Field = ParseSvgFloat(text);
        g->Given |= attr.Bit;
        if (attr.Bit != sgaFx && attr.Bit != sgaFy)
            g->HasGeometry = true;
        // The bit is only ever cleared here; a percentage leaves it as the new record had it.
        if (!IsPercentage(text))
            g->Fractions &= static_cast<uint16_t>(~attr.Bit);
    }

    // Starting at 0, the least that Clamp01 returns, leaves the first stop's offset alone. Stops
    // at 0.5, 0.3 and 0.8 are stored as 0.5, 0.5 and 0.8.
    float previousOffset = 0;
    for (const TDOMElement* stop = FirstChildElement(node); stop != nullptr; stop = NextSiblingElement(stop)) {
        if (stop->TagName != "stop")
            continue;
        // Offsets never decrease (SVG 1.1, section 13.2.4): a smaller one takes the one before.
        const float offset = std::max(Clamp01(ParseSvgFloat(GetAttr(stop, "offset", ""))), previousOffset);
        previousOffset = offset;
        const std::string style = GetAttr(stop, "style", "");
        // The attribute first, then the style attribute; style elements do not reach stops.
        const auto property = [&](std::string_view name) {
            std::string text = GetAttr(stop, name, "");
            return text.empty() ? ParseStyleAttribute(style, name) : text;
        };
        std::string colorText = property("stop-color");
        if (colorText.empty())
            colorText = "black";
        TTovikWebColor color;
        // Text that cannot be read gives black instead of dropping the stop, so the number of
        // stops is kept. currentColor is resolved now, from the stop upwards, because the record
        // keeps no link to its element.
        if (!ParseSvgColor(colorText, color))
            color = TTovikWebColor::Black();
        else if (color.IsCurrentColor)
            color = InheritedColor(stop);
        const std::string opacityText = property("stop-opacity");
        const float opacity = opacityText.empty() ? 1 : Clamp01(ParseSvgFloat(opacityText));
        // The opacity scales the alpha the colour already has: 128 with an opacity of 0.5 becomes
        // 64. Since the opacity is at most 1, the product cannot leave the range of a byte.
        color.Alpha = static_cast<uint8_t>(TovikRound(color.Alpha * opacity));
        g->Stops.push_back({offset, color});
    }
    Gradients[id] = std::move(g);
}

// Climbs from the node towards the root until an element gives a real colour. "inherit",
// currentColor and unreadable text do not end the climb, and the renderer's base colour is the
// last resort.
TTovikWebColor TTovikSvgRendererBase::InheritedColor(const TDOMElement* node) {
    // The tree's depth bounds the climb.
    for (const TDOMElement* element = node; element != nullptr;) {
        std::string value = ParseStyleAttribute(ResolveNodeStyle(element), "color");
        if (value.empty())
            value = GetAttr(element, "color", "");
        TTovikWebColor color;
        if (!value.empty() && value != "inherit" && ParseSvgColor(value, color) && !color.IsCurrentColor)
            return color;
        // The parent of the root element is not an element, so the climb ends there.
        const TDOMNode* parent = element->ParentNode();
        element = parent != nullptr && parent->NodeType == kDomElementNode ? static_cast<const TDOMElement*>(parent)
                                                                           : nullptr;
    }
    return BaseState.Color;
}

// Finds a parsed gradient, or parses it now from the id map. On failure the pointer is null and
// the result false.
bool TTovikSvgRendererBase::GradientById(std::string_view id, TTovikSvgGradient*& gradient) {
    gradient = nullptr;
    const std::string key(id);
    auto found = Gradients.find(key);
    if (found == Gradients.end()) {
        // A gradient outside defs that the document walk has not reached yet.
        const auto element = IdMap.find(key);
        if (element == IdMap.end() || !IsGradientTag(element->second->TagName))
            return false;
        ParseGradient(element->second, element->second->TagName == "radialgradient");
        // ParseGradient reports nothing, so a second lookup tells whether it registered a record
        // under this id.
        found = Gradients.find(key);
        if (found == Gradients.end())
            return false;
    }
    // The map owns the record through a pointer, so this address stays good when later lookups add
    // gradients.
    gradient = found->second.get();
    return true;
}

// Merges the chain into the stored record itself, so a later call for the same id starts from the
// parts already gathered. The nearest gradient is merged first and therefore wins: with a chain of
// a, b and c, b fills the gaps of a and c only those that remain. Null means that no gradient in
// the chain has stops.
TTovikSvgGradient* TTovikSvgRendererBase::ResolveGradientStops(std::string_view id) {
    TTovikSvgGradient* g = nullptr;
    if (!GradientById(id, g))
        return nullptr;
    const TTovikSvgGradient* current = g;
    TTovikSvgGradient* referred = nullptr;
    // A gradient that refers to itself just repeats a merge that changes nothing until the limit
    // is reached.
    for (std::size_t step = 0; step < kMaxReferenceChain && !current->Href.empty(); ++step) {
        // A reference to something that is no gradient ends the chain; what was merged before it
        // is kept.
        if (!GradientById(current->Href, referred))
            break;
        MergeGradient(*g, *referred);
        if (IsComplete(*g))
            break;
        current = referred;
    }
    return g->Stops.empty() ? nullptr : g;
}

// A true result also guarantees that the id is in IdMap, which the at() calls in GetPatternInfo
// rely on to not throw.
bool TTovikSvgRendererBase::IsPatternFill(std::string_view id) const {
    if (id.empty())
        return false;
    const auto found = IdMap.find(std::string(id));
    return found != IdMap.end() && found->second->TagName == "pattern";
}

// Collects the pattern and those its href chain names, then reads their attributes into one
// record, which is cached under the id that was asked for.
bool TTovikSvgRendererBase::GetPatternInfo(std::string_view id, TTovikSvgPatternInfo& info) {
    info.Init();
    const std::string key(id);
    if (const auto cached = PatternCache.find(key); cached != PatternCache.end()) {
        info = cached->second;
        return CanPaint(info);
    }
    if (!IsPatternFill(id))
        return false;

    std::vector<const TDOMElement*> chain{IdMap.at(key)};
    // The limit counts the pattern itself, so at most ten are read. A pattern naming itself fills
    // the chain with copies, which only repeat the same values.
    while (chain.size() < kMaxReferenceChain) {
        const std::string next = LocalReference(GetHref(chain.back()));
        if (!IsPatternFill(next))
            break;
        chain.push_back(IdMap.at(next));
    }

    // From the end of the chain back, so that a referring pattern overrides what it inherits.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TDOMElement* pattern = *it;
        // Runs apply only for text that is not empty, so a missing attribute leaves what a pattern
        // further along the chain wrote.
        const auto read = [&](std::string_view name, auto apply) {
            if (const std::string text = GetAttr(pattern, name, ""); !text.empty())
                apply(text);
        };
        // A percentage is kept as a fraction and marked, so that user space can take it of the
        // viewport.
        const auto tile = [&](std::string_view name, float& value, uint8_t bit) {
            read(name, [&](const std::string& t) {
                value = ParseSvgFloat(t);
                info.Fractions = static_cast<uint8_t>(IsPercentage(t) ? info.Fractions | bit : info.Fractions & ~bit);
            });
        };
        // Each dimension has its own bit in Fractions. With width="50%" and height="20" bit 4 is
        // set and bit 8 is cleared, even if an inherited height had set it.
        tile("x", info.X, 1);
        tile("y", info.Y, 2);
        tile("width", info.Width, 4);
        tile("height", info.Height, 8);
        read(
            "viewBox",
            [&](const std::string& t) {
                ParseViewBox(t, info.ViewBoxX, info.ViewBoxY, info.ViewBoxWidth, info.ViewBoxHeight);
                // The comparisons are false for NaN.
                info.HasViewBox = info.ViewBoxWidth > 0 && info.ViewBoxHeight > 0;
            });
        read(
            "patternUnits", [&](const std::string& t) { info.UserSpaceUnits = TovikEqualI(t, "userSpaceOnUse"); });
        read("patternContentUnits",
             [&](const std::string& t) { info.ContentBoundingBoxUnits = TovikEqualI(t, "objectBoundingBox"); });
        read("patternTransform", [&](const std::string& t) {
            info.HasTransform = true;
            info.Transform = ParseTransform(t);
        });
        // Content comes whole from the nearest pattern in the chain that has child elements; a
        // referring pattern without any keeps the inherited node.
        if (FirstChildElement(pattern) != nullptr) {
            info.ContentNode = pattern;
            info.HasContent = true;
        }
        // Depth 0 gives the search of each pattern a fresh budget.
        if (const TDOMElement* image = FindImageElement(pattern, 0)) {
            info.ImageHref = GetHref(image);
            info.ImageX = ParseSvgLength(GetAttr(image, "x", "0"), ViewportWidth);
            info.ImageY = ParseSvgLength(GetAttr(image, "y", "0"), ViewportHeight);
            info.ImageWidth = ParseSvgLength(GetAttr(image, "width", "0"), ViewportWidth);
            info.ImageHeight = ParseSvgLength(GetAttr(image, "height", "0"), ViewportHeight);
        }
    }
    // Stored even when the pattern cannot paint, so that the chain is not walked again; both ways
    // out answer through CanPaint.
    PatternCache[key] = info;
    return CanPaint(info);
}

// Searches depth first in document order and returns the first image. The depth limit ends loops
// of use elements. The budget, shared by the whole recursion, bounds the breadth: ten uses on each
// of nine levels would otherwise mean a billion visits.
const TDOMElement* TTovikSvgRendererBase::FindImageElement(const TDOMElement* node, int32_t depth) {
    if (node == nullptr || depth >= kMaxImageSearchDepth)
        return nullptr;
    if (depth == 0)
        ImageSearchBudget = kImageSearchBudget;
    if (ImageSearchBudget <= 0)
        return nullptr;
    --ImageSearchBudget;
    if (node->TagName == "image")
        return node;
    if (node->TagName == "use") {
        // A use whose target exists is settled by that target, even if it holds no image; only
        // without a target are the use's own children searched.
        if (const auto found = IdMap.find(LocalReference(GetHref(node))); found != IdMap.end())
            return FindImageElement(found->second, depth + 1);
    }
    for (const TDOMElement* child = FirstChildElement(node); child != nullptr; child = NextSiblingElement(child))
        if (const TDOMElement* image = FindImageElement(child, depth + 1))
            return image;
    return nullptr;
}
