// The parse nodes, the formatting marker and the parser's string routines. The tokenizer is in
// Tovik.HtmlParser.Tokenizer.cpp.
#include "Tovik.HtmlParser.h"

#include "Tovik.Utils.h"

#include <algorithm>

namespace {

std::unique_ptr<TTovikHtmlNode> g_formattingMarker;

} // namespace

TTovikHtmlNode::TTovikHtmlNode(TTovikHtmlNodeType nodeType) : NodeType(nodeType) {}

TTovikHtmlNode::~TTovikHtmlNode() {
    // Frees the subtree without recursing and without allocating (a destructor that needs memory
    // could not free a tree built until memory ran out): the walk goes down through the last
    // child of each node, taking it out of its parent's list, and frees a node once it has no
    // children left, going back up through the parent link.
    TTovikHtmlNode* node = this;
    while (true) {
        if (!node->m_children.empty()) {
            TTovikHtmlNode* child = node->m_children.back().release();
            node->m_children.pop_back();
            child->m_parent = node;
            node = child;
            continue;
        }
        if (node == this)
            break;
        TTovikHtmlNode* parent = node->m_parent;
        delete node;
        node = parent;
    }
}

std::unique_ptr<TTovikHtmlNode> TTovikHtmlNode::Detach(TTovikHtmlNode* child) {
    if (child->m_parent == nullptr)
        return std::unique_ptr<TTovikHtmlNode>(child);
    return child->m_parent->RemoveChild(child);
}

TTovikHtmlNode* TTovikHtmlNode::AppendChild(TTovikHtmlNode* child) {
    std::unique_ptr<TTovikHtmlNode> owned = Detach(child);
    owned->m_parent = this;
    m_children.push_back(std::move(owned));
    return child;
}

void TTovikHtmlNode::AdoptAllChildrenFrom(TTovikHtmlNode* other) {
    if (other == nullptr || other == this)
        return;
    for (std::unique_ptr<TTovikHtmlNode>& child : other->m_children) {
        child->m_parent = this;
        m_children.push_back(std::move(child));
    }
    other->m_children.clear();
}

std::unique_ptr<TTovikHtmlNode> TTovikHtmlNode::RemoveChild(TTovikHtmlNode* child) {
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [child](const std::unique_ptr<TTovikHtmlNode>& c) { return c.get() == child; });
    if (found == m_children.end())
        return nullptr;
    std::unique_ptr<TTovikHtmlNode> owned = std::move(*found);
    m_children.erase(found);
    owned->m_parent = nullptr;
    return owned;
}

void TTovikHtmlNode::InsertChildBefore(TTovikHtmlNode* child, TTovikHtmlNode* reference) {
    std::unique_ptr<TTovikHtmlNode> owned = Detach(child);
    owned->m_parent = this;
    // The reference is looked up after the child left: when both share this parent, the index of
    // the reference may have moved.
    const auto at =
        std::find_if(m_children.begin(), m_children.end(),
                     [reference](const std::unique_ptr<TTovikHtmlNode>& c) { return c.get() == reference; });
    m_children.insert(at, std::move(owned));
}

std::string_view TTovikHtmlNode::GetAttribute(std::string_view name) const {
    for (const TTovikHtmlAttribute& attribute : Attributes)
        if (attribute.Name == name)
            return attribute.Value;
    return {};
}

bool TTovikHtmlNode::HasAttribute(std::string_view name) const {
    return std::any_of(
        Attributes.begin(), Attributes.end(),
        [name](const TTovikHtmlAttribute& attribute) { return attribute.Name == name; });
}

std::unique_ptr<TTovikHtmlNode> TTovikHtmlNode::CloneShallow() const {
    auto clone = std::make_unique<TTovikHtmlNode>(NodeType);
    clone->Name = Name;
    clone->Data = Data;
    clone->Namespace = Namespace;
    clone->Attributes = Attributes;
    return clone;
}

TTovikHtmlNode* TovikFormattingMarker() {
    return g_formattingMarker.get();
}

bool StrEqI(std::string_view a, std::string_view b) {
    return TovikEqualI(a, b);
}

bool TagIn(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string LowerStr(std::string_view s) {
    return TovikLowerCase(s);
}

void InitHtmlParser() {
    g_formattingMarker = std::make_unique<TTovikHtmlNode>(hntComment);
    g_formattingMarker->Name = "#marker";
}

void FinalizeHtmlParser() {
    g_formattingMarker.reset();
}
