/*
 * Numbers an element's background layers, works out where each one goes for a box, and paints it
 * through the container. GetLayer grows the padding and border boxes out of the content box, picks
 * clip and origin boxes, then sizes and places the image. DrawLayer takes that geometry with the
 * same layer number and looks the type up again through GetLayerType, so the background must not
 * change between the two calls. Gradients are built anew for each draw from the layer's OriginBox.
 * Layer numbers index Images directly, and the number just past the last image stands for the
 * colour.
 */
#include "Tovik.Background.h"

#include "Tovik.Container.h"
#include "Tovik.CssProperties.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.RenderNode.h"

namespace {

// Entry i of a per-layer list, taken modulo its length; fallback for an empty list.
template <typename T>
T Entry(const std::vector<T>& list, int32_t i, const T& fallback) {
    // The empty test has to come first, since a modulo by zero is undefined. With two entries,
    // layer 3 takes entry 1.
    return list.empty() ? fallback : list[static_cast<std::size_t>(i) % list.size()];
}

TTovikBackgroundLayerType GradientLayerType(const TTovikGradient& gradient) {
    if (gradient.IsLinear())
        return bltLinearGradient;
    if (gradient.IsRadial())
        return bltRadialGradient;
    if (gradient.IsConic())
        return bltConicGradient;
    return bltNone;
}

// The size of a gradient, or of an image without intrinsic size or ratio: each length of the
// layer's size against its side of the origin box; a keyword takes that side.
TTovikSize AreaSize(const TTovikCssSize& size, float originWidth, float originHeight) {
    return {size.Width.IsPredefined() ? originWidth : size.Width.CalcPercent(originWidth),
            size.Height.IsPredefined() ? originHeight : size.Height.CalcPercent(originHeight)};
}

// The size of a URL image of intrinsic size (iw, ih) for the layer's size in an origin box of
// (originWidth, originHeight).
TTovikSize ImageSize(const TTovikCssSize& size, float iw, float ih, float originWidth, float originHeight) {
    const TTovikCssLength& width = size.Width;
    const TTovikCssLength& height = size.Height;
    // Written as a negation so that a NaN size also lands here. It also keeps zero out of the two
    // divisions below.
    if (!(iw > 0 && ih > 0))
        return AreaSize(size, originWidth, originHeight);
    const float r = iw / ih;
    const float rInverse = ih / iw;
    // A given width wins, and a keyword height then follows the ratio: a 200 x 100 image at width
    // 50 becomes 50 x 25.
    if (!width.IsPredefined()) {
        const float w = width.CalcPercent(originWidth);
        return {w, height.IsPredefined() ? w * rInverse : height.CalcPercent(originHeight)};
    }
    switch (width.Predef()) {
    case bgsAuto:
        if (!height.IsPredefined()) {
            const float h = height.CalcPercent(originHeight);
            return {h * r, h};
        }
        if (height.Predef() == bgsAuto)
            return {iw, ih};
        break;
    case bgsCover:
        // Cover scales by the side that leaves no gap. For a 200 x 100 image in a 300 x 200 box,
        // full width would give a height of only 150, so the height decides and the result is 400
        // x 200.
        if (rInverse * originWidth < originHeight)
            return {r * originHeight, originHeight};
        return {originWidth, rInverse * originWidth};
    case bgsContain:
        // Contain is the opposite choice: the same image and box give 300 x 150, because that
        // height still fits.
        if (originHeight < rInverse * originWidth)
            return {r * originHeight, originHeight};
        return {originWidth, rInverse * originWidth};
    default:
        break;
    }
    // Reached by an unknown width keyword, or an auto width beside a height keyword other than
    // auto; the image is stretched to the origin box.
    return {originWidth, originHeight};
}

} // namespace

// Fields are copied one by one, so a field added to TTovikImage is lost in copies until it is
// added here.
std::unique_ptr<TTovikImage> TovikCopyImage(const TTovikImage& image) {
    auto copy = std::make_unique<TTovikImage>();
    copy->Kind = image.Kind;
    copy->Url = image.Url;
    if (image.Gradient)
        copy->Gradient = std::make_unique<TTovikGradient>(*image.Gradient);
    return copy;
}

// Images is left to the body because its unique_ptr entries cannot be copied. A null entry stays
// null, which keeps the later images at their layer numbers.
TTovikBackground::TTovikBackground(const TTovikBackground& other)
    : BaseUrl(other.BaseUrl), BackgroundColor(other.BackgroundColor), Attachments(other.Attachments),
      PositionsX(other.PositionsX), PositionsY(other.PositionsY), Sizes(other.Sizes), Repeats(other.Repeats),
      Clips(other.Clips), Origins(other.Origins) {
    Images.reserve(other.Images.size());
    for (const std::unique_ptr<TTovikImage>& image : other.Images)
        Images.push_back(image ? TovikCopyImage(*image) : nullptr);
}

bool TTovikBackground::IsEmpty() const {
    if (BackgroundColor.Alpha != 0)
        return false;
    for (const std::unique_ptr<TTovikImage>& image : Images)
        if (!image->IsEmpty())
            return false;
    return true;
}

// Images that are none count too, so a background can be empty and still have layers. Two images
// and a visible colour give 3 layers, with the colour as number 2.
int32_t TTovikBackground::GetLayersNumber() const {
    return static_cast<int32_t>(Images.size()) + (BackgroundColor == TTovikWebColor::Transparent() ? 0 : 1);
}

TTovikBackgroundLayerType TTovikBackground::GetLayerType(int32_t i) const {
    const int32_t count = static_cast<int32_t>(Images.size());
    // Answered from the number alone: a transparent colour still gives bltColor here, although
    // GetLayersNumber leaves it out.
    if (i == count)
        return bltColor;
    if (i < 0 || i > count)
        return bltNone;
    const TTovikImage& image = *Images[static_cast<std::size_t>(i)];
    if (image.Kind == tikUrl)
        return bltImage;
    if (image.Kind == tikGradient && image.Gradient)
        return GradientLayerType(*image.Gradient);
    return bltNone;
}

std::unique_ptr<TTovikBackgroundImage> TTovikBackground::GetImageLayer(int32_t i) const {
    if (GetLayerType(i) != bltImage)
        return nullptr;
    auto image = std::make_unique<TTovikBackgroundImage>();
    image->Url = Images[static_cast<std::size_t>(i)]->Url;
    image->BaseUrl = BaseUrl;
    return image;
}

std::unique_ptr<TTovikBackgroundColor> TTovikBackground::GetColorLayer(int32_t i) const {
    if (i != static_cast<int32_t>(Images.size()))
        return nullptr;
    auto color = std::make_unique<TTovikBackgroundColor>();
    color->Color = BackgroundColor;
    return color;
}

// The pointer still belongs to Images. The gradient's kind is not checked here; each of the three
// gradient getters tests for its own.
const TTovikGradient* TTovikBackground::LayerGradient(int32_t i) const {
    if (i < 0 || i >= static_cast<int32_t>(Images.size()))
        return nullptr;
    const TTovikImage& image = *Images[static_cast<std::size_t>(i)];
    return image.Kind == tikGradient ? image.Gradient.get() : nullptr;
}

// element and item must not be null, while viewport may be. When the number is out of range, layer
// is left untouched.
bool TTovikBackground::GetLayer(int32_t i, const TTovikElement* element, const TTovikRenderNode* item,
                                TTovikBackgroundLayer& layer, const TTovikPosition* viewport,
                                const TTovikPosition& contentBox) const {
    if (i < 0 || i >= GetLayersNumber())
        return false;
    // Clears what an earlier layer left behind if the caller reuses the struct; the colour layer
    // returns early and relies on this for its zero OriginBox.
    layer.Init();
    TTovikPosition paddingBox = contentBox;
    paddingBox.AddMargins(item->Paddings);
    TTovikPosition borderBox = paddingBox;
    borderBox.AddMargins(item->Borders);
    layer.Radii = element->Css().Borders().Radius.CalcPercents(borderBox.Width, borderBox.Height);
    layer.BorderBox = borderBox;
    layer.RootBox = element->IsRoot();

    const int32_t imageCount = static_cast<int32_t>(Images.size());
    const auto clipBox = [&](int32_t clip) {
        return clip == bbPaddingBox ? paddingBox : clip == bbContentBox ? contentBox : borderBox;
    };
    // With two images and three clip entries the colour takes entry 1, not entry 2.
    if (i == imageCount) {
        // The colour is painted in the clip area of the last image layer.
        layer.ClipBox = clipBox(Entry(Clips, imageCount == 0 ? 0 : i - 1, 0));
        return true;
    }

    layer.Attachment = static_cast<uint8_t>(Entry(Attachments, i, 0));
    layer.Repeat = static_cast<uint8_t>(Entry(Repeats, i, 0));
    layer.ClipBox = clipBox(Entry(Clips, i, 0));
    const int32_t origin = Entry(Origins, i, int32_t(bbPaddingBox));
    TTovikPosition originBox = origin == bbBorderBox ? borderBox : origin == bbContentBox ? contentBox : paddingBox;
    // Only the origin box is replaced, so size and position are then measured against the viewport
    // while the clip box stays with the element.
    if (layer.Attachment == baFixed && layer.RootBox && viewport != nullptr)
        originBox = *viewport;
    const TTovikCssSize size =
        Entry(Sizes, i, TTovikCssSize::Create(TTovikCssLength::PredefValue(0), TTovikCssLength::PredefValue(0)));
    const TTovikCssLength positionX = Entry(PositionsX, i, TTovikCssLength::Create(0, cssUnitsPercentage));
    const TTovikCssLength positionY = Entry(PositionsY, i, TTovikCssLength::Create(0, cssUnitsPercentage));

    TTovikSize imageSize{originBox.Width, originBox.Height};
    const TTovikBackgroundLayerType type = GetLayerType(i);
    if (type == bltImage) {
        TTovikSize intrinsic{0, 0};
        bool hasRatio = false;
        float ratio = 0;
        TTovikContainer* container = element->GetDocument() ? element->GetDocument()->Container : nullptr;
        // Without a container the intrinsic size stays 0 x 0, and ImageSize falls back to the
        // origin box or the given lengths.
        if (container != nullptr)
            container->GetImageInfo(Images[static_cast<std::size_t>(i)]->Url, BaseUrl, intrinsic, hasRatio, ratio);
        TTovikCssSize used = size;
        // An image known only by its aspect ratio is sized as one of (ratio, 1), and fitted into
        // the box when its size is auto.
        if (hasRatio && ratio > 0) {
            // For a ratio of 2 in a 300 x 200 box, plain auto would draw a 2 x 1 pixel image;
            // contain makes it 300 x 150. Changing the width keyword is enough, as ImageSize looks
            // at it first.
            intrinsic = {ratio, 1};
            if (used.Width.IsPredefined() && used.Width.Predef() == bgsAuto && used.Height.IsPredefined() &&
                used.Height.Predef() == bgsAuto)
                used.Width.SetPredef(bgsContain);
        }
        imageSize = ImageSize(used, intrinsic.Width, intrinsic.Height, originBox.Width, originBox.Height);
    } else if (type >= bltLinearGradient) {
        // The test above relies on the gradient types standing last in TTovikBackgroundLayerType;
        // another type added after them would be sized as a gradient.
        imageSize = AreaSize(size, originBox.Width, originBox.Height);
    }
    // Percentages apply to the space left over: at 50%, a 100 px image in a 300 px box starts 100
    // px in, and a 300 px image in a 100 px box starts at -100.
    layer.OriginBox = TTovikPosition::Create(originBox.X + positionX.CalcPercent(originBox.Width - imageSize.Width),
                                             originBox.Y + positionY.CalcPercent(originBox.Height - imageSize.Height),
                                             imageSize.Width, imageSize.Height);
    return true;
}

void TTovikBackground::DrawLayer(uint64_t hdc, int32_t i, const TTovikBackgroundLayer& layer,
                                 TTovikContainer* container, const TTovikWebColor& currentColor) const {
    if (container == nullptr)
        return;
    const TTovikBackgroundLayerType type = GetLayerType(i);
    // The colour must be handled before the empty-rectangle test below, because its OriginBox is
    // zero and it would never be painted.
    if (type == bltColor) {
        if (const std::unique_ptr<TTovikBackgroundColor> color = GetColorLayer(i))
            container->DrawSolidFill(hdc, layer, color->Color);
        return;
    }
    if (type == bltNone || !(layer.OriginBox.Width > 0 && layer.OriginBox.Height > 0))
        return;
    switch (type) {
    case bltImage:
        // The image object lives only until the draw call returns, as do the gradients below.
        if (const std::unique_ptr<TTovikBackgroundImage> image = GetImageLayer(i))
            container->DrawImage(hdc, layer, image->Url, image->BaseUrl, 0, 0);
        break;
    case bltLinearGradient:
        // A null gradient, as when the stops give no colour points, simply draws nothing.
        if (const auto gradient = GetLinearGradientLayer(i, layer, currentColor))
            container->DrawLinearGradient(hdc, layer, *gradient);
        break;
    case bltRadialGradient:
        if (const auto gradient = GetRadialGradientLayer(i, layer, currentColor))
            container->DrawRadialGradient(hdc, layer, *gradient);
        break;
    case bltConicGradient:
        if (const auto gradient = GetConicGradientLayer(i, layer, currentColor))
            container->DrawConicGradient(hdc, layer, *gradient);
        break;
    default:
        break;
    }
}
