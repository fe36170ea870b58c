// The parse tree as text, in the format of the html5lib tree-construction vectors: what the
// developer tool tovik-html-dump prints and what the conformance tests compare.
#include "Tovik.HtmlParser.h"

#include <algorithm>

namespace {

// Starts an output line with "| " and two spaces per level, so depth 2 puts four spaces before the
// content. The caller appends the rest and the line feed.
void StartLine(std::string& out, std::size_t depth) {
    out += "| ";
    out.append(depth * 2, ' ');
}

void DumpDoctype(std::string& out, const TTovikHtmlDoctype& doctype) {
    StartLine(out, 0);
    out += "<!DOCTYPE ";
    out += doctype.Name;
    // One identifier is enough to print both: with a system identifier alone, an empty pair of
    // quotes stands in the public identifier's place.
    if (!doctype.PublicIdentifier.empty() || !doctype.SystemIdentifier.empty()) {
        out += " \"";
        out += doctype.PublicIdentifier;
        out += "\" \"";
        out += doctype.SystemIdentifier;
        out += "\"";
    }
    out += ">\n";
}

// Writes the node and its attributes but not its children; TovikDumpHtmlTree walks those.
void DumpNode(std::string& out, const TTovikHtmlNode& node, std::size_t depth) {
    StartLine(out, depth);
    switch (node.NodeType) {
    case hntElement: {
        out += "<";
        if (node.Namespace == tnsSvg)
            out += "svg ";
        else if (node.Namespace == tnsMathMl)
            out += "math ";
        out += node.Name;
        out += ">\n";
        std::vector<const TTovikHtmlAttribute*> attributes;
        for (const TTovikHtmlAttribute& attribute : node.Attributes)
            attributes.push_back(&attribute);
        // Pointers are sorted, so the dump is ordered by name while the tree keeps its own
        // attribute order.
        std::sort(attributes.begin(), attributes.end(),
                  [](const TTovikHtmlAttribute* a, const TTovikHtmlAttribute* b) { return a->Name < b->Name; });
        for (const TTovikHtmlAttribute* attribute : attributes) {
            StartLine(out, depth + 1);
            out += attribute->Name;
            out += "=\"";
            out += attribute->Value;
            out += "\"\n";
        }
        return;
    }
    case hntText:
    case hntWhiteSpace:
        out += "\"";
        out += node.Data;
        out += "\"\n";
        return;
    case hntComment:
        out += "<!-- ";
        out += node.Data;
        out += " -->\n";
        return;
    case hntDocument:
        out += "#document\n";
        return;
    }
}

} // namespace

std::string TovikDumpHtmlTree(const TTovikHtmlNode& node) {
    std::string out;
    const TTovikHtmlDoctype* doctype = node.NodeType == hntDocument ? node.Doctype.get() : nullptr;
    // Depth-first with an explicit stack of (node, depth), so that deep trees use no call stack.
    std::vector<std::pair<const TTovikHtmlNode*, std::size_t>> pending;
    const auto& children = node.Children();
    // Runs one step past the last child, so that a DOCTYPE whose Index equals the child count is
    // still printed. With one comment before it, Index is 1 and it comes out after child 0. The
    // minimum covers an Index beyond the present child count.
    for (std::size_t i = 0; i <= children.size(); ++i) {
        if (doctype != nullptr && std::min(doctype->Index, children.size()) == i)
            DumpDoctype(out, *doctype);
        if (i == children.size())
            break;
        pending.emplace_back(children[i].get(), 0);
        while (!pending.empty()) {
            const auto [current, depth] = pending.back();
            pending.pop_back();
            DumpNode(out, *current, depth);
            const auto& below = current->Children();
            // Pushed in reverse, so the first child is on top of the stack and the output keeps
            // document order.
            for (auto child = below.rbegin(); child != below.rend(); ++child)
                pending.emplace_back(child->get(), depth + 1);
        }
    }
    return out;
}
