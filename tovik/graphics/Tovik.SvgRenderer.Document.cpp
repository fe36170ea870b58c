// The SVG renderer's entry and walk: loading a document with its size rules, the colour that
// currentColor starts from, the dispatch over the element tree (groups, switch, use and symbol,
// nested svg, shapes, text, images) with the limits that keep hostile documents bounded, and the
// hooks that run the document's SMIL animations.
#include "Tovik.SvgRenderer.h"

#include "Tovik.Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

constexpr float kTolerance = 0.0001f;

// Raises a depth counter for the lifetime of the guard, also when an exception passes.
class TDepthGuard {
public:
    explicit TDepthGuard(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~TDepthGuard() { --m_depth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
    int32_t& m_depth;
};

// A root width or height: empty and percentages count as absent (0).
double RootSize(std::string_view text) {
    text = TovikTrimBlanks(text);
    if (text.empty() || text.back() == '%')
        return 0;
    return TTovikSvgRendererBase::ParseSvgFloat(text);
}

// A size completed from another one: a result that is not finite counts as absent.
double Finite(double value) {
    return std::isfinite(value) ? value : 0;
}

struct TSvgPropertyDefault {
    std::string_view Name;
    bool Inherited;
    std::string_view Initial;
};

// The underlying values of the properties that animations commonly target: whether a missing value
// comes from the parent, and the initial value otherwise (color takes the current colour instead).
constexpr TSvgPropertyDefault SvgPropertyDefaults[] = {
    {"fill", true, "black"},          {"stroke", true, "none"},         {"color", true, ""},
    {"fill-opacity", true, "1"},      {"stroke-opacity", true, "1"},    {"stroke-width", true, "1"},
    {"stroke-dashoffset", true, "0"}, {"stroke-miterlimit", true, "4"}, {"font-size", true, "16"},
    {"visibility", true, "visible"},  {"opacity", false, "1"},          {"stop-opacity", false, "1"},
    {"stop-color", false, "black"},   {"flood-opacity", false, "1"},    {"flood-color", false, "black"},
    {"display", false, "inline"},
};

const TDOMElement* ParentElement(const TDOMNode* node) {
    const TDOMNode* parent = node->ParentNode();
    return parent != nullptr && parent->NodeType == kDomElementNode ? static_cast<const TDOMElement*>(parent) : nullptr;
}

} // namespace

// --- Loading ---

bool TTovikSvgRendererBase::ParseSvg(std::string_view input, float& width, float& height) {
    width = 0;
    height = 0;
    if (input.empty())
        return false;
    ClearDocument();

    std::string text(input);
    // The internal entities of a DOCTYPE are expanded here; the XML reader never sees the DOCTYPE.
    if (const std::size_t start = text.find("<!DOCTYPE"); start != std::string::npos) {
        std::size_t end = start + 9;
        while (end < text.size() && text[end] != '>') {
            if (text[end] == '[')
                end = std::min(text.find(']', end), text.size());
            if (end < text.size())
                ++end;
        }
        ExpandDoctypeEntities(text, start, end);
        text.erase(start, std::min(end, text.size() - 1) - start + 1);
    }

    std::unique_ptr<TXMLDocument> document;
    try {
        document = TovikParseXml(std::move(text));
    } catch (const std::exception&) {
        return false;
    }
    if (document == nullptr || document->DocumentElement == nullptr)
        return false;
    const TDOMElement* root = document->DocumentElement.get();

    ParseViewBox(root->GetAttribute("viewBox"), ViewBoxX, ViewBoxY, ViewBoxWidth, ViewBoxHeight);
    double w = RootSize(root->GetAttribute("width"));
    double h = RootSize(root->GetAttribute("height"));
    ExplicitSize = w > 0 && h > 0;
    OverflowVisible = TovikLowerCase(TovikTrimBlanks(root->GetAttribute("overflow"))) != "hidden";

    // The size cascade, in double precision: a width or height may come from the other one through
    // the view box's ratio, then from the view box, then from each other, else 300 by 150. The
    // results are kept finite and at most kSvgMaxDocumentSize, so callers may round them.
    const double vw = ViewBoxWidth;
    const double vh = ViewBoxHeight;
    if (w <= 0 && h > 0 && vw > 0 && vh > 0)
        w = Finite(h * vw / vh);
    if (h <= 0 && w > 0 && vw > 0 && vh > 0)
        h = Finite(w * vh / vw);
    if (w <= 0 && vw > 0)
        w = vw;
    if (h <= 0 && vh > 0)
        h = vh;
    if (w <= 0 && h > 0)
        w = h;
    if (h <= 0 && w > 0)
        h = w;
    if (w <= 0)
        w = 300;
    if (h <= 0)
        h = 150;
    w = std::min(w, double(kSvgMaxDocumentSize));
    h = std::min(h, double(kSvgMaxDocumentSize));
    if (ViewBoxWidth <= 0)
        ViewBoxWidth = static_cast<float>(w);
    if (ViewBoxHeight <= 0)
        ViewBoxHeight = static_cast<float>(h);

    BaseState = TTovikSvgState();
    Language = "en";
    Document = std::move(document);
    Root = root;
    BuildIdMap(Root);
    FinishAnimations();
    RootState = InheritState(Root, BaseState);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    return true;
}

bool TTovikSvgRendererBase::ParseSvg(const void* data, int32_t size, float& width, float& height) {
    if (data == nullptr || size <= 0) {
        width = 0;
        height = 0;
        return false;
    }
    return ParseSvg(std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size)), width, height);
}

float TTovikSvgRendererBase::GetAspectRatio() const {
    if (!(ViewBoxHeight > 0) || !(ViewBoxWidth > 0))
        return 0;
    // A view box of 100 by 1e-37 would give an infinite ratio: keep it where callers can use it.
    return static_cast<float>(std::clamp(double(ViewBoxWidth) / ViewBoxHeight, 1e-7, 1e7));
}

void TTovikSvgRendererBase::SetCurrentColor(const TTovikWebColor& color) {
    if (color == BaseState.Color)
        return;
    BaseState.Color = color;
    // The underlying value of a colour animation may be the current colour: it was taken when the
    // document was parsed, before a host could set its colour, so it is taken again now.
    if (Animations != nullptr) {
        Animations->RefreshColorUnderlying();
        AnimationTimeChanged = true;
    }
    if (Root != nullptr)
        RootState = InheritState(Root, BaseState);
    // Stops of the colour currentColor took the old colour: the gradients are read again on use.
    Gradients.clear();
}

// --- The walk ---

void TTovikSvgRendererBase::RenderDocument() {
    if (Root == nullptr)
        return;
    if (Animations != nullptr)
        ApplyAnimationTime();
    ElementBudget = kSvgElementBudget;
    ClipBudget = kSvgElementBudget;
    SegmentBudget = kSvgSegmentBudget;
    MeasureBudget = kSvgMeasureBudget;
    // Clip outlines are built again for every rendering: animations may have changed them.
    ClipOutlines.clear();
    ViewportWidth = ViewBoxWidth;
    ViewportHeight = ViewBoxHeight;
    RenderGroup(Root, RootState);
}

void TTovikSvgRendererBase::RenderGroup(const TDOMElement* node, const TTovikSvgState& state) {
    for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->NodeType != kDomElementNode)
            continue;
        const auto* element = static_cast<const TDOMElement*>(child);
        // The walk recurses once per level of the tree (and again inside use and marker content):
        // the state lives on the heap to keep each level's stack frame small.
        const auto childState = std::make_unique<TTovikSvgState>(InheritState(element, state));
        RenderElement(element, *childState);
    }
}

// display: the presentation attribute first, then the style attribute, then every declaration
// that applies to the element.
[[gnu::noinline]] bool TTovikSvgRendererBase::IsDisplayNone(const TDOMElement* node) const {
    std::string display = GetAttr(node, "display", "");
    if (display.empty())
        display = ParseStyleAttribute(GetAttr(node, "style", ""), "display");
    if (display.empty())
        display = ParseStyleAttribute(ResolveNodeStyle(node), "display");
    return display == "none";
}

void TTovikSvgRendererBase::RenderElement(const TDOMElement* node, const TTovikSvgState& state) {
    // A measure that has walked its budget goes no further: it is of no use any more.
    if (Measuring && --MeasureBudget < 0)
        return;
    if (IsDisplayNone(node))
        return;
    // Everything drawn inside nested use or marker content (below the first level) counts against the
    // budget, one unit an element, so a document cannot multiply its elements beyond it by using them
    // over and over. The first level is left alone: a group drawn a hundred times by a hundred uses is
    // ordinary content. Large attribute data drawn again costs segments besides: a style of 100 kB
    // must not be read 100,000 times. When that no longer fits, the rest of the nested content goes
    // too, so that the walk stops reading such elements at all.
    if (UseDepth > 1 || MarkerDepth > 1) {
        if (ElementBudget <= 0)
            return;
        if (!ChargeSegments(ExtraAttributeBytes(node))) {
            ElementBudget = 0;
            return;
        }
        --ElementBudget;
    }
    const std::string_view tag = node->TagName;
    if (tag == "symbol")
        return;
    // Hidden containers go on: their descendants may be visible again.
    if (state.Hidden && tag != "g" && tag != "a" && tag != "svg" && tag != "use" && tag != "switch" && tag != "text")
        return;

    if (tag == "g" || tag == "a") {
        const auto draw = [&] { RenderGroup(node, state); };
        TTovikSvgPaintScope scope(*this, node, state, false, TTovikSvgContent(draw));
        draw();
        scope.End();
    } else if (tag == "svg") {
        RenderNestedSvg(node, state);
    } else if (tag == "rect") {
        RenderRect(node, state);
    } else if (tag == "circle") {
        RenderCircle(node, state);
    } else if (tag == "ellipse") {
        RenderEllipse(node, state);
    } else if (tag == "line") {
        RenderLine(node, state);
    } else if (tag == "path") {
        RenderPath(node, state);
    } else if (tag == "polyline" || tag == "polygon") {
        RenderPolyline(node, state, tag == "polygon");
    } else if (tag == "text") {
        RenderText(node, state);
    } else if (tag == "image") {
        RenderImage(node, state);
    } else if (tag == "use") {
        RenderUse(node, state);
    } else if (tag == "switch") {
        RenderSwitch(node, state);
    } else if (tag == "defs") {
        CollectDefs(node);
    } else if (tag == "lineargradient" || tag == "radialgradient") {
        ParseGradient(node, tag == "radialgradient");
    }
    // Everything else draws nothing here: clip paths, masks, markers and patterns only when named.
}

bool TTovikSvgRendererBase::LanguageMatches(std::string_view list) const {
    std::size_t pos = 0;
    while (pos < list.size()) {
        const std::size_t end = std::min(list.find_first_of(" ,", pos), list.size());
        const std::string token = TovikLowerCase(list.substr(pos, end - pos));
        pos = end + 1;
        if (token.empty())
            continue;
        // Either names the other with a region after "-": en matches a user's en-GB, and en-US a
        // user's en.
        const auto prefixOf = [](std::string_view prefix, std::string_view tag) {
            return tag.size() > prefix.size() && tag.starts_with(prefix) && tag[prefix.size()] == '-';
        };
        if (token == Language || prefixOf(token, Language) || prefixOf(Language, token))
            return true;
    }
    return false;
}

void TTovikSvgRendererBase::DrawWithinFrame(const TDOMElement* node, const TTovikSvgState& state,
                                            TTovikSvgContent content) {
    DoSaveState();
    ApplyNodeTransform(node);
    ApplyClipPath(node);
    bool opacityPushed = false;
    ApplyOpacity(state, opacityPushed, false, content);
    content();
    if (opacityPushed)
        DoEndOpacity();
    DoRestoreState();
}

void TTovikSvgRendererBase::RenderSwitch(const TDOMElement* node, const TTovikSvgState& state) {
    // The first child whose systemLanguage matches wins; else the first child without any test.
    const TDOMElement* chosen = nullptr;
    const TDOMElement* fallback = nullptr;
    for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->NodeType != kDomElementNode)
            continue;
        const auto* element = static_cast<const TDOMElement*>(child);
        if (const std::string language = GetAttr(element, "systemLanguage", ""); !language.empty()) {
            if (LanguageMatches(language)) {
                chosen = element;
                break;
            }
        } else if (fallback == nullptr && GetAttr(element, "requiredFeatures", "").empty() &&
                   GetAttr(element, "requiredExtensions", "").empty()) {
            fallback = element;
        }
    }
    if (chosen == nullptr)
        chosen = fallback;

    const auto draw = [&] {
        if (chosen == nullptr)
            return;
        const auto childState = std::make_unique<TTovikSvgState>(InheritState(chosen, state));
        RenderElement(chosen, *childState);
    };
    DrawWithinFrame(node, state, TTovikSvgContent(draw));
}

namespace {

// The element a use names, unless it is missing or would draw the use itself again (a use of
// itself or of an ancestor).
[[gnu::noinline]] const TDOMElement* UseTarget(const TTovikSvgRendererBase& r, const TDOMElement* node) {
    const std::string href = r.GetHref(node);
    if (!href.starts_with('#'))
        return nullptr;
    const auto found = r.IdMap.find(href.substr(1));
    if (found == r.IdMap.end())
        return nullptr;
    for (const TDOMNode* ancestor = node; ancestor != nullptr; ancestor = ancestor->ParentNode())
        if (ancestor == found->second)
            return nullptr;
    return found->second;
}

// Moves the content by the use's x and y and, for a symbol, maps the symbol's view box onto the
// use's width and height (stretched: preserveAspectRatio is not read).
[[gnu::noinline]] void PlaceUseContent(TTovikSvgRendererBase& r, const TDOMElement* node, const TDOMElement* target) {
    using R = TTovikSvgRendererBase;
    const float x = R::ParseSvgLength(r.GetAttr(node, "x", "0"), r.ViewportWidth);
    const float y = R::ParseSvgLength(r.GetAttr(node, "y", "0"), r.ViewportHeight);
    if (std::fabs(x) > kTolerance || std::fabs(y) > kTolerance)
        r.DoSetTransform(TTovikMatrix::CreateTranslate(x, y));
    if (target->TagName != "symbol")
        return;
    const float w = R::ParseSvgLength(r.GetAttr(node, "width", "0"), r.ViewportWidth);
    const float h = R::ParseSvgLength(r.GetAttr(node, "height", "0"), r.ViewportHeight);
    float vx, vy, vw, vh;
    R::ParseViewBox(r.GetAttr(target, "viewBox", ""), vx, vy, vw, vh);
    if (vw > kTolerance && vh > kTolerance && w > kTolerance && h > kTolerance) {
        const float sx = w / vw;
        const float sy = h / vh;
        if (std::fabs(sx - 1) > kTolerance || std::fabs(sy - 1) > kTolerance)
            r.DoSetTransform(TTovikMatrix::CreateScale(sx, sy));
        if (std::fabs(vx) > kTolerance || std::fabs(vy) > kTolerance)
            r.DoSetTransform(TTovikMatrix::CreateTranslate(-vx, -vy));
    }
}

// Where a nested svg element puts its content: its place and size, its view box, and whether it
// clips to its viewport.
struct TNestedViewport {
    float X = 0, Y = 0, Width = 0, Height = 0;
    float ViewX = 0, ViewY = 0, ViewWidth = 0, ViewHeight = 0;
    bool Clip = false;
};

[[gnu::noinline]] TNestedViewport NestedViewport(const TTovikSvgRendererBase& r, const TDOMElement* node) {
    using R = TTovikSvgRendererBase;
    TNestedViewport v;
    v.X = R::ParseSvgLength(r.GetAttr(node, "x", "0"), r.ViewportWidth);
    v.Y = R::ParseSvgLength(r.GetAttr(node, "y", "0"), r.ViewportHeight);
    v.Width = R::ParseSvgLength(r.GetAttr(node, "width", "0"), r.ViewportWidth);
    v.Height = R::ParseSvgLength(r.GetAttr(node, "height", "0"), r.ViewportHeight);
    R::ParseViewBox(r.GetAttr(node, "viewBox", ""), v.ViewX, v.ViewY, v.ViewWidth, v.ViewHeight);
    std::string overflow = TovikLowerCase(TovikTrimBlanks(r.GetAttr(node, "overflow", "")));
    if (overflow.empty())
        overflow = R::ParseStyleAttribute(r.ResolveNodeStyle(node), "overflow");
    // overflow visible and auto leave the content unclipped (SVG 1.1, section 14.3.3: auto means
    // visible); hidden, scroll and the initial value clip.
    v.Clip = overflow != "visible" && overflow != "auto" && v.Width > 0 && v.Height > 0;
    return v;
}

// Places the content of a nested svg element: moves it, clips it to the viewport, maps the view box
// onto the viewport and sets the viewport that percentages resolve against.
[[gnu::noinline]] void PlaceNestedContent(TTovikSvgRendererBase& r, const TNestedViewport& v) {
    if (std::fabs(v.X) > kTolerance || std::fabs(v.Y) > kTolerance)
        r.DoSetTransform(TTovikMatrix::CreateTranslate(v.X, v.Y));
    if (v.Clip) {
        r.DoMoveTo(0, 0);
        r.DoLineTo(v.Width, 0);
        r.DoLineTo(v.Width, v.Height);
        r.DoLineTo(0, v.Height);
        r.DoClosePath();
        r.DoClipPath(false);
    }
    if (v.ViewWidth > kTolerance && v.ViewHeight > kTolerance && v.Width > kTolerance && v.Height > kTolerance) {
        const float sx = v.Width / v.ViewWidth;
        const float sy = v.Height / v.ViewHeight;
        if (std::fabs(sx - 1) > kTolerance || std::fabs(sy - 1) > kTolerance)
            r.DoSetTransform(TTovikMatrix::CreateScale(sx, sy));
        if (std::fabs(v.ViewX) > kTolerance || std::fabs(v.ViewY) > kTolerance)
            r.DoSetTransform(TTovikMatrix::CreateTranslate(-v.ViewX, -v.ViewY));
    }
    if (v.ViewWidth > kTolerance && v.ViewHeight > kTolerance) {
        r.ViewportWidth = v.ViewWidth;
        r.ViewportHeight = v.ViewHeight;
    } else if (v.Width > kTolerance && v.Height > kTolerance) {
        r.ViewportWidth = v.Width;
        r.ViewportHeight = v.Height;
    }
}

} // namespace

void TTovikSvgRendererBase::RenderUse(const TDOMElement* node, const TTovikSvgState& state) {
    if (IdMap.empty() || UseDepth >= kSvgMaxUseDepth)
        return;
    const TDOMElement* target = UseTarget(*this, node);
    if (target == nullptr)
        return;
    const auto draw = [&] {
        PlaceUseContent(*this, node, target);
        // The referenced element inherits from the use element, not from its own parent.
        const auto targetState = std::make_unique<TTovikSvgState>(InheritState(target, state));
        const TDepthGuard depth(UseDepth);
        if (target->TagName == "symbol")
            RenderGroup(target, *targetState);
        else
            RenderElement(target, *targetState);
    };
    TTovikSvgPaintScope scope(*this, node, state, false, TTovikSvgContent(draw));
    draw();
    scope.End();
}

void TTovikSvgRendererBase::RenderNestedSvg(const TDOMElement* node, const TTovikSvgState& state) {
    const TNestedViewport viewport = NestedViewport(*this, node);
    const auto draw = [&] {
        const float savedWidth = ViewportWidth;
        const float savedHeight = ViewportHeight;
        PlaceNestedContent(*this, viewport);
        RenderGroup(node, state);
        ViewportWidth = savedWidth;
        ViewportHeight = savedHeight;
    };
    DrawWithinFrame(node, state, TTovikSvgContent(draw));
}

// --- Images ---

void TTovikSvgRendererBase::RenderImage(const TDOMElement* node, const TTovikSvgState& state) {
    const float x = ParseSvgLength(GetAttr(node, "x", "0"), ViewportWidth);
    const float y = ParseSvgLength(GetAttr(node, "y", "0"), ViewportHeight);
    const float w = ParseSvgLength(GetAttr(node, "width", "0"), ViewportWidth);
    const float h = ParseSvgLength(GetAttr(node, "height", "0"), ViewportHeight);
    const std::string href = GetHref(node);
    // An image has no intrinsic size here: without a width and a height it draws nothing.
    if (href.empty() || w <= 0 || h <= 0)
        return;
    const auto draw = [&] { DoDrawImage(href, x, y, w, h); };
    TTovikSvgPaintScope scope(*this, node, state, false, TTovikSvgContent(draw));
    draw();
    scope.End();
}

// --- Animation hooks ---

void TTovikSvgRendererBase::CollectAnimationElement(const TDOMElement* node, const TDOMElement* target,
                                                    TTovikSvgAnimKind kind) {
    std::string targetId;
    if (const std::string href = GetHref(node); !href.empty()) {
        // Only elements of this document can be animated; the id is resolved once all are known.
        if (!href.starts_with('#'))
            return;
        targetId = href.substr(1);
        target = nullptr;
    }
    TTovikSvgAnimSource source;
    source.Kind = kind;
    std::string* const fields[] = {&source.AttributeName, &source.Type,      &source.Values,
                                   &source.From,          &source.To,        &source.By,
                                   &source.Dur,           &source.Begin,     &source.End,
                                   &source.RepeatCount,   &source.RepeatDur, &source.Fill,
                                   &source.CalcMode,      &source.KeyTimes,  &source.KeySplines,
                                   &source.Additive,      &source.Accumulate};
    constexpr std::string_view kNames[] = {
        "attributeName", "type",      "values", "from",     "to",       "by",         "dur",      "begin",     "end",
        "repeatCount",   "repeatDur", "fill",   "calcMode", "keyTimes", "keySplines", "additive", "accumulate"};
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        *fields[i] = GetAttr(node, kNames[i], "");
    if (Animations == nullptr)
        Animations = std::make_unique<TTovikSvgAnimationSet>();
    Animations->Add(target, targetId, source);
}

std::string TTovikSvgRendererBase::AnimationUnderlying(const TDOMElement* node, std::string_view name) {
    const TSvgPropertyDefault* row = nullptr;
    for (const TSvgPropertyDefault& entry : SvgPropertyDefaults)
        if (TovikStrEqualNoCase(name, entry.Name))
            row = &entry;
    // The declarations and attributes of the element, then of its ancestors for an inherited
    // property; the tree's depth bounds the climb.
    for (const TDOMElement* element = node; element != nullptr;) {
        std::string value = ParseStyleAttribute(ResolveNodeStyle(element), name);
        if (value.empty())
            value = GetAttr(element, name, "");
        if (!value.empty() && !TovikStrEqualNoCase(value, "inherit"))
            return value;
        if (row == nullptr)
            return {};
        if (!row->Inherited)
            break;
        element = ParentElement(element);
    }
    if (row == nullptr)
        return {};
    if (row->Name == "color") {
        char text[32];
        std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", BaseState.Color.Red, BaseState.Color.Green,
                      BaseState.Color.Blue);
        return text;
    }
    return std::string(row->Initial);
}

void TTovikSvgRendererBase::FinishAnimations() {
    if (Animations == nullptr)
        return;
    for (const std::unique_ptr<TTovikSvgAnimation>& animation : Animations->Animations) {
        if (animation->TargetId.empty())
            continue;
        if (const auto found = IdMap.find(animation->TargetId); found != IdMap.end())
            animation->Target = found->second;
    }
    Animations->Finish(
        [](std::string_view text, TTovikWebColor& color) { return ParseSvgColor(text, color); },
        [this](const TDOMElement* node, std::string_view name) { return AnimationUnderlying(node, name); });
    if (Animations->Groups.empty()) {
        Animations.reset();
        return;
    }
    for (const std::unique_ptr<TTovikSvgAnimGroup>& group : Animations->Groups) {
        const std::string_view tag = TagOf(group->Node);
        if (tag == "stop" || tag == "lineargradient" || tag == "radialgradient" || tag == "pattern")
            PaintServersAnimated = true;
    }
    AnimationTimeChanged = true;
}

void TTovikSvgRendererBase::ApplyAnimationTime() {
    if (Animations == nullptr || !AnimationTimeChanged)
        return;
    AnimationTimeChanged = false;
    Animations->Evaluate(AnimationTime);
    // Paint servers are built again from the animated values.
    if (PaintServersAnimated) {
        Gradients.clear();
        PatternCache.clear();
    }
    if (Root != nullptr && Animations->Animates(Root))
        RootState = InheritState(Root, BaseState);
}

void TTovikSvgRendererBase::SetAnimationTime(double seconds) {
    if (std::isnan(seconds) || seconds < 0)
        seconds = 0;
    seconds = std::min(seconds, 10000000.0);
    if (seconds == AnimationTime)
        return;
    AnimationTime = seconds;
    AnimationTimeChanged = true;
}

std::unique_ptr<TTovikSvgAnimTimeline> TTovikSvgRendererBase::CreateAnimationTimeline() const {
    return Animations == nullptr ? nullptr : Animations->CreateTimeline();
}
