// The img element (TTovikElImage) and the video and audio elements (TTovikElVideo), which show only
// their poster image. Both are replaced elements laid out as replaced boxes. The document's container
// loads, caches, decodes and draws the image: the element hands over its URL, asks for the natural
// size, holds an animation cursor while the image is animated, and paints the image or, when there
// is none, its alt text wrapped into the content box.
//
// Generated content of the form url(...) makes an image element too; its URL is resolved against the
// base URL of the style sheet that gave the content, where an img element's is resolved against the
// document's.
#pragma once

#include "Tovik.HtmlTag.h"

#include <memory>
#include <string>
#include <string_view>

class TTovikAnimationCursorBase;
class TTovikContainer;

class TTovikElImage : public TTovikHtmlTag {
public:
    // Displayed inline-block.
    explicit TTovikElImage(TTovikDocument* document);
    // Gives the animation cursor back to the container.
    ~TTovikElImage() override;

    // The src attribute as given; the container resolves it.
    std::string ImageSrc;
    // The alt attribute.
    std::string ImageAlt;
    // The cursor the container handed out for the image's animation; the container owns it.
    TTovikAnimationCursorBase* ImageCursor = nullptr;
    // The ImageSrc for which ImageCursor was acquired.
    std::string ImageCursorUrl;
    // What ImageSrc is resolved against in every container call: empty for the document's base, the
    // style sheet's base URL for url() content.
    std::string ImageBaseUrl;

    // Maps the align attribute (ASCII case ignored, the whole text) to float or vertical-align.
    void MapImageAlign(std::string_view text);
    // The alt text broken into lines of at most maxWidth (measured with the element's font) at its
    // spaces, joined by line feeds; a word wider than maxWidth stays whole on a line of its own.
    // lineCount receives the number of lines.
    std::string WrapAltText(TTovikContainer& container, float maxWidth, int32_t& lineCount) const;
    // Keeps ImageCursor in step with ImageSrc: a cursor for an animated image or an animated SVG,
    // none for anything else.
    void EnsureAnimationCursor();
    void ReleaseAnimationCursor();

    bool IsReplaced() const override { return true; }
    // src, alt, width, height, hspace, vspace and align.
    void ParseOwnAttributes() override;
    // Starts loading the image and keeps the cursor in step.
    void ComputeStyles(bool recursive) override;
    // The image's intrinsic size; without an image the alt text's size, sized by the style where
    // the style gives one dimension or a max-width.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    // The box, then the image stretched over the content box, or the alt text clipped to it.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    // A replaced box without children; none when the element is not displayed.
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;
    std::string DumpGetName() const override;
};

class TTovikElVideo : public TTovikElImage {
public:
    using TTovikElImage::TTovikElImage;

    // The image's attributes; without a src the poster attribute gives the image.
    void ParseOwnAttributes() override;
    std::string DumpGetName() const override;
};
