/*
 * Translates legacy attributes into declarations in OwnStyle and passes captions, base URLs and
 * style sheets to the container or the document. The ParseOwnAttributes methods do the first, the
 * ParseAttributes methods the second. Script and style gather their content in AppendChild, and
 * style joins it into a sheet only in ParseAttributes, so its children have to be appended by
 * then.
 */
#include "Tovik.ElMisc.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <charconv>
#include <cstdint>

namespace {

// Adds the declaration when the value is not empty.
void AddIfSet(TTovikStyle& style, int32_t property, std::string_view value) {
    // The face attribute of font arrives straight from GetAttr, so a missing one and an empty one
    // both add nothing.
    if (!value.empty())
        style.AddProperty(property, value, "", false);
}

// A whole decimal integer with an optional sign, as a legacy attribute gives it; false for any
// other text, and for one that does not fit 32 bits.
bool ParseSignedInteger(std::string_view text, int64_t& value) {
    // std::from_chars reads a minus sign but no plus, so the plus is taken off by hand. The digit
    // test after it keeps "+-3" from being read as -3.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return false;
    }
    int32_t parsed = 0;
    // Parsing stops at the first character that is no digit, so "12px" succeeds with 12; comparing
    // the end pointer turns it down. Overflow shows up in ec.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    // Written only on success; on failure the caller's value is untouched.
    value = parsed;
    return true;
}

} // namespace

// ---- Presentational attributes ----

void TTovikElBody::ParseOwnAttributes() {
    AddIfSet(OwnStyle, tsid_background_color, TovikLegacyColor(GetAttr("bgcolor", "")));
    AddIfSet(OwnStyle, tsid_color, TovikLegacyColor(GetAttr("text", "")));
}

void TTovikElBody::ComputeStyles(bool recursive) {
    // The inherited step has to run first, as it works out the overflow tested below. The parent's
    // style is read too, so the parent must be computed before the body. A hidden body under a
    // visible parent turns visible, while under a parent that is itself hidden it stays hidden.
    TTovikHtmlTag::ComputeStyles(recursive);
    if (Css().Overflow != ovVisible && Parent() != nullptr && Parent()->Css().Overflow == ovVisible)
        CssW().Overflow = ovVisible;
}

void TTovikElDiv::ParseOwnAttributes() {
    const std::string align = GetAttr("align", "");
    if (!align.empty())
        MapAlignToTextAlign(align);
}

void TTovikElPara::ParseOwnAttributes() {
    const std::string align = GetAttr("align", "");
    if (!align.empty())
        MapAlignToTextAlign(align);
}

void TTovikElOl::ParseOwnAttributes() {
    const std::string align = GetAttr("align", "");
    if (!align.empty())
        MapAlignToTextAlign(align);
    const std::string type = GetAttr("type", "");
    // The list types of ol are case-sensitive: a and A, i and I differ.
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"1", "decimal"}, {"a", "lower-alpha"}, {"A", "upper-alpha"}, {"i", "lower-roman"}, {"I", "upper-roman"}};
    // The keys are distinct, so at most one declaration is added; an unknown type adds none.
    for (const auto& [attribute, keyword] : kTypes)
        if (type == attribute)
            OwnStyle.AddProperty(tsid_list_style_type, keyword, "", false);
}

void TTovikElUl::ParseOwnAttributes() {
    const std::string align = GetAttr("align", "");
    if (!align.empty())
        MapAlignToTextAlign(align);
    // These keywords ignore case, unlike those of ol, and the lower-cased text doubles as the CSS
    // keyword.
    const std::string type = TovikLowerCase(GetAttr("type", ""));
    if (type == "disc" || type == "circle" || type == "square")
        OwnStyle.AddProperty(tsid_list_style_type, type, "", false);
}

void TTovikElFont::ParseOwnAttributes() {
    AddIfSet(OwnStyle, tsid_color, TovikLegacyColor(GetAttr("color", "")));
    AddIfSet(OwnStyle, tsid_font_family, GetAttr("face", ""));
    const std::string size = GetAttr("size", "");
    if (size.empty())
        return;
    // 1 to 7, or a step up or down from the default 3; anything unreadable counts as the step 0 or
    // the size 3.
    int64_t n = 0;
    const bool parsed = ParseSignedInteger(size, n);
    // The sign is looked up in the text because the parsed number no longer tells "+2" from "2":
    // the first gives 5, the second stays 2, and "-1" gives 2. With n at 64 bits, adding 3 to the
    // largest 32-bit step cannot overflow.
    if (size.front() == '+' || size.front() == '-')
        n = 3 + (parsed ? n : 0);
    else if (!parsed)
        n = 3;
    static constexpr std::string_view kKeywords[] = {"x-small", "small", "medium", "large", "x-large", "xx-large"};
    // Clamps n to the six keywords, which keeps the array access in range: 3 gives index 2,
    // medium, and both 6 and 7 end at xx-large.
    const int64_t index = n <= 1 ? 0 : n >= 6 ? 5 : n - 1;
    OwnStyle.AddProperty(tsid_font_size, kKeywords[index], "", false);
}

void TTovikElHr::ParseOwnAttributes() {
    const std::string color = TovikLegacyColor(GetAttr("color", ""));
    const bool noShade = FindAttr("noshade") != nullptr;
    if (noShade || !color.empty())
        OwnStyle.AddProperty(tsid_border_style, "solid", "", false);
    // Border and background share the colour, so the rule shows as one solid bar.
    if (!color.empty()) {
        OwnStyle.AddProperty(tsid_border_color, color, "", false);
        OwnStyle.AddProperty(tsid_background_color, color, "", false);
    }
    const std::string size = GetAttr("size", "");
    if (!size.empty()) {
        int64_t n = -1;
        // Zero, negative and unreadable sizes all end up adding no height.
        if (!ParseSignedInteger(size, n))
            n = -1;
        if (n > 0) {
            // The size includes the top and bottom borders, hence the 2 taken off: size 5 gives a
            // height of 3, and sizes 1 and 2 give 0. For size 1 a solid rule also drops its bottom
            // border, so that a single line is left.
            MapToPixelLengthProperty(tsid_height, std::to_string(n > 2 ? n - 2 : 0));
            if (n == 1 && (noShade || !color.empty()))
                MapToPixelLengthProperty(tsid_border_bottom_width, "0");
        }
    }
    const std::string width = GetAttr("width", "");
    if (!width.empty())
        MapToDimensionProperty(tsid_width, width);
}

// ---- Document-level hooks ----

void TTovikElLink::ParseAttributes() {
    bool handled = false;
    TTovikContainer* container = GetDocContainer();
    const std::string href = GetAttr("href", "");
    // The whole rel text has to match, so "alternate stylesheet" is not imported here and goes to
    // Link below.
    if (TovikEqualI(GetAttr("rel", ""), "stylesheet") && !href.empty()) {
        const std::string media = GetAttr("media", "");
        if (container != nullptr) {
            std::string text;
            std::string baseUrl;
            // ImportCss fills in text and baseUrl; an empty text counts as no sheet.
            container->ImportCss(text, href, baseUrl);
            if (!text.empty()) {
                if (GetDocument() != nullptr)
                    GetDocument()->AddStyleSheet(text, baseUrl, media);
                handled = true;
            }
        }
    }
    // Also reached by a style sheet link that has no href or whose import gave no text.
    if (!handled && container != nullptr)
        container->Link(GetDocument(), this);
    TTovikHtmlTag::ParseAttributes();
}

void TTovikElTitle::ParseAttributes() {
    if (TTovikContainer* container = GetDocContainer())
        container->SetCaption(GetTextContent());
    TTovikHtmlTag::ParseAttributes();
}

void TTovikElBase::ParseAttributes() {
    TTovikContainer* container = GetDocContainer();
    const std::string href = GetAttr("href", "");
    // An empty href is not passed on, so it cannot replace a base URL set earlier.
    if (container != nullptr && !href.empty())
        container->SetBaseUrl(href);
    TTovikHtmlTag::ParseAttributes();
}

// ---- Content that is not laid out ----

bool TTovikElScript::AppendChild(TTovikElement* element) {
    if (element == nullptr)
        return false;
    // The text is copied now, so later changes to the child do not show here; several children add
    // up in the order they come.
    element->GetText(m_scriptText);
    return true;
}

int32_t TTovikElScript::GetTag() const {
    return tsid_script;
}

std::unique_ptr<TTovikRenderNode> TTovikElScript::CreateRenderItem(TTovikRenderNode*) {
    return nullptr;
}

bool TTovikElStyle::AppendChild(TTovikElement* element) {
    if (element == nullptr || !element->IsText())
        return false;
    // Only the pointer is kept, so the child has to stay alive for as long as ParseAttributes may
    // run.
    m_textChildren.push_back(element);
    return true;
}

int32_t TTovikElStyle::GetTag() const {
    return tsid_style;
}

void TTovikElStyle::SetAttr(std::string_view name, std::string_view value) {
    if (TovikEqualI(name, "media"))
        m_media = value;
}

void TTovikElStyle::ParseAttributes() {
    // Built afresh on each call, so a repeated call hands over the same sheet and not a growing
    // one.
    std::string text;
    for (const TTovikElement* child : m_textChildren)
        child->GetText(text);
    if (!text.empty() && GetDocument() != nullptr)
        GetDocument()->AddStyleSheet(text, "", m_media);
}

void TTovikElStyle::ComputeStyles(bool) {
    // The inherited computation is not called, so no style rule is applied here that could display
    // the element.
    CssW().Display = tdNone;
}

std::unique_ptr<TTovikRenderNode> TTovikElComment::CreateRenderItem(TTovikRenderNode*) {
    return nullptr;
}
