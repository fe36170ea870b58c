/*
 * Swaps the eight global box factories for ones that make labelled nodes, and prints a render tree
 * as indented text. Two parallel tables pair each factory variable with its replacement by index.
 * The guard's constructor saves and overwrites through them, and its destructor writes the saved
 * values back. Nested guards must go in reverse order, since each restores what it found.
 */
#include "FakeRenderNodes.h"

#include "Tovik.Element.h"

namespace {

template <const char* Kind>
std::unique_ptr<TTovikRenderNode> Make(TTovikElement* element) {
    return std::make_unique<TFakeRenderNode>(Kind, element);
}

// Named arrays, because a string literal cannot be a template argument; their static storage also
// keeps each node's Kind view valid.
constexpr char kBlock[] = "block";
constexpr char kInline[] = "inline";
constexpr char kTable[] = "table";
constexpr char kTablePart[] = "table-part";
constexpr char kTableRow[] = "table-row";
constexpr char kText[] = "text";
constexpr char kFlex[] = "flex";
constexpr char kGrid[] = "grid";

TTovikRenderNodeFactory* const kFactories[8] = {
    &g_tovikRenderBlockClass,    &g_tovikRenderInlineClass, &g_tovikRenderTableClass, &g_tovikRenderTablePartClass,
    &g_tovikRenderTableRowClass, &g_tovikRenderTextClass,   &g_tovikRenderFlexClass,  &g_tovikRenderGridClass};
// Entry i replaces the factory at kFactories[i], so both lists must keep the same order.
const TTovikRenderNodeFactory kFakes[8] = {Make<kBlock>,    Make<kInline>, Make<kTable>, Make<kTablePart>,
                                           Make<kTableRow>, Make<kText>,   Make<kFlex>,  Make<kGrid>};

void Dump(const TTovikRenderNode& node, int depth, std::string& out) {
    out.append(std::size_t(depth) * 2, ' ');
    const auto* fake = dynamic_cast<const TFakeRenderNode*>(&node);
    out += fake != nullptr ? fake->Kind : "box";
    if (node.Element != nullptr)
        out += " " + node.Element->DumpGetName();
    out += '\n';
    for (const auto& child : node.Children())
        Dump(*child, depth + 1, out);
}

} // namespace

TFakeRenderNodes::TFakeRenderNodes() {
    for (int i = 0; i < 8; ++i) {
        m_saved[i] = *kFactories[i];
        *kFactories[i] = kFakes[i];
    }
}

TFakeRenderNodes::~TFakeRenderNodes() {
    for (int i = 0; i < 8; ++i)
        *kFactories[i] = m_saved[i];
}

std::string DumpRenderTree(const TTovikRenderNode& root) {
    std::string out;
    Dump(root, 0, out);
    return out;
}
