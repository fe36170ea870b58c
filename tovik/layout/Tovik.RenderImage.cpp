/*
 * Sizes and places the box of a replaced element in a single pass, with no children to lay out.
 * _Render asks the element for its natural size, stores the margin-box height at that size as the
 * line height, then picks a width and height by which of the two are auto. Maxima are applied
 * within each case and minima afterwards, so a minimum wins over a maximum. The init function must
 * run before image boxes can be made through the global factory.
 */
#include "Tovik.RenderImage.h"

#include "Tovik.Element.h"

#include <algorithm>

namespace {

std::unique_ptr<TTovikRenderNode> MakeImage(TTovikElement* element) {
    return std::make_unique<TTovikRenderImage>(element);
}

} // namespace

void InitRenderImage() {
    g_tovikRenderImageClass = MakeImage;
}

void FinalizeRenderImage() {
    g_tovikRenderImageClass = nullptr;
}

std::unique_ptr<TTovikRenderItem> TTovikRenderImage::Clone() const {
    return std::make_unique<TTovikRenderImage>(Element);
}

std::string_view TTovikRenderImage::DumpKind() const {
    return "image";
}

float TTovikRenderImage::CalcMaxHeight(float naturalHeight, float containingHeight) const {
    // The counter is read before ToPixels, so that a percentage resolved by this call is the one
    // counted as a height percentage.
    const uint64_t before = TovikPercentResolutions();
    const float max = ToPixels(Css().MaxHeight, containingHeight != 0 ? containingHeight : naturalHeight);
    TovikCountHeightPercentagesSince(before);
    return max;
}

float TTovikRenderImage::_Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext*,
                                 bool) {
    const float parentWidth = cb.Width.Value;
    TTovikContainingBlockContext ret;
    CalculateContainingBlockContext(ret, cb);
    TTovikSize natural{0, 0};
    if (Element != nullptr)
        Element->GetContentSize(natural, parentWidth);
    const float nw = natural.Width;
    const float nh = natural.Height;

    CalcOutlines(parentWidth);
    Pos = {x, y, nw, nh};
    if (Element != nullptr) {
        // Line layout reserves the margin-box height at the natural size.
        TTovikCssProperties& css = Element->CssW();
        css.LineHeightPx = MarginBoxHeight();
        css.LineHeight = TTovikCssLength::Create(css.LineHeightPx, cssUnitsPx);
    }
    const TTovikCssProperties& css = Css();
    const bool hasMaxWidth = !css.MaxWidth.IsPredefined();
    const bool hasMaxHeight = !css.MaxHeight.IsPredefined();
    const float maxW = hasMaxWidth ? ToPixels(css.MaxWidth, parentWidth) : 0;
    const float maxH = hasMaxHeight ? CalcMaxHeight(nh, cb.Height.Value) : 0;
    // The other dimension by the natural ratio; without a natural dimension to scale by, the natural
    // value unscaled.
    const auto heightByRatio = [nw, nh](float width) { return nw != 0 ? nh * width / nw : nh; };
    const auto widthByRatio = [nw, nh](float height) { return nh != 0 ? nw * height / nh : nw; };
    const auto capWidth = [&] {
        if (hasMaxWidth && Pos.Width > maxW)
            Pos.Width = maxW;
    };
    const auto capHeight = [&] {
        if (hasMaxHeight && Pos.Height > maxH)
            Pos.Height = maxH;
    };
    // -1 means no usable height. A height of 0 counts as unusable too: it falls back to the
    // natural height when the width is auto, and to 0 when both are set.
    const float definiteHeight = ret.Height.ValueType != cbcAuto && ret.Height.Value > 0 ? ret.Height.Value : -1;
    const bool widthAuto = css.Width.IsPredefined();
    const bool heightAuto = css.Height.IsPredefined();
    const bool heightOfAutoBlock = css.Height.PercentRelative() && cb.Height.ValueType == cbcAuto;

    // Each cap rescales the other side. A natural 400x200 with maxima 100 and 40 becomes 100x50,
    // then 80x40; the second step only shrinks, so the width cap still holds.
    if (widthAuto && heightAuto) {
        if (hasMaxWidth && Pos.Width > maxW) {
            Pos.Width = maxW;
            Pos.Height = heightByRatio(Pos.Width);
        }
        if (hasMaxHeight && Pos.Height > maxH) {
            Pos.Height = maxH;
            Pos.Width = widthByRatio(Pos.Height);
        }
    } else if (widthAuto) {
        // The width follows the capped height, but capping the width does not rescale the height:
        // 400x200 at height 100 gives 200x100, and a max-width of 150 leaves 150x100.
        Pos.Height = definiteHeight >= 0 ? definiteHeight : nh;
        capHeight();
        Pos.Width = widthByRatio(Pos.Height);
        capWidth();
    } else if (heightAuto || heightOfAutoBlock) {
        Pos.Width = css.Width.CalcPercent(parentWidth);
        capWidth();
        Pos.Height = heightAuto && definiteHeight >= 0 ? definiteHeight : heightByRatio(Pos.Width);
        if (!(css.MaxHeight.PercentRelative() && cb.Height.ValueType == cbcAuto))
            capHeight();
    } else {
        Pos.Width = css.Width.CalcPercent(parentWidth);
        Pos.Height = definiteHeight >= 0 ? definiteHeight : 0;
        capHeight();
        capWidth();
    }

    // The height is scaled before the width is overwritten, since the ratio needs the old width:
    // 50x25 with a minimum of 100 becomes 100x50.
    if (ret.MinWidth.ValueType != cbcNone && ret.MinWidth.Value > Pos.Width) {
        // An auto height follows the natural ratio, also from a width of 0.
        if (heightAuto)
            Pos.Height =
                Pos.Width > 0 ? Pos.Height * (ret.MinWidth.Value / Pos.Width) : heightByRatio(ret.MinWidth.Value);
        Pos.Width = ret.MinWidth.Value;
    }
    if (ret.MinHeight.ValueType != cbcNone && ret.MinHeight.Value > Pos.Height) {
        if (widthAuto)
            Pos.Width =
                Pos.Height > 0 ? Pos.Width * (ret.MinHeight.Value / Pos.Height) : widthByRatio(ret.MinHeight.Value);
        Pos.Height = ret.MinHeight.Value;
    }
    // The offsets come last and turn the given margin-box corner into the content corner.
    Pos.X += ContentOffsetLeft();
    Pos.Y += ContentOffsetTop();
    return MarginBoxWidth();
}
