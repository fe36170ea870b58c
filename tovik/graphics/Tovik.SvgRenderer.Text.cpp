// The SVG renderer's text layout: text and tspan elements become runs of text at pen positions.
// The character data is normalised by xml:space, spaces at chunk edges are dropped, each chunk
// (the text up to the next tspan with an x) is anchored by text-anchor, and a tspan with a list of
// x positions places its characters one by one. Glyphs are the back-end's: runs go to
// DoRenderTextRun and widths come from DoMeasureTextRun.
#include "Tovik.SvgRenderer.h"

#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <memory>

namespace {

// How far the test for a trailing space looks ahead.
constexpr int kTrailingSteps = 64;

const TDOMElement* AsElement(const TDOMNode* node) {
    return node != nullptr && node->NodeType == kDomElementNode ? static_cast<const TDOMElement*>(node) : nullptr;
}

bool IsTag(const TDOMNode* node, std::string_view tag) {
    const TDOMElement* element = AsElement(node);
    return element != nullptr && element->TagName == tag;
}

} // namespace

std::string TTovikSvgRendererBase::NormalizeTextNode(std::string_view text, bool preserve) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (preserve) {
            result += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
            continue;
        }
        if (c == '\n' || c == '\r')
            continue;
        const char out = c == '\t' ? ' ' : c;
        if (out == ' ' && !result.empty() && result.back() == ' ')
            continue;
        result += out;
    }
    return result;
}

std::string TTovikSvgRendererBase::TextNodeContent(const TDOMNode* node, bool preserve) const {
    std::string s = NormalizeTextNode(node->NodeValue, preserve);
    if (preserve)
        return s;

    // A space at the end is dropped when nothing but spaces follows up to the end of the text
    // element, or (for a lone space) when a new chunk starts next.
    const auto isTrailing = [this, node](bool onlySpace) {
        const TDOMNode* current = node;
        for (int step = 0; step < kTrailingSteps; ++step) {
            if (current->NextSibling() != nullptr) {
                current = current->NextSibling();
                while (const TDOMElement* element = AsElement(current)) {
                    if (onlySpace && !GetAttr(element, "x", "").empty())
                        return true;
                    if (element->FirstChild() == nullptr)
                        break;
                    current = element->FirstChild();
                }
                if (current->NodeType == kDomTextNode) {
                    const std::string text = NormalizeTextNode(current->NodeValue, false);
                    if (!text.empty() && text != " ")
                        return false;
                }
                continue;
            }
            const TDOMElement* parent = AsElement(current->ParentNode());
            if (parent == nullptr)
                return false;
            if (parent->TagName == "tspan") {
                current = parent;
                continue;
            }
            return parent->TagName == "text";
        }
        return false;
    };
    if (!s.empty() && s.back() == ' ' && isTrailing(s == " "))
        s.pop_back();

    // A space at the start is dropped at the start of the text element and after text that ends
    // with a space.
    if (!s.empty() && s.front() == ' ') {
        const TDOMNode* current = node;
        bool found = false;
        bool previousEndsWithSpace = false;
        for (;;) {
            if (current->PreviousSibling() != nullptr) {
                current = current->PreviousSibling();
                while (AsElement(current) != nullptr && current->LastChild() != nullptr)
                    current = current->LastChild();
            } else {
                if (!IsTag(current->ParentNode(), "tspan"))
                    break;
                current = current->ParentNode();
                continue;
            }
            if (current->NodeType != kDomTextNode)
                continue;
            const std::string text = NormalizeTextNode(current->NodeValue, false);
            if (text.empty())
                continue;
            found = true;
            previousEndsWithSpace = text.back() == ' ';
            break;
        }
        if (!found || previousEndsWithSpace)
            s.erase(0, 1);
    }
    return s;
}

float TTovikSvgRendererBase::MeasureTextChunkWidth(const TDOMElement* node, const TTovikSvgState& state) {
    // The chunk ends at the first tspan with an x, at whatever depth: the flag ends every level.
    bool stop = false;
    const auto measure = [this, &stop](const auto& self, const TDOMElement* element,
                                       const TTovikSvgState& elementState) -> float {
        float width = 0;
        for (const TDOMNode* child = element->FirstChild(); child != nullptr && !stop; child = child->NextSibling()) {
            if (child->NodeType == kDomTextNode) {
                if (const std::string text = TextNodeContent(child, elementState.PreserveSpace); !text.empty())
                    width += DoMeasureTextRun(text, elementState);
                continue;
            }
            // A tspan with display none is neither measured nor drawn, and starts no chunk.
            const TDOMElement* tspan = AsElement(child);
            if (tspan == nullptr || tspan->TagName != "tspan" || IsDisplayNone(tspan))
                continue;
            if (!GetAttr(tspan, "x", "").empty()) {
                stop = true;
                break;
            }
            const auto childState = std::make_unique<TTovikSvgState>(InheritState(tspan, elementState));
            width += self(self, tspan, *childState);
        }
        return width;
    };
    return measure(measure, node, state);
}

void TTovikSvgRendererBase::RenderTextChunk(const TDOMElement* node, const TTovikSvgState& state, float& x, float& y) {
    const float width = MeasureTextChunkWidth(node, state);
    if (state.TextAnchor == 2)
        x -= width / 2;
    else if (state.TextAnchor == 1)
        x -= width;
    RenderTextChunkContents(node, state, x, y);
}

void TTovikSvgRendererBase::RenderTextChunkContents(const TDOMElement* node, const TTovikSvgState& state, float& x,
                                                    float& y) {
    const bool counted = UseDepth > 1 || MarkerDepth > 1;
    for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        // Inside nested use or marker content the text's nodes count against the element budget
        // too, one unit each: a text of many tspans used many times must not multiply beyond it.
        if (counted) {
            if (ElementBudget <= 0)
                return;
            --ElementBudget;
        }
        if (child->NodeType == kDomTextNode) {
            const std::string text = TextNodeContent(child, state.PreserveSpace);
            if (text.empty())
                continue;
            if (!state.Hidden)
                DoRenderTextRun(text, x, y, state);
            x += DoMeasureTextRun(text, state);
            continue;
        }
        const TDOMElement* tspan = AsElement(child);
        if (tspan == nullptr || tspan->TagName != "tspan" || IsDisplayNone(tspan))
            continue;
        const auto childState = std::make_unique<TTovikSvgState>(InheritState(tspan, state));
        const TTovikSvgState& cs = *childState;
        const std::string xText = GetAttr(tspan, "x", "");
        const std::string yText = GetAttr(tspan, "y", "");
        const std::string dxText = GetAttr(tspan, "dx", "");
        const std::string dyText = GetAttr(tspan, "dy", "");
        const float dx = dxText.empty() ? 0 : ParseSvgLengthEm(dxText, cs.FontSize);
        const float dy = dyText.empty() ? 0 : ParseSvgLengthEm(dyText, cs.FontSize);
        // The baseline shift moves only the tspan's own text: the position from y and dy is resolved
        // first, the shift added for the content and taken off again afterwards, so neither a y on
        // the tspan loses it nor does the text after the tspan keep it.
        const float shift = cs.BaselineShift;
        const TTovikSingleArray xs = xText.empty() ? TTovikSingleArray() : ParseSvgFloatList(xText);
        if (xText.empty()) {
            if (!yText.empty())
                y = ParseSvgLengthEm(yText, cs.FontSize);
            x += dx;
            y += dy + shift;
            RenderTextChunkContents(tspan, cs, x, y);
            y -= shift;
        } else if (xs.size() < 2) {
            // A new chunk, anchored by itself.
            float nx = xs.empty() ? 0 : xs[0];
            float ny = yText.empty() ? y : ParseSvgLengthEm(yText, cs.FontSize);
            nx += dx;
            ny += dy + shift;
            RenderTextChunk(tspan, cs, nx, ny);
            x = nx;
            y = ny - shift;
        } else {
            const TTovikSingleArray ys = yText.empty() ? TTovikSingleArray{y} : ParseSvgFloatList(yText);
            RenderTextPositioned(tspan, cs, xs, ys, x, dx, dy + shift, y);
            y -= shift;
        }
    }
}

void TTovikSvgRendererBase::RenderTextPositioned(const TDOMElement* node, const TTovikSvgState& state,
                                                 const TTovikSingleArray& xs, const TTovikSingleArray& ys, float& endX,
                                                 float dx, float dy, float& y) {
    const std::string text = CollectAllText(node);
    if (text.empty())
        return;
    std::size_t pos = 0;
    float gx = 0;
    float gy = y;
    float lastWidth = 0;
    bool placed = false;
    for (std::size_t i = 0; pos < text.size() && i < xs.size(); ++i) {
        const std::size_t start = pos;
        if (ReadUtf8Char(text, pos) == 0)
            break;
        const std::string glyph = text.substr(start, pos - start);
        gx = dx + xs[i];
        gy = dy + (i < ys.size() ? ys[i] : ys.empty() ? y : ys.back());
        if (!state.Hidden)
            DoRenderTextRun(glyph, gx, gy, state);
        lastWidth = DoMeasureTextRun(glyph, state);
        placed = true;
    }
    if (!placed)
        return;
    endX = gx + lastWidth;
    if (pos < text.size()) {
        // The positions ran out: the rest follows the last placed character as one run.
        const std::string rest = text.substr(pos);
        if (!state.Hidden)
            DoRenderTextRun(rest, endX, gy, state);
        endX += DoMeasureTextRun(rest, state);
    }
    y = gy;
}

void TTovikSvgRendererBase::RenderText(const TDOMElement* node, const TTovikSvgState& state) {
    // Laying text out costs the segment budget by its bytes, so that a long text used over and over
    // stays bounded; once it is spent, texts are no longer even collected.
    if (SegmentBudget <= 0)
        return;
    if (const std::string text = CollectAllText(node);
        !ChargeSegments(static_cast<int64_t>(text.size())) || TovikTrimBlanks(text).empty())
        return;
    float x = ParseSvgLengthEm(GetAttr(node, "x", "0"), state.FontSize);
    float y = ParseSvgLengthEm(GetAttr(node, "y", "0"), state.FontSize);
    if (const std::string dx = GetAttr(node, "dx", ""); !dx.empty())
        x += ParseSvgLengthEm(dx, state.FontSize);
    if (const std::string dy = GetAttr(node, "dy", ""); !dy.empty())
        y += ParseSvgLengthEm(dy, state.FontSize);
    const auto draw = [&] {
        float penX = x;
        float penY = y;
        RenderTextChunk(node, state, penX, penY);
    };
    TTovikSvgPaintScope scope(*this, node, state, false, TTovikSvgContent(draw));
    draw();
    scope.End();
}
