// The font part of the computed style: the compute context that relative units need, the
// conversion of lengths to pixels, the computed font (family, size with its keyword table, weight,
// style, variant, text decorations and emphasis marks, the font itself from the document's cache)
// and the used line height.
#include "Tovik.Container.h"
#include "Tovik.CssProperties.h"
#include "Tovik.Document.h"
#include "Tovik.FontDescription.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The legacy pixel sizes of the keywords xx-small to xx-large (columns) for the default sizes 9 to
// 16 px (rows).
constexpr float FontSizeTable[8][7] = {
    {9, 9, 9, 9, 11, 14, 18},   {9, 9, 9, 10, 12, 15, 20},  {9, 9, 9, 11, 13, 17, 22},   {9, 9, 10, 12, 14, 18, 24},
    {9, 9, 10, 13, 16, 20, 26}, {9, 9, 11, 14, 17, 21, 28}, {9, 10, 12, 15, 17, 23, 30}, {9, 10, 13, 16, 18, 24, 32},
};

// The base of the keyword sizes of monospace families.
constexpr float kMonospaceBase = 13;
constexpr float kMaxFontSize = 10000;

// The size of an ex or ch for the calc() evaluator, which refuses those units at a size of 0: a
// font of size 0 (or one without metrics at all) still makes them usable, with a size so small that
// it adds nothing to the result.
float CalcUnitSize(float size) {
    return size > 0 ? size : std::numeric_limits<float>::min();
}

TCalcContext MakeCalcContext(float em, float ex, float ch, const TComputeContext& context) {
    return {em,
            context.RootFontSize,
            CalcUnitSize(ex),
            CalcUnitSize(ch),
            context.MediaFeatures.Width,
            context.MediaFeatures.Height,
            context.ViewportRead};
}

// The size of a font-size keyword for a base size (the default size, or the monospace base).
float KeywordFontSize(int32_t keyword, float base, float parentSize) {
    if (keyword == fskSmaller)
        return parentSize / 1.2f;
    if (keyword == fskLarger)
        return parentSize * 1.2f;
    if (keyword < fskXxSmall || keyword > fskXxLarge)
        return parentSize;
    // The row is a whole number only once it is known to lie in the table.
    const float row = TovikRound(base - 9);
    if (row >= 0 && row <= 7)
        return FontSizeTable[static_cast<int>(row)][keyword];
    switch (keyword) {
    case fskXxSmall:
        return base * 3 / 5;
    case fskXSmall:
        return base * 3 / 4;
    case fskSmall:
        return base * 8 / 9;
    case fskMedium:
        return base;
    case fskLarge:
        return base * 6 / 5;
    case fskXLarge:
        return base * 3 / 2;
    default:
        return base * 2;
    }
}

bool IsContainerUnit(TTovikCssUnits unit) {
    return unit >= cssUnitsCqw && unit <= cssUnitsCqmax;
}

// A unit whose length follows the viewport: the viewport units, and the container units, which
// fall back to the viewport.
bool IsViewportRelative(TTovikCssUnits unit) {
    return (unit >= cssUnitsVw && unit <= cssUnitsVmax) || IsContainerUnit(unit);
}

// The width that container units in a font size refer to: the nearest ancestor's width when it is
// a px length, or else its max-width when that is a px length above 0; the viewport width when no
// ancestor has one above 0.
float ContainerReferenceWidth(const TTovikElement* element, float viewportWidth) {
    for (const TTovikElement* ancestor = element->Parent(); ancestor != nullptr; ancestor = ancestor->Parent()) {
        const TTovikCssProperties& css = ancestor->Css();
        float width = 0;
        if (!css.Width.IsPredefined() && css.Width.Units() == cssUnitsPx)
            width = css.Width.Val();
        else if (!css.MaxWidth.IsPredefined() && css.MaxWidth.Units() == cssUnitsPx && css.MaxWidth.Val() > 0)
            width = css.MaxWidth.Val();
        else
            continue;
        return width > 0 ? width : viewportWidth;
    }
    return viewportWidth;
}

float ContainerUnitFontSize(const TTovikCssLength& length, float referenceWidth, float viewportHeight) {
    const float v = length.Val();
    switch (length.Units()) {
    case cssUnitsCqw:
    case cssUnitsCqi:
        return v * referenceWidth / 100;
    case cssUnitsCqh:
    case cssUnitsCqb:
        return v * viewportHeight / 100;
    case cssUnitsCqmin:
        return v * std::min(viewportHeight, referenceWidth) / 100;
    default:
        return v * std::max(viewportHeight, referenceWidth) / 100;
    }
}

// The weight of a font-weight keyword against the parent's weight.
float KeywordFontWeight(int32_t keyword, const TTovikElement* parent) {
    const float parentWeight = parent != nullptr ? TovikRound(parent->Css().FontWeight.Val()) : 400;
    switch (keyword) {
    case fwkBold:
        return 700;
    case fwkBolder:
        return parentWeight < 400 ? 400 : parentWeight < 600 ? 700 : 900;
    case fwkLighter:
        return parentWeight < 600 ? 100 : parentWeight < 800 ? 400 : 700;
    default:
        return 400;
    }
}

// A float as an integer of the font description, limited first so that the conversion is defined.
int32_t WholeNumber(float value) {
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(TovikRound(std::clamp(value, -1e9f, 1e9f)));
}

} // namespace

void InitComputeContext(const TTovikElement* element, TComputeContext& context) {
    TTovikDocument* document = element->GetDocument();
    context.Container = document != nullptr ? document->Container : nullptr;
    context.ViewportRead = document != nullptr ? &document->StylesReadViewport : nullptr;
    context.MediaFeatures.Init();
    if (context.Container != nullptr)
        context.Container->GetMediaFeatures(context.MediaFeatures);
    context.RootFontSize = context.Container != nullptr ? context.Container->GetDefaultFontSize() : 16;
    const TTovikElement* top = element;
    while (top->Parent() != nullptr)
        top = top->Parent();
    if (top != element && top->Css().GetFontSize() > 0)
        context.RootFontSize = top->Css().GetFontSize();
}

float CtxToPixels(const TTovikCssLength& length, const TTovikFontMetrics& metrics, const TComputeContext& context) {
    if (length.IsPredefined())
        return 0;
    const float v = length.Val();
    const float width = context.MediaFeatures.Width;
    const float height = context.MediaFeatures.Height;
    if (IsViewportRelative(length.Units()) && context.ViewportRead != nullptr)
        *context.ViewportRead = true;
    float pixels;
    switch (length.Units()) {
    case cssUnitsEm:
        pixels = v * metrics.FontSize;
        break;
    case cssUnitsEx:
        pixels = v * metrics.XHeight;
        break;
    case cssUnitsCh:
        pixels = v * metrics.ChWidth;
        break;
    case cssUnitsRem:
        pixels = v * context.RootFontSize;
        break;
    case cssUnitsVw:
    case cssUnitsCqw:
    case cssUnitsCqi:
        pixels = v * width / 100;
        break;
    case cssUnitsVh:
    case cssUnitsCqh:
    case cssUnitsCqb:
        pixels = v * height / 100;
        break;
    case cssUnitsVmin:
    case cssUnitsCqmin:
        pixels = v * std::min(width, height) / 100;
        break;
    case cssUnitsVmax:
    case cssUnitsCqmax:
        pixels = v * std::max(width, height) / 100;
        break;
    case cssUnitsIn:
    case cssUnitsCm:
    case cssUnitsMm:
    case cssUnitsPt:
    case cssUnitsPc:
        AbsoluteUnitsToPixels(v, length.Units(), pixels);
        break;
    default:
        pixels = v;
        break;
    }
    return SanitizePixels(pixels);
}

void CtxCvtUnits(TTovikCssLength& length, const TTovikFontMetrics& metrics, const TComputeContext& context) {
    if (length.IsPredefined())
        return;
    switch (length.Units()) {
    case cssUnitsPx:
        if (!std::isnan(length.Val()) && std::fabs(length.Val()) > 1e7f)
            length = TTovikCssLength::Create(SanitizePixels(length.Val()), cssUnitsPx);
        return;
    case cssUnitsNone:
    case cssUnitsPercentage:
    case cssUnitsFr:
    case cssUnitsCalc:
        return;
    default:
        length = TTovikCssLength::Create(CtxToPixels(length, metrics, context), cssUnitsPx);
        return;
    }
}

TComputeContext TTovikCssProperties::ContextFor(const TTovikElement* element) const {
    TComputeContext context;
    if (ComputeContextRef != nullptr)
        context = *ComputeContextRef;
    else
        InitComputeContext(element, context);
    return context;
}

float TTovikCssProperties::IntrinsicLineHeight() const {
    return std::max(FontMetrics.Height, LineHeightPx);
}

void TTovikCssProperties::ComputeFont(TTovikHtmlTag* element, TTovikDocument* document) {
    const TComputeContext context = ContextFor(element);
    const float size = ComputeFontSize(element, context);

    // A decoration thickness waiting for a calc context (on its own or in the text-decoration
    // shorthand) resolves against the size just computed, before the decoration is read.
    TTovikStyle& own = element->OwnStyle;
    const TCalcContext sizeCalc = MakeCalcContext(size, size / 2, size / 2, context);
    own.ResolveCalcForKey(tsid_text_decoration, sizeCalc);
    own.ResolveCalcForKey(tsid_text_decoration_thickness, sizeCalc);

    const TTovikElement* parent = element->Parent();
    TTovikCssLength weight = element->GetPropertyLength(tsid_font_weight, true, TTovikCssLength::PredefValue(fwkNormal),
                                                        &TTovikCssProperties::FontWeight);
    if (weight.IsPredefined())
        weight = TTovikCssLength::Create(KeywordFontWeight(weight.Predef(), parent), cssUnitsNone);
    FontWeight = weight;
    FontStyle =
        static_cast<uint8_t>(element->GetPropertyInt(tsid_font_style, true, fsNormal, &TTovikCssProperties::FontStyle));
    FontVariant = static_cast<uint8_t>(
        element->GetPropertyInt(tsid_font_variant, true, fvNormal, &TTovikCssProperties::FontVariant));

    ComputeTextDecoration(element);
    ComputeTextEmphasis(element);
    MakeFont(document, size);
}

float TTovikCssProperties::ComputeFontSize(TTovikHtmlTag* element, const TComputeContext& context) {
    const TTovikElement* parent = element->Parent();
    TTovikContainer* container = context.Container;

    const float defaultSize = container != nullptr ? container->GetDefaultFontSize() : 16;
    const float parentSize = parent != nullptr ? parent->Css().GetFontSize() : defaultSize;
    // ex and ch in a font size are those of the parent's font, estimated as half its size where the
    // parent has no metrics (the root, or a document without a container).
    TTovikFontMetrics parentMetrics{};
    if (parent != nullptr)
        parentMetrics = parent->Css().FontMetrics;
    parentMetrics.FontSize = parentSize;
    if (!(parentMetrics.XHeight > 0))
        parentMetrics.XHeight = parentSize / 2;
    if (!(parentMetrics.ChWidth > 0))
        parentMetrics.ChWidth = parentSize / 2;

    // A font shorthand whose size waits for a calc context is resolved before any font longhand is
    // read: until then the whole declaration waits under the shorthand's id.
    TTovikStyle& own = element->OwnStyle;
    const TCalcContext fontCalc = MakeCalcContext(parentSize, parentMetrics.XHeight, parentMetrics.ChWidth, context);
    own.ResolveCalcForKey(tsid_font, fontCalc);
    own.ResolveCalcForKey(tsid_font_size, fontCalc);

    FontFamily = element->GetPropertyString(tsid_font_family, true,
                                            container != nullptr ? container->GetDefaultFontName() : "serif",
                                            &TTovikCssProperties::FontFamily);
    const TTovikCssLength length = element->GetPropertyLength(
        tsid_font_size, true, TTovikCssLength::PredefValue(fskMedium), &TTovikCssProperties::FontSize);
    float size;
    if (length.IsPredefined()) {
        const float base = TovikFontFamilyIsMonospace(FontFamily) ? kMonospaceBase : defaultSize;
        size = KeywordFontSize(length.Predef(), base, parentSize);
    } else if (length.Units() == cssUnitsPercentage || length.Units() == cssUnitsCalc) {
        // A percentage, and the percentage part of a calc(), min(), max() or clamp() value, refer
        // to the parent's size.
        size = length.CalcPercent(parentSize);
    } else if (IsContainerUnit(length.Units())) {
        if (context.ViewportRead != nullptr)
            *context.ViewportRead = true;
        const float viewportWidth = context.MediaFeatures.Width;
        size = ContainerUnitFontSize(length, ContainerReferenceWidth(element, viewportWidth),
                                     context.MediaFeatures.Height);
    } else {
        size = CtxToPixels(length, parentMetrics, context);
    }
    // An inherited size follows a change between a monospace family and any other.
    if (parent != nullptr && !length.IsPredefined() && own.GetProperty(tsid_font_size).Kind != pkLength) {
        const bool monospace = TovikFontFamilyIsMonospace(FontFamily);
        if (monospace != TovikFontFamilyIsMonospace(parent->Css().FontFamily))
            size = monospace ? size * 13 / 16 : size * 16 / 13;
    }
    if (!(size >= 0))
        size = 0;
    else if (size > kMaxFontSize)
        size = kMaxFontSize;
    SetFontSize(size);
    return size;
}

void TTovikCssProperties::ComputeTextDecoration(const TTovikHtmlTag* element) {
    // Decorations reach the element's in-flow inline content; atomic inlines, floats and absolutely
    // positioned boxes start afresh.
    const TTovikElement* parent = element->Parent();
    const bool propagates =
        !TovikIsAtomicInline(Display) && Float == efNone && Position != epAbsolute && Position != epFixed;
    TextDecorationLine = static_cast<uint32_t>(
        element->GetPropertyInt(tsid_text_decoration_line, propagates, 0, &TTovikCssProperties::TextDecorationLine));
    if (propagates && parent != nullptr)
        TextDecorationLine |= parent->Css().TextDecorationLine;
    if (TextDecorationLine == 0) {
        if (!(Rare().TextDecorationThickness == TTovikCssLength::PredefValue(0)))
            RareW().TextDecorationThickness = TTovikCssLength::PredefValue(0);
        TextDecorationColor = TTovikWebColor::CurrentColor();
        return;
    }
    RareW().TextDecorationThickness =
        element->GetPropertyLength(tsid_text_decoration_thickness, propagates, TTovikCssLength::PredefValue(0),
                                   TovikRareField<&TTovikRareCss::TextDecorationThickness>);
    TextDecorationStyle = static_cast<uint8_t>(element->GetPropertyInt(tsid_text_decoration_style, propagates, tdsSolid,
                                                                       &TTovikCssProperties::TextDecorationStyle));
    TextDecorationColor = GetColorProperty(element, tsid_text_decoration_color, propagates,
                                           TTovikWebColor::CurrentColor(), &TTovikCssProperties::TextDecorationColor);
}

void TTovikCssProperties::ComputeTextEmphasis(const TTovikHtmlTag* element) {
    using R = TTovikRareCss;
    TTovikRareCss& rare = RareW();
    rare.TextEmphasisStyle =
        element->GetPropertyString(tsid_text_emphasis_style, true, "", TovikRareField<&R::TextEmphasisStyle>);
    rare.TextEmphasisPosition = static_cast<uint32_t>(
        element->GetPropertyInt(tsid_text_emphasis_position, true, 0, TovikRareField<&R::TextEmphasisPosition>));
    rare.TextEmphasisColor = GetColorProperty(element, tsid_text_emphasis_color, true, TTovikWebColor::CurrentColor(),
                                              TovikRareField<&R::TextEmphasisColor>);
    if (const TTovikElement* parent = element->Parent(); parent != nullptr) {
        if (rare.TextEmphasisStyle.empty() || rare.TextEmphasisStyle == "initial" || rare.TextEmphasisStyle == "unset")
            rare.TextEmphasisStyle = parent->Css().Rare().TextEmphasisStyle;
        rare.TextEmphasisPosition |= parent->Css().Rare().TextEmphasisPosition;
    }
}

void TTovikCssProperties::MakeFont(TTovikDocument* document, float size) {
    TTovikFontDescription description;
    description.Init();
    description.Family = FontFamily;
    description.Size = TovikRound(size);
    description.Style = FontStyle;
    description.Variant = FontVariant;
    description.Weight = WholeNumber(FontWeight.Val());
    description.DecorationLine = static_cast<int32_t>(TextDecorationLine);
    description.DecorationThickness = Rare().TextDecorationThickness;
    description.DecorationStyle = TextDecorationStyle;
    description.DecorationColor = TextDecorationColor;
    description.EmphasisStyle = Rare().TextEmphasisStyle;
    description.EmphasisColor = Rare().TextEmphasisColor;
    description.EmphasisPosition = static_cast<int32_t>(Rare().TextEmphasisPosition);
    if (document != nullptr) {
        Font = document->GetFont(description, FontMetrics);
        return;
    }
    Font = 0;
    FontMetrics = {};
    FontMetrics.FontSize = FontMetrics.Height = size;
    FontMetrics.XHeight = FontMetrics.ChWidth = size / 2;
}

void TTovikCssProperties::ComputeLineHeight(const TTovikHtmlTag* element, const TComputeContext& context) {
    LineHeight = element->GetPropertyLength(tsid_line_height, true, TTovikCssLength::PredefValue(0),
                                            &TTovikCssProperties::LineHeight);
    const float size = GetFontSize();
    if (LineHeight.IsPredefined()) {
        LineHeightPx = FontMetrics.Height;
        return;
    }
    switch (LineHeight.Units()) {
    case cssUnitsNone:
        // The factor is inherited, so that children apply it to their own size.
        LineHeightPx = size * LineHeight.Val();
        return;
    case cssUnitsPercentage:
    case cssUnitsCalc:
        // A percentage (also inside calc(), min(), max() and clamp()) is of the font size.
        LineHeightPx = LineHeight.CalcPercent(size);
        break;
    default:
        LineHeightPx = CtxToPixels(LineHeight, FontMetrics, context);
        break;
    }
    LineHeight = TTovikCssLength::Create(LineHeightPx, cssUnitsPx);
}

TCalcContext TTovikCssProperties::OwnCalcContext(const TComputeContext& context) const {
    return MakeCalcContext(FontMetrics.FontSize, FontMetrics.XHeight, FontMetrics.ChWidth, context);
}
