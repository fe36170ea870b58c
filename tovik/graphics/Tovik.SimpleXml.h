// The SVG renderer's small, forgiving XML reader and the tree it builds. It does not validate, drops
// namespace prefixes instead of resolving them, decodes only the character references of XML itself
// (the five predefined entities and numeric references) and never raises on malformed input: what
// it cannot read it repairs or ignores. DOCTYPE entities are expanded by the renderer before the text
// gets here; this reader skips every declaration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Values of TDOMNode::NodeType.
inline constexpr uint8_t kDomElementNode = 0;
inline constexpr uint8_t kDomTextNode = 1; // character data, CDATA content included
inline constexpr uint8_t kDomDocumentNode = 2;

// A node of the XML tree. A node owns its children; destroying a node destroys its subtree
// (iteratively, so the depth of the tree never uses the call stack). Text nodes are plain TDOMNode
// objects.
class TDOMNode {
public:
    explicit TDOMNode(uint8_t nodeType) : NodeType(nodeType) {}
    virtual ~TDOMNode();
    TDOMNode(const TDOMNode&) = delete;
    TDOMNode& operator=(const TDOMNode&) = delete;

    const uint8_t NodeType;
    std::string NodeValue; // the character data of a text node; empty for elements

    TDOMNode* FirstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    TDOMNode* LastChild() const { return m_children.empty() ? nullptr : m_children.back().get(); }
    TDOMNode* NextSibling() const { return m_nextSibling; }
    TDOMNode* PreviousSibling() const { return m_previousSibling; }
    // Null for a node outside a tree and for the root element: the document does not adopt its
    // root as a child.
    TDOMNode* ParentNode() const { return m_parentNode; }

    // Links node as the last child and takes ownership of it; returns it. A null node is ignored.
    TDOMNode* AppendChild(std::unique_ptr<TDOMNode> node);

private:
    std::vector<std::unique_ptr<TDOMNode>> m_children;
    TDOMNode* m_nextSibling = nullptr;
    TDOMNode* m_previousSibling = nullptr;
    TDOMNode* m_parentNode = nullptr;
};

// An element: its name and attributes as the reader found them.
class TDOMElement : public TDOMNode {
public:
    TDOMElement() : TDOMNode(kDomElementNode) {}

    std::string TagName;                 // without namespace prefix, in lower case
    std::vector<std::string> AttrNames;  // without namespace prefix, case kept, in document order
    std::vector<std::string> AttrValues; // parallel to AttrNames, references decoded

    // The value of the first attribute whose name equals name byte for byte; empty when there is
    // none. A repeated attribute is stored twice, and the first one wins here.
    std::string_view GetAttribute(std::string_view name) const;
};

// A parsed document: it owns its root element, and with it the whole tree.
class TXMLDocument : public TDOMNode {
public:
    explicit TXMLDocument(std::unique_ptr<TDOMElement> documentElement)
        : TDOMNode(kDomDocumentNode), DocumentElement(std::move(documentElement)) {}

    const std::unique_ptr<TDOMElement> DocumentElement;
};

// Parses XML text into a tree; null when the text holds no root element. Ill-formed UTF-8 is
// replaced by U+FFFD first. Elements nested deeper than 256 levels (the root being level 1) are kept
// without their content. Whatever follows the root element is ignored.
std::unique_ptr<TXMLDocument> TovikParseXml(std::string text);
