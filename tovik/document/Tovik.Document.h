// The engine's document: it owns every element of its tree and the render tree built from them,
// and reaches its host only through its container. This is the part that the elements use: the
// owning element list with registration and removal, the references the document keeps to
// elements (pointer state, focus, selection, title), the list of table boxes of the render tree,
// the dirty mark of the render tree, the quirks mode and the :lang() test.
#pragma once

#include "Tovik.Element.h"
#include "Tovik.RenderNode.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TTovikContainer;
struct TTovikFontDescription;

// A font the document made: the container's handle (0 for none) and its metrics.
struct TTovikFontItem {
    uint64_t Font;
    TTovikFontMetrics Metrics;
};

class TTovikDocument {
public:
    // An empty document hosted by container, which may be null (nothing is then measured, split,
    // loaded or drawn through a host).
    explicit TTovikDocument(TTovikContainer* container);
    ~TTovikDocument();
    TTovikDocument(const TTovikDocument&) = delete;
    TTovikDocument& operator=(const TTovikDocument&) = delete;

    // The root of the element tree; null when the document has no element.
    TTovikElement* RootElement = nullptr;
    // The root of the render tree; null until it is built and while it is rebuilt.
    std::unique_ptr<TTovikRenderNode> RootRender;
    // The host; not owned.
    TTovikContainer* Container;
    // Every font made for the document, by the key of its description (TTovikFontDescription::Hash).
    // The container deletes them when the document goes.
    std::unordered_map<std::string, TTovikFontItem> FontCache;
    // What media queries are evaluated against.
    TTovikMediaFeatures MediaFeatures{};
    // Set from the parser's DOCTYPE check; it never changes afterwards.
    TTovikDocumentMode Mode = tdmNoQuirks;
    // Every element of the document, parsed elements in document order (parents before their
    // children), elements made later after them. The list owns them.
    std::vector<std::unique_ptr<TTovikElement>> Elements;
    // Every table box of the current render tree; not owned.
    std::vector<TTovikRenderNode*> TabularItems;
    // Pointer, focus, title and selection state; each is cleared when its element goes.
    TTovikElement* HoveredElement = nullptr;
    TTovikElement* PressedElement = nullptr;
    TTovikElement* FocusedElement = nullptr;
    TTovikElement* TitleElement = nullptr;
    TTovikElement* SelectionStart = nullptr;
    TTovikElement* SelectionEnd = nullptr;
    TTovikElement* WordAnchor = nullptr;
    std::unordered_map<TTovikElement*, bool> SelectedSet;
    // Fired when the render tree was marked dirty and after a rebuild, with the document.
    std::function<void(TTovikDocument& sender)> OnChange;
    // Set while the render tree or the styles are rebuilt; marks are ignored meanwhile.
    bool Rebuilding = false;
    // The render tree must be rebuilt before the next layout.
    bool RenderTreeDirty = false;

    // Hands the element to the document, which owns it from now on, at the end of the list.
    template <typename T>
    T* RegisterElement(std::unique_ptr<T> element) {
        T* raw = element.get();
        Elements.push_back(std::move(element));
        return raw;
    }
    // Unregisters the element's children (last first, with their subtrees), forgets the element and
    // frees it. An element the document does not own is only forgotten, with its subtree.
    void UnregisterElement(TTovikElement* element);
    // Clears every reference the document keeps to the element.
    void ForgetElement(TTovikElement* element);

    // The font of a description with its metrics, made once per distinct description (AddFont) and
    // cached. A size of exactly 0 makes no font: 0 with zero metrics.
    uint64_t GetFont(const TTovikFontDescription& description, TTovikFontMetrics& metrics);
    // Makes the font through the container (handle 0 and zero metrics without one) and caches it.
    uint64_t AddFont(const TTovikFontDescription& description, TTovikFontMetrics& metrics);

    // Records a table box of the render tree being built.
    void AddTabular(TTovikRenderNode* item) { TabularItems.push_back(item); }
    // The render tree must be rebuilt: sets the mark and fires OnChange, unless it is set already or
    // a rebuild is running.
    void MarkRenderTreeDirty();
    // The :lang() test against the root element's lang attribute: equal without regard to ASCII
    // case, or beginning so and going on with "-" (en matches en, EN and en-GB, not eng).
    bool MatchLang(std::string_view language) const;
};
