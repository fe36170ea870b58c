// Layout for the tests of the layout layer, in the order the document lays a page out: the root box
// rendered at (0, 0) in a containing block as wide as the layout width and as high as the
// viewport, no formatting context; then the positioned boxes (the fixed-box list emptied first,
// only when there are absolute or fixed boxes); then the document size from (0, 0).
//
// TPlainInlineBoxes stands in for the inline layout while it lives: inline elements and text get
// plain render items (kind "box"), so that block layout sees them, splits them and wraps them.
#pragma once

#include "Tovik.Document.h"
#include "Tovik.RenderNode.h"

#include <memory>
#include <string>
#include <string_view>

class TTovikContainer;

// Lays the document's render tree out at width; answers the document size.
TTovikSize LayoutDocument(TTovikDocument& document, float width = 800);
// A document of the HTML text over container, laid out at width.
std::unique_ptr<TTovikDocument> LayoutHtml(std::string_view html, TTovikContainer& container, float width = 800);
// The render tree of the document in the layout library's dump; empty without one.
std::string DumpLayout(const TTovikDocument& document);

class TPlainInlineBoxes {
public:
    TPlainInlineBoxes();
    ~TPlainInlineBoxes();
    TPlainInlineBoxes(const TPlainInlineBoxes&) = delete;
    TPlainInlineBoxes& operator=(const TPlainInlineBoxes&) = delete;

private:
    TTovikRenderNodeFactory m_inline;
    TTovikRenderNodeFactory m_text;
};
