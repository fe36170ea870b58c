/*
 * Appends nodes to the tree's list and hands out raw pointers, which survive the list's growth
 * because each node is its own heap allocation.
 */
#include "FakeStyleTree.h"

TFakeStyleNode* TFakeStyleTree::Element(const TFakeStyleNode* parent, std::string_view declarations,
                                        std::string_view baseUrl) {
    TFakeStyleNode* node = m_nodes.emplace_back(std::make_unique<TFakeStyleNode>(parent, true)).get();
    node->Style.Add(declarations, baseUrl);
    return node;
}

TFakeStyleNode* TFakeStyleTree::Text(const TFakeStyleNode* parent) {
    return m_nodes.emplace_back(std::make_unique<TFakeStyleNode>(parent, false)).get();
}
