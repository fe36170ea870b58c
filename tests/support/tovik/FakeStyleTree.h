// A small document tree for the style layer's tests of var() substitution, without the document
// layer: HTML elements with their own declaration blocks, and nodes that are not HTML elements (a
// text node), at which custom-property lookups stop. The tree owns its nodes.
#pragma once

#include "Tovik.Style.h"

#include <memory>
#include <string_view>
#include <vector>

class TFakeStyleNode final : public TTovikStyleNode {
public:
    TFakeStyleNode(const TFakeStyleNode* parent, bool html) : m_parent(parent), m_html(html) {}

    // The node's own declaration block; only an HTML element shows it.
    TTovikStyle Style;

    const TTovikStyleNode* ParentNode() const override { return m_parent; }
    const TTovikStyle* DeclaredStyle() const override { return m_html ? &Style : nullptr; }

private:
    const TFakeStyleNode* m_parent;
    bool m_html;
};

class TFakeStyleTree {
public:
    // An HTML element under parent (null: a root) whose block holds the declarations, added with the
    // base URL. Its var() references wait until the test calls SubstVars.
    TFakeStyleNode* Element(const TFakeStyleNode* parent, std::string_view declarations = "",
                            std::string_view baseUrl = "");
    // A node under parent that is not an HTML element.
    TFakeStyleNode* Text(const TFakeStyleNode* parent);

private:
    std::vector<std::unique_ptr<TFakeStyleNode>> m_nodes;
};
