// The computed background of one element and the geometry of one of its layers for one box. The
// computed style owns a TTovikBackground; a painter works out a TTovikBackgroundLayer for each layer
// of a box and hands it to the container, which draws the colour, image or gradient into it.
//
// Layers follow CSS: the images in declaration order, the first on top, then the colour at the
// bottom. The per-layer lists need not be as long as the image list: layer i takes entry i modulo
// a list's length.
#pragma once

#include "Tovik.Borders.h"
#include "Tovik.CssLength.h"
#include "Tovik.Gradient.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTovikBackground {
public:
    // One entry per background-image layer: none, a URL or a gradient.
    std::vector<std::unique_ptr<TTovikImage>> Images;
    // What the image URLs are resolved against.
    std::string BaseUrl;
    // Transparent when there is none.
    TTovikWebColor BackgroundColor{};
    // Per layer: background-attachment ("scroll;fixed"), the position, the size (lengths or the
    // keywords "auto;cover;contain"), background-repeat ("repeat;repeat-x;repeat-y;no-repeat"),
    // background-clip and background-origin ("border-box;padding-box;content-box").
    std::vector<int32_t> Attachments;
    std::vector<TTovikCssLength> PositionsX;
    std::vector<TTovikCssLength> PositionsY;
    std::vector<TTovikCssSize> Sizes;
    std::vector<int32_t> Repeats;
    std::vector<int32_t> Clips;
    std::vector<int32_t> Origins;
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
    uint8_t Attachment; // "scroll;fixed"
    uint8_t Repeat;     // "repeat;repeat-x;repeat-y;no-repeat"
    // The box belongs to the root element.
    bool RootBox;

    void Init() { *this = {}; }
};
