/*
 * Drives a document through its life: building, hovering, rebuilding and destruction, with its
 * links checked after each stage up to destruction. Element links are checked against the set of
 * elements the document owns, and render boxes against that same set. The render tree is also
 * dumped as text to compare two rebuilds, and the font count is read once the document is gone.
 */
#include "DocumentWorkout.h"

#include "FakeContainer.h"
#include "FakeRenderNodes.h"
#include "Tovik.Document.h"
#include "Tovik.ElBeforeAfter.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Serves the same text for every linked sheet.
class TTailContainer : public TFakeContainer {
public:
    // The view is kept without a copy, so the text behind it must outlive the container.
    explicit TTailContainer(std::string_view sheet) : m_sheet(sheet) {}

    void ImportCss(std::string& text, std::string_view url, std::string& baseUrl) override {
        text.assign(m_sheet);
        baseUrl.assign(url);
    }

private:
    std::string_view m_sheet;
};

// Unlike assert, this still stops the program in builds that define NDEBUG.
void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The children of generated content belong to their generated element, not to the document.
bool IsGeneratedChild(const TTovikElement& element) {
    return dynamic_cast<const TTovikElBeforeAfterBase*>(element.Parent()) != nullptr;
}

// A box may have no element. The parent link is checked before the walk goes into the child.
void CheckBoxes(const TTovikRenderNode& node, const std::unordered_set<const TTovikElement*>& owned) {
    Check(node.Element == nullptr || owned.count(node.Element) != 0 || IsGeneratedChild(*node.Element));
    for (const auto& child : node.Children()) {
        Check(child->Parent == &node);
        CheckBoxes(*child, owned);
    }
}

// The element tree from the root and the render tree only reach elements the document owns (or
// generated content owns), and every child names its parent.
void CheckDocument(const TTovikDocument& doc) {
    Check(!doc.Rebuilding);
    std::unordered_set<const TTovikElement*> owned;
    for (const auto& element : doc.Elements)
        owned.insert(element.get());
    if (doc.RootElement != nullptr) {
        Check(owned.count(doc.RootElement) != 0);
        // The explicit stack keeps a deeply nested element tree from using up the call stack.
        std::vector<const TTovikElement*> pending = {doc.RootElement};
        while (!pending.empty()) {
            const TTovikElement* element = pending.back();
            pending.pop_back();
            for (const TTovikElement* child : element->Children()) {
                Check(child->Parent() == element && (owned.count(child) != 0 || IsGeneratedChild(*child)));
                pending.push_back(child);
            }
        }
    }
    if (doc.RootRender != nullptr)
        CheckBoxes(*doc.RootRender, owned);
}

} // namespace

void WorkOutDocument(std::string_view input) {
    // Without a NUL, find gives npos, so the page is the whole input and the sheet stays empty.
    // "ab", NUL, "c" gives page "ab" and sheet "c".
    const std::size_t nul = input.find('\0');
    const std::string_view page = input.substr(0, nul);
    const std::string_view sheet = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    // Both are declared before the document so that they outlive it on the early return too.
    TFakeRenderNodes boxes;
    TTailContainer container(sheet);
    std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(page, &container, "", "");
    CheckDocument(*doc);
    if (doc->RootElement == nullptr)
        return;

    // The element list can't be empty here, since the root was just found in it. With 10 input
    // bytes and 4 elements, index 2 is taken.
    TTovikElement* hovered = doc->Elements[input.size() % doc->Elements.size()].get();
    if (hovered->OnMouseOver())
        doc->RootElement->FindStylesChanges(nullptr);
    CheckDocument(*doc);

    doc->Rebuild();
    CheckDocument(*doc);
    doc->RebuildRenderTree();
    CheckDocument(*doc);
    // Kept as text because the next rebuild replaces the tree it describes.
    const std::string first = doc->RootRender != nullptr ? DumpRenderTree(*doc->RootRender) : std::string();
    doc->RebuildRenderTree();
    CheckDocument(*doc);
    Check((doc->RootRender != nullptr ? DumpRenderTree(*doc->RootRender) : std::string()) == first);
    // The document has to go first, as it may hold fonts for as long as it lives.
    doc.reset();
    Check(container.FontCount() == 0);
}
