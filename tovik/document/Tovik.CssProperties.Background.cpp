/*
 * Works out an element's computed background from its declared style and its parent's computed
 * background. Colour, layer lists and images are gathered in a local object, their lengths are
 * converted, and URL images are handed to the container for loading. The result is then either
 * replaced by an equal background that already exists or stored as a new one. The parent's style
 * and the element's own Color and FontMetrics have to be ready before this runs, since they are
 * read here. Computed backgrounds are held as shared pointers, so one object may serve many
 * elements and must not be changed once published.
 */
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
    // A value of another kind, or an inherit without a parent, ends at the fallback, so the target
    // then has exactly one entry. A declared list keeps its own length: three declared positions
    // give three entries, whatever the other properties hold.
    if (value.Kind == kind)
        copy(&declared, target);
    else if (value.Kind == pkInherit && inherited != nullptr)
        copy(inherited, target);
    else
        target.assign(1, fallback);
}

// Whether two backgrounds without images hold the same colour, base URL and layer lists.
bool SameImagelessBackground(const TTovikBackground& a, const TTovikBackground& b) {
    // An image on either side makes the answer false. Images are held through unique pointers, and
    // comparing those would compare addresses, not contents.
    return a.Images.empty() && b.Images.empty() && a.BackgroundColor == b.BackgroundColor && a.BaseUrl == b.BaseUrl &&
           a.Attachments == b.Attachments && a.PositionsX == b.PositionsX && a.PositionsY == b.PositionsY &&
           a.Sizes == b.Sizes && a.Repeats == b.Repeats && a.Clips == b.Clips && a.Origins == b.Origins;
}

constexpr TTovikCssLength kInitialPosition = TTovikCssLength::Create(0, cssUnitsPercentage);
constexpr TTovikCssSize kInitialSize =
    TTovikCssSize::Create(TTovikCssLength::PredefValue(0), TTovikCssLength::PredefValue(0));
constexpr int32_t kInitialAttachment = 0; // scroll
constexpr int32_t kInitialRepeat = 0;     // repeat
constexpr int32_t kInitialClip = 0;       // border-box
constexpr int32_t kInitialOrigin = 1;     // padding-box

} // namespace

const std::shared_ptr<const TTovikBackground>& TovikInitialBackground() {
    // Built on the first call and then handed out to each caller, so its address can serve as an
    // identity test in ComputeBackground.
    static const std::shared_ptr<const TTovikBackground> initial = [] {
        // The object stays alive until the program ends, so it is built under a null pool scope
        // and with make_shared, not with the pool allocator that ComputeBackground uses.
        const TTovikPoolScope noPool(nullptr);
        auto background = std::make_shared<TTovikBackground>();
        background->BackgroundColor = TTovikWebColor::Transparent();
        background->Attachments.assign(1, kInitialAttachment);
        background->PositionsX.assign(1, kInitialPosition);
        background->PositionsY.assign(1, kInitialPosition);
        background->Sizes.assign(1, kInitialSize);
        background->Repeats.assign(1, kInitialRepeat);
        background->Clips.assign(1, kInitialClip);
        background->Origins.assign(1, kInitialOrigin);
        return std::shared_ptr<const TTovikBackground>(std::move(background));
    }();
    return initial;
}

// The target is emptied first, so a null source yields an empty list, and source and target must
// not be the same vector. The two copies below follow the same rule.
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

// Everything is collected in a local background, and the member is replaced only at the end. Until
// then Background still holds the previous result, which the sharing step compares with the new
// one.
void TTovikCssProperties::ComputeBackground(TTovikHtmlTag* element, TTovikDocument* /*document*/) {
    const TComputeContext context = ContextFor(element);
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    const TTovikStyle& style = element->OwnStyle;
    TTovikBackground background;
    const TTovikElement* parent = element->Parent();
    const TTovikBackground* inherited = parent != nullptr ? parent->Css().Background.get() : nullptr;

    const TTovikPropertyValue& color = style.GetProperty(tsid_background_color);
    // currentColor is replaced by the element's own Color here, so a child that inherits the
    // background takes the parent's resolved colour and not its own text colour.
    if (color.Kind == pkColor)
        background.BackgroundColor = color.ColorVal.IsCurrentColor ? Color : color.ColorVal;
    else if (color.Kind == pkInherit && inherited != nullptr)
        background.BackgroundColor = inherited->BackgroundColor;
    else
        background.BackgroundColor = TTovikWebColor::Transparent();

    // The member pointer lets one routine fill either axis. Inherited entries come from the
    // parent's computed list, not from its declaration.
    const auto lengths = [&](int32_t id, std::vector<TTovikCssLength> TTovikBackground::*list) {
        const TTovikPropertyValue& value = style.GetProperty(id);
        ReadLayerList(value, pkLengthVec, value.LengthVec(), inherited ? &(inherited->*list) : nullptr,
                      background.*list, kInitialPosition, CopyLengthVec);
        for (TTovikCssLength& length : background.*list)
            convert(length);
    };
    lengths(tsid_background_position_x, &TTovikBackground::PositionsX);
    lengths(tsid_background_position_y, &TTovikBackground::PositionsY);
    const TTovikPropertyValue& sizes = style.GetProperty(tsid_background_size);
    ReadLayerList(sizes, pkSizeVec, sizes.SizeVec(), inherited ? &inherited->Sizes : nullptr, background.Sizes,
                  kInitialSize, CopySizeVec);
    // Width and height are converted in place, which is possible because ReadLayerList copied the
    // entries and left the style's and the parent's lists alone.
    for (TTovikCssSize& size : background.Sizes) {
        convert(size.Width);
        convert(size.Height);
    }

    const auto integers = [&](int32_t id, std::vector<int32_t> TTovikBackground::*list, int32_t fallback) {
        const TTovikPropertyValue& value = style.GetProperty(id);
        ReadLayerList(value, pkIntVec, value.IntVec(), inherited ? &(inherited->*list) : nullptr, background.*list,
                      fallback, CopyIntVec);
    };
    integers(tsid_background_attachment, &TTovikBackground::Attachments, kInitialAttachment);
    integers(tsid_background_repeat, &TTovikBackground::Repeats, kInitialRepeat);
    integers(tsid_background_clip, &TTovikBackground::Clips, kInitialClip);
    integers(tsid_background_origin, &TTovikBackground::Origins, kInitialOrigin);

    const TTovikPropertyValue& images = style.GetProperty(tsid_background_image);
    const TTovikPropertyValue& baseUrl = style.GetProperty(tsid_background_image_baseurl);
    // The base URL is a property of its own beside the image list. Without a string value it is
    // empty, and the inherit branch below overwrites it.
    background.BaseUrl = baseUrl.Kind == pkString ? baseUrl.StrVal : std::string();
    if (images.Kind == pkTokenVec) {
        // A token from which no image can be made is left out, so Images may hold fewer entries
        // than the declaration has tokens.
        for (const TTovikCssToken& token : images.TokenVec())
            if (std::unique_ptr<TTovikImage> image = TovikParseBgImage(&token))
                background.Images.push_back(std::move(image));
    } else if (images.Kind == pkInherit && inherited != nullptr) {
        // The parent's images keep the base URL they were declared with.
        background.BaseUrl = inherited->BaseUrl;
        // Each image is copied because the parent owns its images through unique pointers, and
        // because the gradient lengths are converted in place below.
        for (const std::unique_ptr<TTovikImage>& image : inherited->Images)
            background.Images.push_back(TovikCopyImage(*image));
    }

    // Runs after the base URL is final, since an inherited image has to be loaded against the
    // parent's base. Inherited images are requested too. An empty URL or a missing container
    // requests nothing.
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
        // A stop without a length has nothing to convert and is passed over.
        for (TTovikGradientColorStop& stop : gradient.Stops)
            if (stop.HasLength)
                convert(stop.Length);
    }

    // A background that equals one at hand is shared instead of kept twice.
    for (const TTovikBackground* candidate : {Background.get(), inherited, TovikInitialBackground().get()})
        if (candidate != nullptr && SameImagelessBackground(background, *candidate)) {
            // When the match is the element's own previous background, neither assignment is
            // needed and the pointer stays as it is. For the other two the shared pointer itself
            // is copied, not the raw candidate, so that ownership is counted. A null parent
            // background cannot match, as null candidates are skipped.
            if (candidate == inherited)
                Background = parent->Css().Background;
            else if (candidate == TovikInitialBackground().get())
                Background = TovikInitialBackground();
            return;
        }
    // Reached by each background with an image and by an imageless one that equals no candidate.
    // The local object is moved, so its lists and images change owner without being copied.
    Background = std::allocate_shared<TTovikBackground>(TTovikPoolAllocator<TTovikBackground>(), std::move(background));
}
