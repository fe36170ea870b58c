// Fuzz target of the HTML parser (tokenizer and tree builder, TovikParseHtml). It defends against
// crashes and memory errors in the tree builder's list and stack surgery (adoption agency, foster
// parenting, reconstruction, template and table modes), hangs (tokens processed again without
// end), and runaway growth of the tree.
//
// Every input is parsed as a whole document, and the tree is checked: each child names its parent,
// text nodes hold text (white-space text only white space), and the number of nodes stays within a
// fixed multiple of the input size (each token creates a bounded number of nodes). The tree is also
// printed, which walks it once more. It does not check the tree against the HTML Standard: the
// conformance vectors do that.
#include "FuzzSupport.h"
#include "Tovik.HtmlParser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Checks the tree under root and returns its number of nodes.
std::size_t CheckTree(const TTovikHtmlNode& root) {
    std::size_t count = 0;
    std::vector<const TTovikHtmlNode*> pending = {&root};
    while (!pending.empty()) {
        const TTovikHtmlNode* node = pending.back();
        pending.pop_back();
        ++count;
        if (node->NodeType == hntText)
            Check(!node->Data.empty() && !std::all_of(node->Data.begin(), node->Data.end(), IsSpace));
        if (node->NodeType == hntWhiteSpace)
            Check(std::all_of(node->Data.begin(), node->Data.end(), IsSpace));
        if (node->NodeType != hntElement && node->NodeType != hntDocument)
            Check(node->Children().empty());
        for (const auto& child : node->Children()) {
            Check(child->Parent() == node && child->NodeType != hntDocument);
            pending.push_back(child.get());
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<TTovikHtmlNode> document =
        TovikParseHtml(std::string(reinterpret_cast<const char*>(data), size));
    Check(document != nullptr && document->NodeType == hntDocument && document->Parent() == nullptr);
    // At most 16 reopened formatting elements per character, or a few clones per adoption agency
    // pass, plus html, head and body.
    Check(CheckTree(*document) <= 64 * (size + 4));
    TovikDumpHtmlTree(*document);
    return 0;
}
