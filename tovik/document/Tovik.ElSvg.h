// An svg element written inside an HTML document. The HTML parser builds its subtree as ordinary
// elements; this element writes that subtree back out as SVG text once, hands the text to the SVG
// renderer and from then on draws the parsed picture as a replaced box of the picture's own size.
// The subtree is neither laid out nor painted by itself. Author CSS reaches the picture only
// through the presentation properties fill, stroke, stroke-width, fill-opacity, stroke-opacity and
// fill-rule, which are written out as attributes where the element has none of that name.
//
// The renderer draws on the native container's canvas, and the picture's images count in the
// container's budget of decoded image pixels: under any other host the element is never parsed and
// keeps the size 0 x 0.
#pragma once

#include "Tovik.HtmlTag.h"

#include <memory>
#include <string>
#include <string_view>

class TTovikAnimationCursorBase;
class TTovikSvgCanvasRenderer;

class TTovikElSvg : public TTovikHtmlTag {
public:
    // Displayed inline-block.
    explicit TTovikElSvg(TTovikDocument* document);
    // Gives the animation cursor back to the container and frees the picture.
    ~TTovikElSvg() override;

    // The parsed picture; null before parsing and when parsing failed.
    std::unique_ptr<TTovikSvgCanvasRenderer> SvgRenderer;
    // The picture's size as parsing reported it; 0 until parsed.
    float SvgWidth = 0;
    float SvgHeight = 0;
    // Parsing was attempted; it is attempted at most once, so later changes to the subtree do not
    // reach the picture.
    bool SvgParseTried = false;
    // The timed cursor of the picture's animations; the container owns it.
    TTovikAnimationCursorBase* SvgCursor = nullptr;

    // Appends the SVG text of element: markup for an HTML element (tag and attribute names as the
    // element keeps them, attributes in the order they were set, var() references resolved, values
    // escaped), the escaped text of any other element. An element without a tag name writes nothing.
    static void SerializeElement(const TTovikElement* element, std::string& text);
    // SerializeElement of each child in order.
    static void SerializeChildren(const TTovikElement* element, std::string& text);
    // The SVG text the renderer gets: SerializeElement of the element, with the SVG namespace
    // declared on the first "<svg " when the text holds no "xmlns" at all.
    std::string SvgText() const;
    // Parses SvgText on the first call, under the native container only; see the class comment.
    void EnsureParsed();

    bool IsReplaced() const override { return true; }
    // The picture's size.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    // The box, then the picture scaled into the content box, with the element's colour as
    // currentColor and the animation time of the cursor.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    // A replaced box; the subtree gets no boxes. None when the element is not displayed.
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;
};

// text with the XML special characters of attribute values and text escaped: a double quote, "&",
// "<" and ">" become character references; every other byte, the apostrophe too, is copied.
std::string XmlEscape(std::string_view text);
