// The document's host: everything the engine cannot do by itself, asked of the program that shows
// the document. Fonts and text measuring, images and their animations, drawing of text, markers,
// backgrounds, borders and lines, clipping, opacity groups and transforms of the paint, URLs and
// imported style sheets, the cursor, the window caption, link and element clicks, and the media
// features of the screen.
//
// A document is created with one container and keeps it for its whole life; it never owns it.
// Fonts and images cross the interface as opaque 64-bit handles (0 = none) that the container
// creates and frees. Every drawing operation takes first the paint handle that the host passed to
// the document's drawing call, which the engine hands on without looking at it. Positions and sizes
// are single-precision CSS pixels in document coordinates.
//
// The pure virtual operations are what every host must supply; the others have a working default.
// Lookups that cannot be answered give their neutral value (0 handles, 0 x 0 sizes, null objects,
// empty texts, false), which the engine takes as nothing to draw. Everything runs on the thread
// that owns the document.
#pragma once

#include "Tovik.Background.h"
#include "Tovik.Borders.h"
#include "Tovik.Element.h"
#include "Tovik.FontDescription.h"
#include "Tovik.GradientLayer.h"
#include "Tovik.Matrix.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TTovikAnimatedImage;
class TTovikAnimationCursorBase;
class TTovikCanvas;
class TTovikDocument;
struct TTovikImageBudget;
class TTovikSvgAnimTimeline;

// What DrawListMarker draws.
struct TTovikListMarker {
    std::string Image;        // the URL of the list-style image; empty when none
    std::string ImageBaseUrl; // what Image is resolved against
    uint8_t MarkerType;       // a TTovikListStyleType
    TTovikWebColor Color;     // the element's text colour
    TTovikPosition Pos;       // the marker box
    int32_t Index;            // the list item's number; -1 for the bullets (none, circle, disc, square)
    uint64_t Font;            // the element's font
};

// The kind of a piece that SplitText hands out.
enum TTovikTextPieceKind : uint8_t { tpText, tpWhiteSpace };

// Receives one piece of a text from SplitText, with the user pointer given to it.
using TTovikTextPieceCallback = void (*)(std::string_view piece, TTovikTextPieceKind kind, void* user);

// The pointer came over an element, or left it.
enum TTovikMouseEvent : uint8_t { tmeOver, tmeLeave };

class TTovikContainer {
public:
    virtual ~TTovikContainer() = default;

    // Whether links fire when the button is released (the default) or pressed; the host's view
    // writes it, the document reads it.
    TTovikClickTrigger ClickTrigger = tctMouseUp;

    // A font for the description, with its metrics. The document calls it once per distinct
    // description and passes itself, so that the host can find the document's font-face rules.
    virtual uint64_t CreateFont(const TTovikFontDescription& description, TTovikDocument* document,
                                TTovikFontMetrics& metrics) = 0;
    virtual void DeleteFont(uint64_t font) = 0;
    // Removes a font installed from a font-face rule's source. The default does nothing.
    virtual void UninstallFont(uint64_t font);
    // The advance width of the text.
    virtual float TextWidth(std::string_view text, uint64_t font) = 0;
    // Draws the text in the box.
    virtual void DrawText(uint64_t hdc, std::string_view text, uint64_t font, const TTovikWebColor& color,
                          const TTovikPosition& pos) = 0;
    virtual float PtToPx(float pt) = 0;
    virtual float GetDefaultFontSize() = 0;
    virtual std::string GetDefaultFontName() = 0;
    // Draws an outline circle, a filled disc or square, or a numbered marker's text.
    virtual void DrawListMarker(uint64_t hdc, const TTovikListMarker& marker) = 0;
    // Starts (or completes) loading the image so that later size queries and draws find it.
    // redrawOnReady asks for a repaint once the image has arrived.
    virtual void LoadImage(std::string_view url, std::string_view baseUrl, bool redrawOnReady) = 0;
    // The intrinsic size; 0 x 0 when the image is not there or failed to load.
    virtual void GetImageSize(std::string_view url, std::string_view baseUrl, TTovikSize& size) = 0;
    // The size as GetImageSize gives it; hasRatio and ratio describe an image that has only an
    // intrinsic aspect ratio (width / height). The default reports no ratio and asks GetImageSize.
    virtual void GetImageInfo(std::string_view url, std::string_view baseUrl, TTovikSize& size, bool& hasRatio,
                              float& ratio);
    // Draws the image into the layer's geometry; a frame handle other than 0 is drawn instead of
    // the URL's image, and seconds is the animation time of an SVG image.
    virtual void DrawImage(uint64_t hdc, const TTovikBackgroundLayer& layer, std::string_view url,
                           std::string_view baseUrl, uint64_t frame, double seconds) = 0;
    // The animation decoded for the URL when it has more than one frame, else null; the container
    // keeps it. The default has none.
    virtual TTovikAnimatedImage* GetAnimatedImage(std::string_view url, std::string_view baseUrl);
    // A cursor telling which frame of the image is due for owner, owned and ticked by the
    // container; null when there is none (the default).
    virtual TTovikAnimationCursorBase* AcquireAnimationCursor(TTovikElement* owner, TTovikAnimatedImage* image);
    // The owner no longer needs the cursor. The default does nothing.
    virtual void ReleaseAnimationCursor(TTovikAnimationCursorBase* cursor);
    // A cursor over an SVG animation timeline for owner, or null. The container takes the timeline
    // in every case; the default frees it and answers null.
    virtual TTovikAnimationCursorBase* AcquireTimedAnimationCursor(TTovikElement* owner,
                                                                   std::unique_ptr<TTovikSvgAnimTimeline> timeline);
    // A new timeline of the image's SMIL animations, or null when the image is not an animated SVG
    // (the default).
    virtual std::unique_ptr<TTovikSvgAnimTimeline> CreateSvgAnimationTimeline(std::string_view url,
                                                                              std::string_view baseUrl);
    // Fills the layer's clip box, with its corner radii.
    virtual void DrawSolidFill(uint64_t hdc, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) = 0;
    // Fill the layer with the gradient, which stays the caller's.
    virtual void DrawLinearGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                                    const TTovikLinearGradientLayer& gradient) = 0;
    virtual void DrawRadialGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                                    const TTovikRadialGradientLayer& gradient) = 0;
    virtual void DrawConicGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                                   const TTovikConicGradientLayer& gradient) = 0;
    // Draws the four borders around the border box; root is set for the root element's box.
    virtual void DrawBorders(uint64_t hdc, const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) = 0;
    // The document's title.
    virtual void SetCaption(std::string_view caption) = 0;
    // The document's base URL, from a base element.
    virtual void SetBaseUrl(std::string_view url) = 0;
    // A link element was parsed.
    virtual void Link(TTovikDocument* document, TTovikElement* link) = 0;
    // A link was clicked.
    virtual void OnAnchorClick(std::string_view url, TTovikElement* anchor) = 0;
    // An element was clicked; true when the host handled it, which stops the click from reaching
    // the element's ancestors. The default handles nothing.
    virtual bool OnElementClick(TTovikElement* element);
    // The pointer entered or left the innermost element under it.
    virtual void OnMouseEvent(TTovikElement* element, TTovikMouseEvent event) = 0;
    // The CSS cursor keyword to show ("auto" when none).
    virtual void SetCursor(std::string_view cursor) = 0;
    // Rewrites the text for capitalize, uppercase or lowercase; none leaves it.
    virtual void TransformText(std::string& text, TTovikTextTransform transform) = 0;
    // The text of an imported or linked style sheet, empty when it cannot be had; baseUrl comes in
    // as the importing sheet's base and goes out as the base of the imported sheet.
    virtual void ImportCss(std::string& text, std::string_view url, std::string& baseUrl) = 0;
    // Hands the text to callback in pieces that rebuild it byte for byte: runs of ordinary text,
    // runs of spaces and tabs, each line feed, carriage return and form feed on its own, and each
    // character around which a line may break (CJK ideographs, kana) on its own; Hangul stays
    // together only within a syllable block.
    virtual void SplitText(std::string_view text, TTovikTextPieceCallback callback, void* user);
    // What is drawn until the matching PopOpacity is composited as one group with the opacity
    // (0 to 1). The defaults do nothing.
    virtual void PushOpacity(float opacity);
    virtual void PopOpacity();
    // Restricts drawing to the rectangle (with its corner radii) until the matching DelClip; clips
    // nest.
    virtual void SetClip(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) = 0;
    virtual void DelClip() = 0;
    // Save and restore the paint state (clip and transform).
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    // Multiplies the current transform by the matrix.
    virtual void ConcatMatrix(const TTovikMatrix& matrix) = 0;
    // Whether ConcatMatrix works; layout paints untransformed otherwise.
    virtual bool SupportsTransform() = 0;
    // The visible area in CSS pixels.
    virtual void GetViewport(TTovikPosition& viewport) = 0;
    virtual void GetMediaFeatures(TTovikMediaFeatures& features) = 0;
    // The user's language and culture; the engine does not ask for them.
    virtual void GetLanguage(std::string& language, std::string& culture) = 0;
    // An element of the host's own kind for the tag, or null to let the document's factory decide.
    virtual std::unique_ptr<TTovikElement> CreateElement(std::string_view tagName, const TTovikAttributeMap* attributes,
                                                         TTovikDocument* document) = 0;
    // Fills the rectangle with the selection colour. The default does nothing.
    virtual void DrawHighlight(uint64_t hdc, const TTovikPosition& rect, const TTovikWebColor& color);
    // Draws a straight line; style is a TTovikTextDecorationStyle. The default does nothing.
    virtual void DrawLine(uint64_t hdc, const TTovikWebColor& color, uint8_t style, float x1, float y1, float x2,
                          float y2, float lineWidth);
    // The drawing canvas of the native container (TTovikNativeContainer), on which the elements that
    // paint themselves (inline SVG, the form controls) draw directly; null for any other host (the
    // default), under which those elements draw only their box.
    virtual TTovikCanvas* NativeCanvas();
    // The native container's budget of decoded image pixels, in which the images of the pictures
    // that elements draw on NativeCanvas count too; null for any other host (the default).
    virtual TTovikImageBudget* NativeImageBudget();
    // The system clipboard as plain UTF-8 text, which the text controls copy to and paste from. The
    // defaults keep nothing: setting does nothing and the text is empty.
    virtual void SetClipboardText(std::string_view text);
    virtual std::string GetClipboardText();
    // Whether the blinking caret of a focused text control is in its shown phase; the default never
    // shows it.
    virtual bool IsCaretVisible() const;

    // The byte offset of the code-point boundary in text whose measured prefix is nearest to x; a
    // tie keeps the shorter prefix. 0 for x at or before the start, text.size() past the end.
    std::size_t TextOffsetAtX(std::string_view text, uint64_t font, float x);
};
