// Layout for the tests of the layout layer: pages laid out by the document's Render.
//
// TPlainInlineBoxes stands in for the inline layout while it lives: inline elements and text get
// plain render items (kind "box"), so that block layout sees them, splits them and wraps them, and
// blocks of inline content stay plain blocks.
#pragma once

#include "Tovik.Document.h"
#include "Tovik.RenderBlock.h"
#include "Tovik.RenderNode.h"

#include <memory>
#include <string>
#include <string_view>

class TTovikContainer;

// Lays the document out at width (TTovikDocument::Render); answers the document size.
TTovikSize LayoutDocument(TTovikDocument& document, float width = 800);
// A document of the HTML text over container, laid out at width.
std::unique_ptr<TTovikDocument> LayoutHtml(std::string_view html, TTovikContainer& container, float width = 800);
// The render tree of the document in the layout library's dump; empty without one.
std::string DumpLayout(const TTovikDocument& document);

// The boxes of html laid out at width 800 over the fixed-metric host (TFakeContainer) in a body
// without margins: the dump's lines below the body's, without the line boxes, their items and the
// text runs.
std::string BodyBoxes(std::string_view html);

// body, wrapped depth times in open and close.
std::string Nest(std::string_view open, std::string_view close, int depth, std::string_view body);

class TPlainInlineBoxes {
public:
    TPlainInlineBoxes();
    ~TPlainInlineBoxes();
    TPlainInlineBoxes(const TPlainInlineBoxes&) = delete;
    TPlainInlineBoxes& operator=(const TPlainInlineBoxes&) = delete;

private:
    TTovikRenderNodeFactory m_inline;
    TTovikRenderNodeFactory m_text;
    TTovikRenderBlockClassRef m_context;
};
