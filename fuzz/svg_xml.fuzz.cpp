// Fuzz target of the SVG side's XML reader and the SVG sniffing. It defends against reads past the
// input (references, CDATA, comments and tags cut off at the end), hangs and unbounded growth
// (the tree can hold no more nodes than the input has bytes), nesting beyond the reader's limit of
// 256 levels, malformed UTF-8 leaking into the tree and broken child or sibling links. It checks
// invariants, not exact trees, which the unit tests pin.
#include "FuzzSupport.h"
#include "Tovik.Html.h"
#include "Tovik.SimpleXml.h"
#include "Tovik.Utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

void CheckUtf8(const std::string& text) {
    Check(TovikSanitizeUtf8(std::string_view(text)) == text);
}

// Walks the tree without recursion and checks every node; returns the number of nodes.
std::size_t CheckTree(const TDOMElement& root) {
    std::size_t count = 0;
    std::vector<std::pair<const TDOMNode*, std::size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        ++count;
        Check(level <= 257);
        if (node->NodeType == kDomTextNode) {
            Check(node->FirstChild() == nullptr && !node->NodeValue.empty());
            CheckUtf8(node->NodeValue);
        } else {
            Check(node->NodeType == kDomElementNode);
            const auto& element = static_cast<const TDOMElement&>(*node);
            Check(element.AttrNames.size() == element.AttrValues.size());
            CheckUtf8(element.TagName);
            for (const char c : element.TagName)
                Check(c < 'A' || c > 'Z');
            for (std::size_t i = 0; i < element.AttrNames.size(); ++i) {
                CheckUtf8(element.AttrNames[i]);
                CheckUtf8(element.AttrValues[i]);
            }
        }
        const TDOMNode* previous = nullptr;
        for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
            Check(child->ParentNode() == node && child->PreviousSibling() == previous);
            pending.emplace_back(child, level + 1);
            previous = child;
        }
        Check(node->LastChild() == previous);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::unique_ptr<TXMLDocument> document = TovikParseXml(text);
    if (document != nullptr) {
        Check(document->DocumentElement != nullptr && document->DocumentElement->ParentNode() == nullptr);
        // Every node but a text node of a white-space run takes at least two bytes ("<a", "&#x1;" and
        // the like); each of those takes at least one.
        Check(CheckTree(*document->DocumentElement) <= size);
    }

    const bool likelySvg = TovikIsLikelySvg(text);
    const bool dataLooksLikeSvg = TovikDataLooksLikeSvg(data, static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)));
    if (size <= 4096)
        Check(likelySvg == dataLooksLikeSvg);
    return 0;
}
