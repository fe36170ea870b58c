// Render boxes for tests of the document layer, which cannot link the layout library: while a
// TFakeRenderNodes guard lives, every box factory that elements use makes a TFakeRenderNode that
// knows only its kind ("block", "inline", "table", "table-part", "table-row", "text", "flex",
// "grid"); the guard puts the factories back as they were when it goes. DumpRenderTree writes a
// tree one box per line, indented two spaces per level: the kind and the element's dump name.
#pragma once

#include "Tovik.RenderNode.h"

#include <string>
#include <string_view>

class TFakeRenderNode : public TTovikRenderNode {
public:
    TFakeRenderNode(std::string_view kind, TTovikElement* element) : TTovikRenderNode(element), Kind(kind) {}

    const std::string_view Kind;
};

class TFakeRenderNodes {
public:
    TFakeRenderNodes();
    ~TFakeRenderNodes();
    TFakeRenderNodes(const TFakeRenderNodes&) = delete;
    TFakeRenderNodes& operator=(const TFakeRenderNodes&) = delete;

private:
    TTovikRenderNodeFactory m_saved[8];
};

// "block div [html_tag]" and the children below it, each line ending in a line feed.
std::string DumpRenderTree(const TTovikRenderNode& root);
