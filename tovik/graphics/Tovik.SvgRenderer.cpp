/*
 * Turns the text of SVG attributes into numbers, lists, colours and matrices, and holds the
 * per-document side of the renderer: the id map, the cached shape data and the work budgets.
 * BuildIdMap walks the tree and hands definitions, styles and animations to their collectors; from
 * then on GetAttr answers with an animated value before the document's own. The value parsers come
 * down to SvgStrToFloat, which settles extreme magnitudes and turns malformed numbers into 0, so
 * one bad attribute does not stop the drawing. ExpandDoctypeEntities works on raw text rather than
 * the tree, so its replacements count only if they are made before parsing.
 */
#include "Tovik.SvgRenderer.h"

#include "Tovik.Types.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr std::string_view kListSeparators = "\t\n\r ,";
// Bytes of entity values that one call of ExpandDoctypeEntities may insert, summed over its
// declarations: 1048576.
constexpr int64_t kEntityBudget = int64_t(1) << 20;
// Every declaration scans the whole text after the DOCTYPE once, so a subset of many declarations
// over a large document would take time in the product of the two. The pass stops once the scans
// have read this many bytes in all: far beyond real documents (a few entities over a few
// megabytes), but a bound on hostile ones.
constexpr int64_t kEntityScanBudget = int64_t(1) << 28;

bool IsListSeparator(char c) {
    return kListSeparators.find(c) != std::string_view::npos;
}

// An optional sign and decimal digits filling the whole text; 0 for anything else.
int64_t ReadExponent(std::string_view text) {
    // std::from_chars takes a minus sign but not a plus, so the plus is removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return 0;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end is compared too, because from_chars succeeds on a mere prefix: "5x" would otherwise
    // give 5 instead of 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// ParseSvgFloat compares the last two characters and strips two on a match, so a Name of another
// length would not work in this table.
struct TSvgUnit {
    std::string_view Name;
    float Factor;
};

// The units a number may carry, with their size in user units (96 per inch); em and rem are scaled
// by the caller.
constexpr TSvgUnit kSvgUnits[] = {{"px", 1},          {"cm", 37.795277f}, {"mm", 3.7795277f}, {"in", 96},
                                  {"pt", 1.3333334f}, {"pc", 16},         {"em", 1}};

// Clamps before the cast, because converting a float outside the range of uint8_t is undefined. An
// rgb() component of 300 becomes 255 and -20 becomes 0.
uint8_t ColorChannel(float value) {
    return static_cast<uint8_t>(std::clamp(TovikRound(value), 0.0f, 255.0f));
}

// Reads the components of rgb() and rgba() from after the first "(".
bool ParseRgbFunction(std::string_view text, TTovikWebColor& color) {
    float values[4] = {0, 0, 0, 0};
    bool alphaPercent = false;
    std::size_t count = 0;
    // The caller has matched "rgb(" or "rgba(", so the parenthesis is there and find cannot return
    // npos.
    std::size_t pos = text.find('(') + 1;
    while (count < 4) {
        // Commas, blanks and the slash separate alike, so "rgb(1, 2, 3)" and "rgb(1 2 3 / 50%)" go
        // through the same loop.
        while (pos < text.size() && (text[pos] == '\t' || text[pos] == ' ' || text[pos] == ',' || text[pos] == '/'))
            ++pos;
        if (pos >= text.size() || text[pos] == ')')
            break;
        const std::size_t start = pos;
        while (pos < text.size() && (TovikIsDigit(text[pos]) || text[pos] == '-' || text[pos] == '.'))
            ++pos;
        if (pos == start)
            break;
        float value = SvgStrToFloat(text.substr(start, pos - start));
        if (pos < text.size() && text[pos] == '%') {
            ++pos;
            // Colour percentages are scaled to 0..255 here, 50% giving 127.5 before rounding. The
            // alpha is kept as written and scaled at the end, since without a percent sign it is a
            // fraction of 1.
            if (count < 3)
                value = value * 255 / 100;
            else
                alphaPercent = true;
        }
        values[count++] = value;
    }
    if (count < 3)
        return false;
    color = TTovikWebColor::Create(ColorChannel(values[0]), ColorChannel(values[1]), ColorChannel(values[2]), 255);
    // Alpha "50%" and alpha "0.5" both arrive at 127.5 here; with three components the colour
    // stays opaque.
    if (count == 4)
        color.Alpha = ColorChannel(alphaPercent ? values[3] * 255 / 100 : values[3] * 255);
    return true;
}

// Replaces each "&name;" of text from start on by value, scanning forward past each inserted value.
// Each replacement takes the value's length from budget; false, with the replacements made so far
// kept, when a value no longer fits.
bool ReplaceEntity(std::string& text, std::size_t start, const std::string& reference, std::string_view value,
                   int64_t& budget) {
    std::size_t found = text.find(reference, start);
    if (found == std::string::npos)
        return true;
    // The result is built beside the old text in one forward pass; replacing in place would move
    // the whole tail for each reference.
    std::string result(text, 0, found);
    std::size_t pos = found;
    bool complete = true;
    while (found != std::string::npos) {
        // Checked before inserting, so budget cannot go negative. An empty value costs nothing and
        // fits even a spent budget.
        if (static_cast<int64_t>(value.size()) > budget) {
            complete = false;
            break;
        }
        budget -= static_cast<int64_t>(value.size());
        result.append(text, pos, found - pos);
        result.append(value);
        pos = found + reference.size();
        found = text.find(reference, pos);
    }
    // After an early stop pos is still just behind the last replaced reference, so the remaining
    // references are copied unchanged with the tail.
    result.append(text, pos);
    text = std::move(result);
    return complete;
}

// Writes eight digits with leading zeros, highest first. The fixed width lets TovikImageCacheKey
// join two hashes without a separator.
void AppendHex8(std::string& out, uint32_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 15];
}

} // namespace

// The code is the keyword's position in the list, multiply being 1 and luminosity 15, so
// reordering the list changes the codes that the readers of BlendMode see.
uint8_t TovikSvgBlendModeCode(std::string_view keyword) {
    constexpr std::string_view kModes = "normal;multiply;screen;overlay;darken;lighten;color-dodge;color-burn;"
                                        "hard-light;soft-light;difference;exclusion;hue;saturation;color;luminosity";
    return static_cast<uint8_t>(TovikValueIndex(keyword, kModes, 0));
}

uint8_t TovikSvgDominantBaselineCode(std::string_view keyword) {
    // kCodes runs parallel to kNames and is indexed by the position found, so a name added here
    // needs its code at the same place. Two pairs share a code: text-before-edge with text-top,
    // and text-after-edge with text-bottom.
    constexpr std::string_view kNames =
        "hanging;middle;central;mathematical;ideographic;text-before-edge;text-top;text-after-edge;text-bottom";
    constexpr uint8_t kCodes[] = {1, 2, 3, 4, 5, 6, 6, 7, 7};
    const int32_t index = TovikValueIndex(TovikLowerCase(keyword), kNames);
    return index < 0 ? 0 : kCodes[index];
}

// --- The model ---

void TTovikSvgRendererBase::DoDrawText(const std::string&, float, float, const TTovikSvgState&) {}

void TTovikSvgRendererBase::DoRenderTextRun(const std::string& text, float x, float y, const TTovikSvgState& state) {
    DoDrawText(text, x, y, state);
}

void TTovikSvgRendererBase::DoDrawImage(const std::string&, float, float, float, float) {}

void TTovikSvgRendererBase::DoClearImages() {}

// Document goes last because IdMap, ShapeDataCache and Root refer to its nodes by plain pointer;
// resetting it earlier would leave them dangling in between.
void TTovikSvgRendererBase::ClearDocument() {
    DoClearImages();
    Gradients.clear();
    PatternCache.clear();
    IdMap.clear();
    StyleRules.clear();
    // Both point into the tree.
    ShapeDataCache.clear();
    ClipOutlines.clear();
    // The animations point into the tree: they go first.
    Animations.reset();
    PaintServersAnimated = false;
    AnimationTime = 0;
    Root = nullptr;
    Document.reset();
}

// The view refers to the node's own TagName and is valid only as long as the node lives. A null
// node gives an empty view, which matches no tag.
std::string_view TTovikSvgRendererBase::TagOf(const TDOMElement* node) {
    return node == nullptr ? std::string_view() : std::string_view(node->TagName);
}

// An animated value is returned even when it is empty, whereas an empty attribute in the document
// counts as missing and gives the default. Callers therefore cannot tell x="" from no x at all.
std::string TTovikSvgRendererBase::GetAttr(const TDOMElement* node, std::string_view name,
                                           std::string_view defaultValue) const {
    if (node == nullptr)
        return std::string(defaultValue);
    if (Animations != nullptr) {
        std::string animated;
        if (Animations->TryGetString(node, name, animated))
            return animated;
    }
    const std::string_view value = node->GetAttribute(name);
    return std::string(value.empty() ? defaultValue : value);
}

// Registers the node's own id and then dispatches its children by tag, depth first in document
// order. The tag tests belong to the parent's loop, so the node of the first call is entered by id
// but not dispatched.
void TTovikSvgRendererBase::BuildIdMap(const TDOMElement* node) {
    if (node == nullptr)
        return;
    // The first element of an id wins, as getElementById finds it (the paint servers keep the first
    // definition of an id as well).
    if (const std::string_view id = node->GetAttribute("id"); !id.empty())
        IdMap.try_emplace(std::string(id), node);
    // The XML reader's nesting limit bounds this recursion.
    for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->NodeType != kDomElementNode)
            continue;
        const auto* element = static_cast<const TDOMElement*>(child);
        if (element->TagName == "defs") {
            CollectDefs(element);
        } else if (element->TagName == "lineargradient" || element->TagName == "radialgradient") {
            ParseGradient(element, element->TagName == "radialgradient");
        } else if (element->TagName == "style") {
            if (const std::string text = CollectAllText(element); !text.empty())
                ParseStyleElement(text);
        } else if (element->TagName == "animate") {
            // The parent is passed along with the animation element, because here only the loop
            // variable of the level above knows it.
            CollectAnimationElement(element, node, sakAnimate);
        } else if (element->TagName == "animatetransform") {
            CollectAnimationElement(element, node, sakAnimateTransform);
        } else if (element->TagName == "set") {
            CollectAnimationElement(element, node, sakSet);
        }
        // Children handled by a branch above are walked as well, so ids inside defs or on the
        // stops of a gradient also reach IdMap.
        BuildIdMap(element);
    }
}

// Measures the attribute text of an element beyond a free allowance of 256 bytes: values of 300
// bytes in all give 44. The data in d and points is left out; ShapeData counts that as segments.
int64_t TTovikSvgRendererBase::ExtraAttributeBytes(const TDOMElement* node) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < node->AttrValues.size() && i < node->AttrNames.size(); ++i)
        if (node->AttrNames[i] != "d" && node->AttrNames[i] != "points")
            bytes += node->AttrValues[i].size();
    // Compared before subtracting, since the unsigned difference would wrap round below 256.
    return bytes > 256 ? static_cast<int64_t>(bytes - 256) : 0;
}

// All or nothing: a charge that does not fit leaves the budget as it was, so a smaller one may
// still succeed later. A charge equal to the rest is accepted and brings the budget to 0.
bool TTovikSvgRendererBase::ChargeSegments(int64_t count) {
    if (count > SegmentBudget)
        return false;
    SegmentBudget -= count;
    return true;
}

// Returns the parsed path or point data of a node from a cache. The key is the node alone, so a
// node has to be asked for the same attribute each time. The reference leads into the cache, and a
// later call for the same node rewrites the entry when its animated text has changed.
const TTovikSvgShapeData& TTovikSvgRendererBase::ShapeData(const TDOMElement* node, std::string_view attribute) {
    std::string animated;
    const bool isAnimated = Animations != nullptr && Animations->TryGetString(node, attribute, animated);
    const auto [found, added] = ShapeDataCache.try_emplace(node);
    TTovikSvgShapeData& data = found->second;
    // An entry holds while the animation state is the same and, if animated, the text too. When an
    // animation starts, moves on or ends, one of these differs and the data is parsed again.
    if (!added && data.Animated == isAnimated && (!isAnimated || data.AnimatedText == animated))
        return data;
    // Parsed once per document: an element drawn many times (through use) parses its data once.
    const std::string_view text = isAnimated ? std::string_view(animated) : node->GetAttribute(attribute);
    // Starts from a fresh value, so that nothing of an earlier animated parse remains in the
    // entry.
    data = TTovikSvgShapeData();
    data.Empty = text.empty();
    if (attribute == "d") {
        data.Commands = ParsePathData(text);
        ComputePathStats(data.Commands, data.Stats);
        data.Segments = CountPathSegments(data.Commands);
    } else {
        data.Points = ParseSvgFloatList(text);
        // Two numbers make a point, and one segment is added on top: 8 numbers are 4 points and
        // count as 5. The division drops an odd last number.
        data.Segments = static_cast<int64_t>(data.Points.size() / 2) + 1;
    }
    data.Animated = isAnimated;
    // The move has to wait until here, because text is a view of animated while the data is
    // parsed.
    if (isAnimated)
        data.AnimatedText = std::move(animated);
    return data;
}

// A transform within the tolerance of identity is not sent to the back-end at all.
void TTovikSvgRendererBase::ApplyNodeTransform(const TDOMElement* node) {
    TTovikMatrix m;
    if (NodeTransform(node, m))
        DoSetTransform(m);
}

// DoBeginOpacity receives just the opacity; blend mode, shape flag and content reach it through
// members that are set for the duration of that call and cleared straight after. An implementation
// that needs them later must keep its own copy. pushed tells the caller whether a group was begun;
// at opacity 1 it stays false.
void TTovikSvgRendererBase::ApplyOpacity(const TTovikSvgState& state, bool& pushed, bool shape,
                                         TTovikSvgContent content) {
    pushed = false;
    if (state.Opacity < 1) {
        OpacityBlendMode = state.BlendMode;
        OpacityForShape = shape;
        OpacityContent = content;
        DoBeginOpacity(state.Opacity);
        OpacityBlendMode = 0;
        OpacityForShape = false;
        OpacityContent = {};
        pushed = true;
    }
}

// Short references and those that are not data URIs serve as their own key. A longer data URI
// shrinks to its length and two hashes, so the cache need not keep the whole image text: 300 bytes
// give "data:300:" and 16 hex digits. Different images sharing a key is very unlikely but not
// impossible.
std::string TovikImageCacheKey(std::string_view href) {
    if (href.size() <= 256 || !href.starts_with("data:"))
        return std::string(href);
    uint32_t fnv = 2166136261u;
    uint32_t djb = 5381;
    for (const char c : href) {
        // char may be signed; without the cast, bytes from 128 up would enter the hashes
        // sign-extended on some platforms.
        const auto byte = static_cast<uint8_t>(c);
        fnv = (fnv ^ byte) * 16777619u;
        djb = djb * 33 + byte;
    }
    // A 64-bit length has at most 20 decimal digits, so to_chars cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, href.size()).ptr;
    std::string key = "data:";
    key.append(digits, end);
    key += ':';
    AppendHex8(key, fnv);
    AppendHex8(key, djb);
    return key;
}

// --- Values ---

float SvgStrToFloat(std::string_view text) {
    // Look at the digits before converting: a value that would overflow or underflow, however many
    // digits or exponent digits it has, is settled here.
    int64_t integerDigits = 0;
    int64_t exponent = 0;
    bool seenPoint = false;
    bool nonZero = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'e' || c == 'E') {
            // Six characters are enough to settle a huge exponent: "1e1000000" is read as 100000,
            // far past the limit below anyway. If the "e" is the last character, substr gives an
            // empty view and the exponent is 0.
            exponent = ReadExponent(text.substr(i + 1, 6));
            break;
        }
        if (c == '.') {
            seenPoint = true;
        } else if (TovikIsDigit(c)) {
            if (!seenPoint)
                ++integerDigits;
            nonZero = nonZero || c != '0';
        }
    }
    // Digits before the point plus exponent estimate the magnitude. "1e30" gives 1 + 30 = 31 and
    // becomes the largest allowed number, while "1e29" gives 30 and is converted normally.
    if (integerDigits + exponent >= 31) {
        // Without this test "0e99" would turn into the largest number instead of 0.
        if (!nonZero)
            return 0;
        return static_cast<float>(text.starts_with('-') ? -kTovikSvgMaxNumber : kTovikSvgMaxNumber);
    }
    if (exponent <= -61)
        return 0;
    double value = 0;
    if (!TovikParseStrictDecimal(text, value)) // overflow is excluded above
        return 0;
    // Clamped while still a double, since narrowing a value beyond the range of float is
    // undefined.
    return static_cast<float>(TovikClampSvgNumber(value));
}

// Gives user units for absolute units, so "2in" is 192, and a fraction for percentages, so "50%"
// is 0.5. Callers that need a percentage of some length must handle it themselves, as
// ParseSvgLength does.
float TTovikSvgRendererBase::ParseSvgFloat(std::string_view text) {
    text = TovikTrimBlanks(text);
    if (text.empty())
        return 0;
    if (text.size() >= 2 && text.back() == '%')
        return SvgStrToFloat(text.substr(0, text.size() - 1)) / 100;
    float factor = 1;
    if (text.size() >= 3) {
        // Tested before the table because "rem" also ends in "em": stripping two characters from
        // "2rem" would leave "2r", which is no number.
        if (text.ends_with("rem")) {
            text.remove_suffix(3);
        } else {
            const std::string_view suffix = text.substr(text.size() - 2);
            for (const TSvgUnit& unit : kSvgUnits)
                if (suffix == unit.Name) {
                    factor = unit.Factor;
                    text.remove_suffix(2);
                    break;
                }
        }
    }
    // The number is already clamped, but the unit factor may carry it past the limit again.
    return TovikClampSvgNumber(SvgStrToFloat(text) * factor);
}

// The first character after the blanks decides: "auto" is refused, while "12px" is passed on to
// ParseSvgFloat. value is set to 0 in advance, so it is defined after a refusal too.
bool TTovikSvgRendererBase::TryParseSvgFloat(std::string_view text, float& value) {
    value = 0;
    std::size_t pos = 0;
    while (pos < text.size() && TovikIsBlankByte(text[pos]))
        ++pos;
    if (pos >= text.size())
        return false;
    const char c = text[pos];
    if (c != '+' && c != '-' && c != '.' && !TovikIsDigit(c))
        return false;
    value = ParseSvgFloat(text);
    return true;
}

// A percentage is taken of reference: "25%" with 200 gives 50. For other texts reference plays no
// part.
float TTovikSvgRendererBase::ParseSvgLength(std::string_view text, float reference) {
    const std::string_view trimmed = TovikTrimBlanks(text);
    if (trimmed.size() >= 2 && trimmed.back() == '%')
        return TovikClampSvgNumber(SvgStrToFloat(trimmed.substr(0, trimmed.size() - 1)) / 100 * reference);
    return ParseSvgFloat(trimmed);
}

// The length that SVG takes percentages of when they belong to neither width nor height. A
// viewport of 300 by 400 gives the root of 125000, about 353.6, and a square one gives its side.
// Doubles keep the squares of large sizes from overflowing.
float TTovikSvgRendererBase::PctDiagonal() const {
    const double width = ViewportWidth;
    const double height = ViewportHeight;
    return static_cast<float>(std::sqrt((width * width + height * height) / 2));
}

bool TTovikSvgRendererBase::IsFontRelativeLength(std::string_view text) {
    while (!text.empty() && TovikIsBlankByte(text.back()))
        text.remove_suffix(1);
    return text.ends_with('%') || (text.size() >= 2 && TovikStrEqualNoCase(text.substr(text.size() - 2), "em"));
}

// ParseSvgFloat leaves em values unscaled and percentages as fractions, so one multiplication
// serves both: at font size 16, "1.5em" is 24 and "50%" is 8, while "2px" stays 2.
float TTovikSvgRendererBase::ParseSvgLengthEm(std::string_view text, float fontSize) {
    const float value = ParseSvgFloat(text);
    return IsFontRelativeLength(text) ? TovikClampSvgNumber(value * fontSize) : value;
}

void TTovikSvgRendererBase::ParseViewBox(std::string_view text, float& x, float& y, float& width, float& height) {
    float* const parts[] = {&x, &y, &width, &height};
    // Zeroed first, so a list that ends early leaves the missing parts at 0: "0 0 100" has width
    // 100 and height 0.
    x = y = width = height = 0;
    std::size_t pos = 0;
    for (float* part : parts) {
        while (pos < text.size() && IsListSeparator(text[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !IsListSeparator(text[pos]))
            ++pos;
        if (pos == start)
            break;
        *part = ParseSvgFloat(text.substr(start, pos - start));
    }
}

// Separators are optional where a sign or a second point starts a new number: "10-5" gives 10 and
// -5, "1.5.5" gives 1.5 and 0.5. A lone sign or point is dropped without adding an entry.
TTovikSingleArray TTovikSvgRendererBase::ParseSvgFloatList(std::string_view text) {
    constexpr std::size_t kMaxToken = 200;
    TTovikSingleArray result;
    std::size_t pos = 0;
    // Advances the shared pos. The length is counted from the start of the token, sign included,
    // so the mantissa and the exponent draw on the same limit.
    const auto readDigits = [&](std::size_t start, bool allowPoint) {
        bool seenPoint = false;
        while (pos < text.size() && pos - start < kMaxToken &&
               (TovikIsDigit(text[pos]) || (allowPoint && !seenPoint && text[pos] == '.'))) {
            seenPoint = seenPoint || text[pos] == '.';
            ++pos;
        }
    };
    while (pos < text.size()) {
        while (pos < text.size() && IsListSeparator(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        const std::size_t start = pos;
        if (text[pos] == '+' || text[pos] == '-')
            ++pos;
        readDigits(start, true);
        // An exponent counts only when a digit follows the "e", directly or after a sign.
        if (pos > start && pos + 1 < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            const char next = text[pos + 1];
            if (TovikIsDigit(next) ||
                ((next == '+' || next == '-') && pos + 2 < text.size() && TovikIsDigit(text[pos + 2]))) {
                // Takes the "e" and the character after it, whether that is a sign or already the
                // first digit.
                pos += 2;
                readDigits(start, false);
            }
        }
        const std::string_view token = text.substr(start, pos - start);
        // A character that cannot begin a number is stepped over; otherwise pos would stand still
        // and the loop would not end.
        if (token.empty())
            ++pos;
        else if (token != "-" && token != "+" && token != ".")
            result.push_back(SvgStrToFloat(token));
    }
    return result;
}

TTovikSingleArray TTovikSvgRendererBase::ParseDashArray(std::string_view text) {
    TTovikSingleArray dashes = ParseSvgFloatList(text);
    // One negative entry voids the list, and so does a list without a positive entry, which
    // includes the empty one. The caller then gets no dashes.
    if (std::any_of(dashes.begin(), dashes.end(), [](float d) { return d < 0; }) ||
        std::none_of(dashes.begin(), dashes.end(), [](float d) { return d > 0; }))
        return {};
    if (dashes.size() % 2 != 0) {
        // An odd list is repeated so that dashes and gaps pair up: 5 3 2 becomes 5 3 2 5 3 2. The
        // count is taken beforehand because the list grows inside the loop.
        const std::size_t count = dashes.size();
        for (std::size_t i = 0; i < count; ++i)
            dashes.push_back(dashes[i]);
    }
    return dashes;
}

bool TTovikSvgRendererBase::ParseSvgColor(std::string_view text, TTovikWebColor& color) {
    const auto startsWithI = [](std::string_view s, std::string_view lowerPrefix) {
        return s.size() >= lowerPrefix.size() && TovikStrEqualNoCase(s.substr(0, lowerPrefix.size()), lowerPrefix);
    };
    text = TovikTrimBlanks(text);
    if (text.empty() || text == "none")
        return false;
    // Only the fallback of var() counts: custom properties are not looked up here.
    while (startsWithI(text, "var(")) {
        // The parenthesis of "var(" is already open, so a comma counts at depth 1. In "var(--a,
        // rgb(1,2,3))" the scan stops at the first comma, leaving "rgb(1,2,3))", and the last
        // parenthesis is removed below. A nested var() takes another round of the loop.
        int32_t depth = 1;
        std::size_t pos = 4;
        for (; pos < text.size(); ++pos)
            if (text[pos] == '(')
                ++depth;
            else if (text[pos] == ')' && --depth == 0)
                break; // NOLINT(bugprone-branch-clone): the end of var() and its comma both stop
            else if (text[pos] == ',' && depth == 1)
                break;
        if (pos >= text.size() || text[pos] != ',')
            return false;
        text = TovikTrimBlanks(text.substr(pos + 1));
        if (text.ends_with(')'))
            text = TovikTrimBlanks(text.substr(0, text.size() - 1));
    }
    // Tested again because the fallback of var() may itself be empty or none.
    if (text.empty() || text == "none")
        return false;
    if (startsWithI(text, "rgb(") || startsWithI(text, "rgba("))
        return ParseRgbFunction(text, color);
    return TovikParseColorString(text, color);
}

// Multiplies the functions together in the order of the text, which matters: a translation before
// a scale differs from one after it. Unknown functions are read to their closing parenthesis and
// then ignored.
TTovikMatrix TTovikSvgRendererBase::ParseTransform(std::string_view text) {
    TTovikMatrix result = TTovikMatrix::Identity();
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsListSeparator(text[pos]))
            ++pos;
        const std::size_t nameStart = pos;
        while (pos < text.size() && ((text[pos] >= 'a' && text[pos] <= 'z') || (text[pos] >= 'A' && text[pos] <= 'Z')))
            ++pos;
        if (pos == nameStart) {
            ++pos;
            continue;
        }
        const std::string name = TovikLowerCase(text.substr(nameStart, pos - nameStart));
        float a[6] = {0, 0, 0, 0, 0, 0};
        std::size_t n = 0;
        // Without a parenthesis find gives npos, which min turns into the end of the text, so the
        // argument loop does not run.
        pos = std::min(text.find('(', pos), text.size());
        if (pos < text.size())
            ++pos;
        while (pos < text.size() && text[pos] != ')') {
            while (pos < text.size() && IsListSeparator(text[pos]))
                ++pos;
            if (pos >= text.size() || text[pos] == ')')
                break;
            const std::size_t start = pos;
            if (text[pos] == '+' || text[pos] == '-')
                ++pos;
            // A second point ends the number and starts the next, as in path data and number lists:
            // "1.5.5" is 1.5 and 0.5 (exporters write matrix(1.45091.879 ...) for 1.45091 and 0.879).
            bool seenPoint = false;
            while (pos < text.size() &&
                   (TovikIsDigit(text[pos]) || text[pos] == '.' || text[pos] == 'e' || text[pos] == 'E')) {
                if (text[pos] == '.') {
                    if (seenPoint)
                        break;
                    seenPoint = true;
                }
                // A sign continues the number only directly after an "e": "1e-5" is one argument,
                // "10-5" is two.
                const bool exponent = text[pos] == 'e' || text[pos] == 'E';
                ++pos;
                if (exponent && pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                    ++pos;
            }
            // Steps over a character that starts no number, so that the loop moves on. Arguments
            // after the sixth are read but not stored.
            if (pos == start)
                ++pos;
            else if (n < 6)
                a[n++] = SvgStrToFloat(text.substr(start, pos - start));
        }
        if (pos < text.size() && text[pos] == ')')
            ++pos;

        // Missing arguments get the defaults of SVG: translate(5) leaves y at 0, scale(2) scales
        // both axes by 2, and rotate turns about the origin unless a centre is given. A matrix
        // with fewer than six numbers is skipped.
        TTovikMatrix m;
        if (name == "translate")
            m = TTovikMatrix::CreateTranslate(a[0], n >= 2 ? a[1] : 0);
        else if (name == "scale")
            m = TTovikMatrix::CreateScale(a[0], n >= 2 ? a[1] : a[0]);
        else if (name == "rotate")
            m = n >= 3 ? TTovikMatrix::CreateRotateAt(a[0], a[1], a[2]) : TTovikMatrix::CreateRotate(a[0]);
        else if (name == "skewx")
            m = TTovikMatrix::CreateSkew(a[0], 0);
        else if (name == "skewy")
            m = TTovikMatrix::CreateSkew(0, a[0]);
        else if (name == "matrix" && n >= 6)
            m = {a[0], a[1], a[2], a[3], a[4], a[5]};
        else
            continue;
        result = result.Multiply(m);
        // A chain of large scales would overflow single precision; keep every entry finite.
        for (float* entry : {&result.A, &result.B, &result.C, &result.D, &result.E, &result.F})
            *entry = TovikClampSvgNumber(*entry);
    }
    return result;
}

// m is filled in either case; the result tells whether some entry differs from identity by more
// than the tolerance. GetAttr supplies the text, so an animated transform takes part.
bool TTovikSvgRendererBase::NodeTransform(const TDOMElement* node, TTovikMatrix& m) const {
    m = ParseTransform(GetAttr(node, "transform", ""));
    constexpr float kTolerance = 0.0001f;
    return std::fabs(m.A - 1) > kTolerance || std::fabs(m.B) > kTolerance || std::fabs(m.C) > kTolerance ||
           std::fabs(m.D - 1) > kTolerance || std::fabs(m.E) > kTolerance || std::fabs(m.F) > kTolerance;
}

// Accepts "url(#a)", "url('#a')" and a bare "#a". In the quoted form the opening quote lies before
// the "#" and is skipped with it, and the closing one is taken off the end. Without a "#" the id
// is empty.
std::string TTovikSvgRendererBase::ExtractUrlId(std::string_view text) {
    const std::size_t hash = text.find('#');
    if (hash == std::string_view::npos)
        return {};
    std::string_view id = text.substr(hash + 1);
    id = TovikTrimBlanks(id.substr(0, std::min(id.find(')'), id.size())));
    if (id.starts_with('\''))
        id.remove_prefix(1);
    if (id.ends_with('\''))
        id.remove_suffix(1);
    return std::string(id);
}

void ExpandDoctypeEntities(std::string& text, std::size_t doctypeStart, std::size_t doctypeEnd) {
    const std::size_t open = text.find('[', doctypeStart);
    // A bracket behind the end of the DOCTYPE belongs to the document's content, not to an
    // internal subset.
    if (open == std::string::npos || open > doctypeEnd)
        return;
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string::npos || close > doctypeEnd)
        return;
    // The subset lies before the text that changes, but a copy keeps it independent of the edits.
    const std::string subset = text.substr(open + 1, close - open - 1);
    // doctypeEnd is the index of the last character of the DOCTYPE, so replacement starts just
    // after it and the declarations stay as they are.
    const std::size_t bodyStart = std::min(doctypeEnd, text.size() - 1) + 1;
    int64_t budget = kEntityBudget;
    int64_t scanBudget = kEntityScanBudget;
    std::size_t pos = 0;
    while ((pos = subset.find("<!ENTITY", pos)) != std::string::npos) {
        pos += 8;
        while (pos < subset.size() && TovikIsBlankByte(subset[pos]))
            ++pos;
        const std::size_t nameStart = pos;
        while (pos < subset.size() && !TovikIsBlankByte(subset[pos]) && subset[pos] != '"' && subset[pos] != '\'')
            ++pos;
        const std::string name = subset.substr(nameStart, pos - nameStart);
        while (pos < subset.size() && TovikIsBlankByte(subset[pos]))
            ++pos;
        // Parameter entities and external (SYSTEM, PUBLIC) entities have no quoted value here.
        if (pos >= subset.size() || (subset[pos] != '"' && subset[pos] != '\''))
            continue;
        const char quote = subset[pos++];
        // A value without a closing quote runs to the end of the subset.
        const std::size_t valueEnd = std::min(subset.find(quote, pos), subset.size());
        const std::string_view value = std::string_view(subset).substr(pos, valueEnd - pos);
        pos = valueEnd;
        if (name.empty())
            continue;
        // Charged by the present size of the body, which grows with the values already inserted;
        // the inner min keeps the unsigned difference from wrapping.
        scanBudget -= static_cast<int64_t>(text.size() - std::min(bodyStart, text.size()));
        // Declarations are applied one after another, so a value naming a later entity is resolved
        // in that one's turn: with a as "&b;" and then b as "x", "&a;" becomes "&b;" and then "x".
        // Once a budget is spent the pass ends and the replacements made so far remain.
        if (scanBudget < 0 || !ReplaceEntity(text, bodyStart, "&" + name + ";", value, budget))
            return;
    }
}
