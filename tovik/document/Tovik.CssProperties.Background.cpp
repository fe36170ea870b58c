#include "Tovik.CssProperties.h"

#include "Tovik.Container.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"

#include <memory>
#include <utility>

namespace {

// A list-valued background property: the declared list when the value is of kind, the parent's list
// on a declared inherit (when there is a parent), else the one entry fallback.
template <typename T, typename TCopy>
void ReadLayerList(const TTovikPropertyValue& value, TTovikPropertyKind kind, const std::vector<T>& declared,
                   const std::vector<T>* inherited, std::vector<T>& target, const T& fallback, TCopy copy) {
    if (value.Kind == kind)
        copy(&declared, target);
    else if (value.Kind == pkInherit && inherited != nullptr)
        copy(inherited, target);
    else
        target.assign(1, fallback);
}

} // namespace

void CopyIntVec(const std::vector<int32_t>* source, std::vector<int32_t>& target) {
    target.clear();
    if (source != nullptr)
        target.insert(target.end(), source->begin(), source->end());
}

void CopyLengthVec(const std::vector<TTovikCssLength>* source, std::vector<TTovikCssLength>& target) {
    target.clear();
    if (source != nullptr)
        target.insert(target.end(), source->begin(), source->end());
}

void CopySizeVec(const std::vector<TTovikCssSize>* source, std::vector<TTovikCssSize>& target) {
    target.clear();
    if (source != nullptr)
        target.insert(target.end(), source->begin(), source->end());
}

void TTovikCssProperties::ComputeBackground(TTovikHtmlTag* element, TTovikDocument* /*document*/) {
    const TComputeContext context = ContextFor(element);
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    const TTovikStyle& style = element->OwnStyle;
    TTovikBackground& background = *Background;
    const TTovikElement* parent = element->Parent();
    const TTovikBackground* inherited = parent != nullptr ? parent->Css().Background.get() : nullptr;

    const TTovikPropertyValue& color = style.GetProperty(tsid_background_color);
    if (color.Kind == pkColor)
        background.BackgroundColor = color.ColorVal.IsCurrentColor ? Color : color.ColorVal;
    else if (color.Kind == pkInherit && inherited != nullptr)
        background.BackgroundColor = inherited->BackgroundColor;
    else
        background.BackgroundColor = TTovikWebColor::Transparent();

    const auto lengths = [&](int32_t id, std::vector<TTovikCssLength> TTovikBackground::*list) {
        const TTovikPropertyValue& value = style.GetProperty(id);
        ReadLayerList(value, pkLengthVec, value.LengthVec(), inherited ? &(inherited->*list) : nullptr,
                      background.*list, TTovikCssLength::Create(0, cssUnitsPercentage), CopyLengthVec);
        for (TTovikCssLength& length : background.*list)
            convert(length);
    };
    lengths(tsid_background_position_x, &TTovikBackground::PositionsX);
    lengths(tsid_background_position_y, &TTovikBackground::PositionsY);
    const TTovikPropertyValue& sizes = style.GetProperty(tsid_background_size);
    ReadLayerList(sizes, pkSizeVec, sizes.SizeVec(), inherited ? &inherited->Sizes : nullptr, background.Sizes,
                  TTovikCssSize::Create(TTovikCssLength::PredefValue(0), TTovikCssLength::PredefValue(0)), CopySizeVec);
    for (TTovikCssSize& size : background.Sizes) {
        convert(size.Width);
        convert(size.Height);
    }

    const auto integers = [&](int32_t id, std::vector<int32_t> TTovikBackground::*list, int32_t fallback) {
        const TTovikPropertyValue& value = style.GetProperty(id);
        ReadLayerList(value, pkIntVec, value.IntVec(), inherited ? &(inherited->*list) : nullptr, background.*list,
                      fallback, CopyIntVec);
    };
    integers(tsid_background_attachment, &TTovikBackground::Attachments, 0); // scroll
    integers(tsid_background_repeat, &TTovikBackground::Repeats, 0);         // repeat
    integers(tsid_background_clip, &TTovikBackground::Clips, 0);             // border-box
    integers(tsid_background_origin, &TTovikBackground::Origins, 1);         // padding-box

    background.Images.clear();
    const TTovikPropertyValue& images = style.GetProperty(tsid_background_image);
    const TTovikPropertyValue& baseUrl = style.GetProperty(tsid_background_image_baseurl);
    background.BaseUrl = baseUrl.Kind == pkString ? baseUrl.StrVal : std::string();
    if (images.Kind == pkTokenVec) {
        for (const TTovikCssToken& token : images.TokenVec())
            if (std::unique_ptr<TTovikImage> image = TovikParseBgImage(&token))
                background.Images.push_back(std::move(image));
    } else if (images.Kind == pkInherit && inherited != nullptr) {
        // The parent's images keep the base URL they were declared with.
        background.BaseUrl = inherited->BaseUrl;
        for (const std::unique_ptr<TTovikImage>& image : inherited->Images)
            background.Images.push_back(TovikCopyImage(*image));
    }

    for (const std::unique_ptr<TTovikImage>& image : background.Images) {
        if (image->Kind == tikUrl && !image->Url.empty() && context.Container != nullptr)
            context.Container->LoadImage(image->Url, background.BaseUrl, true);
        if (image->Kind != tikGradient || !image->Gradient)
            continue;
        TTovikGradient& gradient = *image->Gradient;
        convert(gradient.PositionX);
        convert(gradient.PositionY);
        convert(gradient.RadiusX);
        convert(gradient.RadiusY);
        for (TTovikGradientColorStop& stop : gradient.Stops)
            if (stop.HasLength)
                convert(stop.Length);
    }
}
