// The computed background of one element and the geometry of one of its layers for one box. The
// computed style owns a TTovikBackground; a painter works out a TTovikBackgroundLayer for each layer
// of a box and hands it to the container, which draws the colour, image or gradient into it.
//
// Layers follow CSS: the images in declaration order, the first on top, then the colour at the
// bottom. The per-layer lists need not be as long as the image list: layer i takes entry i modulo
// a list's length. A painter asks for GetLayersNumber, then from the last layer down to 0 has
// GetLayer work out the layer's geometry for the box and, when that succeeds, DrawLayer draw it.
//
// A gradient layer becomes a drawable gradient of the style layer (its end points, centre and
// radii in document pixels, its colour points as fractions of the gradient line) for the rectangle
// of the layer's image; the routines at the end of this header do that work.
#pragma once

#include "Tovik.Borders.h"
#include "Tovik.CssLength.h"
#include "Tovik.Gradient.h"
#include "Tovik.GradientLayer.h"
#include "Tovik.Pool.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTovikContainer;
class TTovikElement;
class TTovikRenderNode;
struct TTovikBackgroundLayer;

// What a layer shows.
enum TTovikBackgroundLayerType : uint8_t {
    bltNone,
    bltColor,
    bltImage,
    bltLinearGradient,
    bltRadialGradient,
    bltConicGradient,
};

// An image layer's URL and what it is resolved against.
class TTovikBackgroundImage {
public:
    std::string Url;
    std::string BaseUrl;
};

// The colour layer's colour.
class TTovikBackgroundColor {
public:
    TTovikWebColor Color{};
};

// A background image as an independent copy (its gradient copied too).
std::unique_ptr<TTovikImage> TovikCopyImage(const TTovikImage& image);

class TTovikBackground : public TTovikPooled {
public:
    TTovikBackground() = default;
    // A deep copy: the images are copied too.
    TTovikBackground(const TTovikBackground& other);
    TTovikBackground(TTovikBackground&&) noexcept = default;
    TTovikBackground& operator=(const TTovikBackground&) = delete;
    TTovikBackground& operator=(TTovikBackground&&) noexcept = default;

    // One entry per background-image layer: none, a URL or a gradient.
    std::vector<std::unique_ptr<TTovikImage>> Images;
    // What the image URLs are resolved against.
    std::string BaseUrl;
    // Transparent when there is none.
    TTovikWebColor BackgroundColor{};
    // Per layer: background-attachment (TTovikBackgroundAttachment), the position, the size (lengths
    // or the keywords of TTovikBgSizeKeyword), background-repeat (TTovikBackgroundRepeat),
    // background-clip and background-origin (TTovikBackgroundBox).
    std::vector<int32_t> Attachments;
    std::vector<TTovikCssLength> PositionsX;
    std::vector<TTovikCssLength> PositionsY;
    std::vector<TTovikCssSize> Sizes;
    std::vector<int32_t> Repeats;
    std::vector<int32_t> Clips;
    std::vector<int32_t> Origins;

    // Paints nothing: a colour with alpha 0, and no image or only empty ones.
    bool IsEmpty() const;
    // The images, and the colour layer when the colour is not transparent.
    int32_t GetLayersNumber() const;
    // Layer number n (the number of images) is the colour layer; other numbers outside the images
    // are none.
    TTovikBackgroundLayerType GetLayerType(int32_t i) const;
    // The URL of image layer i; null when the layer is no URL image.
    std::unique_ptr<TTovikBackgroundImage> GetImageLayer(int32_t i) const;
    // The colour when i is the colour layer's number, else null.
    std::unique_ptr<TTovikBackgroundColor> GetColorLayer(int32_t i) const;
    // The drawable gradient of layer i for the layer's image rectangle (its OriginBox), with
    // currentColor stops in currentColor; null when the layer is no gradient of the kind or its
    // stops give no colour points.
    std::unique_ptr<TTovikLinearGradientLayer> GetLinearGradientLayer(int32_t i, const TTovikBackgroundLayer& layer,
                                                                      const TTovikWebColor& currentColor) const;
    std::unique_ptr<TTovikRadialGradientLayer> GetRadialGradientLayer(int32_t i, const TTovikBackgroundLayer& layer,
                                                                      const TTovikWebColor& currentColor) const;
    std::unique_ptr<TTovikConicGradientLayer> GetConicGradientLayer(int32_t i, const TTovikBackgroundLayer& layer,
                                                                    const TTovikWebColor& currentColor) const;
    // Works out where layer i of element's box is painted: the border box grows from contentBox
    // (document coordinates) by the box's paddings and border widths (item), the radii are the
    // element's corner radii for it, the clip and origin boxes follow the layer's clip and origin,
    // and an image or gradient layer gets the rectangle of its image from its size and position.
    // A fixed layer of the root element is placed in viewport when one is given. False for a
    // number outside the layers.
    bool GetLayer(int32_t i, const TTovikElement* element, const TTovikRenderNode* item, TTovikBackgroundLayer& layer,
                  const TTovikPosition* viewport, const TTovikPosition& contentBox) const;
    // Draws layer i with the geometry GetLayer worked out, through the container; currentColor is
    // the element's colour. An image or gradient whose rectangle is empty is not drawn.
    void DrawLayer(uint64_t hdc, int32_t i, const TTovikBackgroundLayer& layer, TTovikContainer* container,
                   const TTovikWebColor& currentColor) const;

private:
    // The parsed gradient of layer i, or null.
    const TTovikGradient* LayerGradient(int32_t i) const;
};

// Where one background layer is painted for one box, in document pixels.
struct TTovikBackgroundLayer {
    TTovikPosition BorderBox;
    TTovikBorderRadiuses Radii;
    // The painting area (background-clip).
    TTovikPosition ClipBox;
    // An image or gradient layer's image rectangle: its size and the place of the tile that
    // background-position puts; zero for the colour layer.
    TTovikPosition OriginBox;
    uint8_t Attachment; // a TTovikBackgroundAttachment
    uint8_t Repeat;     // a TTovikBackgroundRepeat
    // The box belongs to the root element.
    bool RootBox;

    void Init() { *this = {}; }
};

// ---- Gradient layers ----

// A stop position as a fraction of a gradient line lineLength long: a percentage is its share; a
// calc() value its pixel part over the line plus its percentage share; a min(), max() or clamp()
// value its pixels for the line over the line; any other length its number over the line. On a
// line of length 0 (a conic gradient) calc and math values give 0 and other lengths their number.
float NormalizeLength(const TTovikCssLength& length, float lineLength);
// Turns the stops of a gradient of kind (a gradient function id) into the layer's colour points:
// positions along the line, stops without one spread evenly between their neighbours, positions
// never decreasing, hints kept between their stops, the ends filled in (not repeating) or the list
// repeated over 0 to 1 (repeating), and transparent stops fading their neighbours' colours. False
// for an unknown kind or when no stop has a colour.
bool PrepareColorPoints(TTovikGradientBase& layer, int32_t kind, const std::vector<TTovikGradientColorStop>& stops,
                        const TTovikWebColor& currentColor, float lineLength);
// Repeats the points, period by period, until they cover 0 to 1 (at most 1,048,576 points in
// all); a period under a hundredth of a pixel along a line lineLength long (6283 px when not
// positive) becomes two points of the average colour.
void RepeatColorPoints(std::vector<TTovikColorPoint>& points, float lineLength);
// The colour a repeating gradient of the points averages to over one period: the alpha-weighted
// mean of each segment's two end colours, weighted by the segment's share of the period.
TTovikWebColor AverageRepeatColor(const std::vector<TTovikColorPoint>& points, double period);
// width / height, or 1 when either is not above 0.01.
float SafeAspectRatio(float width, float height);
// The start and end of the gradient line of a linear gradient at angle (degrees, 0 pointing up,
// clockwise) in a box of size: through the box's centre, its ends on the perpendiculars through the
// corners the angle points away from and towards. Relative to the box's top left.
void EndPointsFromAngle(float angle, const TTovikSize& size, TTovikPointF& start, TTovikPointF& end);
float TovikBgDistance(const TTovikPointF& p, const TTovikPointF& q);
// The radii of the ellipse with aspect ratio (width / height) whose edge passes through vector
// from its centre; (0, 0) for a ratio of 0, NaN or infinity.
TTovikPointF TovikBgCalcEllipseRadius(const TTovikPointF& vector, float ratio);
// The vector from centre to the nearest (farthest) corner of rect; of corners equally far the
// first of top left, top right, bottom right, bottom left.
TTovikPointF TovikBgFindCorner(const TTovikPointF& centre, const TTovikPosition& rect, bool farthest);
// The centre of a radial or conic gradient in rect.
void MapGradientPosition(const TTovikGradient& gradient, const TTovikPosition& rect, float& x, float& y);
