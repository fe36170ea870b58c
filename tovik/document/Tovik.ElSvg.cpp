#include "Tovik.ElSvg.h"

#include "Tovik.AnimatedImage.h"
#include "Tovik.Container.h"
#include "Tovik.FormControl.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"
#include "Tovik.SvgAnimation.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <utility>

namespace {

constexpr std::string_view kSvgStart = "<svg ";
constexpr std::string_view kSvgStartWithNamespace = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";

// Appends text to out with the double quote, "&", "<" and ">" written as entities; the runs between
// them are copied whole. A short text is scanned byte by byte; in a long one (path data above all,
// which holds none of the four) each of the four is looked for with one forward search at a time.
void AppendXmlEscaped(std::string_view text, std::string& out) {
    static constexpr char kSpecial[] = {'"', '&', '<', '>'};
    static constexpr std::string_view kEntity[] = {"&quot;", "&amp;", "&lt;", "&gt;"};
    constexpr std::size_t kShort = 64;
    std::size_t run = 0;
    if (text.size() < kShort) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            int k = 0;
            while (k < 4 && text[i] != kSpecial[k])
                ++k;
            if (k == 4)
                continue;
            out.append(text.substr(run, i - run));
            out.append(kEntity[k]);
            run = i + 1;
        }
        out.append(text.substr(run));
        return;
    }
    std::size_t next[4];
    for (int k = 0; k < 4; ++k)
        next[k] = text.find(kSpecial[k]);
    for (;;) {
        int first = 0;
        for (int k = 1; k < 4; ++k)
            if (next[k] < next[first])
                first = k;
        const std::size_t at = next[first];
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(run, at - run));
        out.append(kEntity[first]);
        run = at + 1;
        next[first] = text.find(kSpecial[first], run);
    }
    out.append(text.substr(run));
}

// Appends one attribute: a space, the name, "=" and the value with its var() references resolved
// for element, escaped, in double quotes. A value without a parenthesis holds no var() and is
// written as it stands, without a copy.
void AppendAttribute(const TTovikElement* element, std::string_view name, std::string_view value, std::string& text) {
    text += ' ';
    text += name;
    text += "=\"";
    if (value.find('(') == std::string_view::npos)
        AppendXmlEscaped(value, text);
    else
        AppendXmlEscaped(TovikResolveCssVars(value, element), text);
    text += '"';
}

// The declared text of a presentation property in the block; null when it holds none.
const std::string* DeclaredText(const TTovikStyle& style, int32_t id, std::string& inherit) {
    const TTovikPropertyValue& value = style.GetProperty(id);
    if (value.Kind == pkString)
        return &value.StrVal;
    if (value.Kind == pkInherit) {
        inherit = "inherit";
        return &inherit;
    }
    return nullptr;
}

} // namespace

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendXmlEscaped(text, out);
    return out;
}

TTovikElSvg::TTovikElSvg(TTovikDocument* document) : TTovikHtmlTag(document) {
    CssW().Display = tdInlineBlock;
}

TTovikElSvg::~TTovikElSvg() {
    if (SvgCursor != nullptr) {
        if (TTovikContainer* container = GetDocContainer())
            container->ReleaseAnimationCursor(SvgCursor);
        SvgCursor = nullptr;
    }
    SvgRenderer.reset();
}

void TTovikElSvg::SerializeElement(const TTovikElement* element, std::string& text) {
    const TTovikHtmlTag* tag = element->AsHtmlTag();
    if (tag == nullptr) {
        AppendXmlEscaped(element->GetDisplayText(), text);
        return;
    }
    const std::string_view name = tag->GetTagName();
    if (name.empty())
        return;
    text += '<';
    text += name;
    for (const auto& [attribute, value] : tag->Attributes())
        AppendAttribute(tag, attribute, value, text);
    // Most elements of a picture declare nothing of their own: their style is not searched.
    std::string inherit;
    if (!tag->OwnStyle.Empty())
        for (const TTovikStringId id : TovikSvgPresentationPropIds) {
            const std::string* declared = DeclaredText(tag->OwnStyle, id, inherit);
            if (declared == nullptr)
                continue;
            const std::string_view property = TovikStr(id);
            if (tag->FindAttr(property) == nullptr)
                AppendAttribute(tag, property, *declared, text);
        }
    if (tag->Children().empty()) {
        text += "/>";
        return;
    }
    text += '>';
    SerializeChildren(tag, text);
    text += "</";
    text += name;
    text += '>';
}

void TTovikElSvg::SerializeChildren(const TTovikElement* element, std::string& text) {
    for (const TTovikElement* child : element->Children())
        SerializeElement(child, text);
}

std::string TTovikElSvg::SvgText() const {
    std::string text;
    SerializeElement(this, text);
    if (text.find("xmlns") == std::string::npos)
        if (const std::size_t at = text.find(kSvgStart); at != std::string::npos)
            text.replace(at, kSvgStart.size(), kSvgStartWithNamespace);
    return text;
}

void TTovikElSvg::EnsureParsed() {
    if (SvgParseTried)
        return;
    SvgParseTried = true;
    TTovikContainer* container = GetDocContainer();
    TTovikCanvas* canvas = container != nullptr ? container->NativeCanvas() : nullptr;
    if (canvas == nullptr)
        return;
    const std::string text = SvgText();
    if (text.empty())
        return;
    SvgRenderer = std::make_unique<TTovikSvgCanvasRenderer>(*canvas);
    SvgRenderer->ImageBudget = container->NativeImageBudget();
    if (!SvgRenderer->ParseSvg(text, SvgWidth, SvgHeight)) {
        SvgRenderer.reset();
        return;
    }
    if (SvgRenderer->HasAnimations())
        SvgCursor = container->AcquireTimedAnimationCursor(this, SvgRenderer->CreateAnimationTimeline());
}

void TTovikElSvg::GetContentSize(TTovikSize& size, float) {
    EnsureParsed();
    size = {SvgWidth, SvgHeight};
}

void TTovikElSvg::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikHtmlTag::Draw(hdc, x, y, clip, item);
    EnsureParsed();
    if (SvgRenderer == nullptr || item == nullptr)
        return;
    TTovikPosition pos;
    if (!ControlRect(*item, x, y, clip, pos, true))
        return;
    SvgRenderer->SetCurrentColor(Css().Color);
    if (const auto* timed = dynamic_cast<const TTovikTimedAnimationCursor*>(SvgCursor))
        SvgRenderer->SetAnimationTime(timed->CurrentSeconds());
    SvgRenderer->RenderToRect(pos.X, pos.Y, pos.Width, pos.Height);
}

std::unique_ptr<TTovikRenderNode> TTovikElSvg::CreateRenderItem(TTovikRenderNode* parent) {
    return TovikCreateReplacedBox(this, parent);
}
