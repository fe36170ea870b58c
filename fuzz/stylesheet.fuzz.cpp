// Fuzzes style-sheet parsing with arbitrary bytes: the text is parsed twice into one sheet (once with
// a media attribute, once as the contents of a block) with a font-face list attached and an importer
// that serves the same text for every @import, each URL its own base URL, then sorted, indexed and
// evaluated against two sets of media features. It defends against unbounded recursion on nested
// @media, @supports and @layer blocks, on @supports conditions and on imports, pointers from selectors
// to blocks or media lists the sheet does not own, query lists freed twice or never, and leaks. It
// checks invariants (consecutive Orders, each selector filed once and in cascade order, change
// reporting that agrees with WouldMediaChange), not exact results, which the unit tests pin.
#include "FuzzSupport.h"
#include "Tovik.Stylesheet.h"

#include <algorithm>
#include <set>

namespace {

template <typename T>
std::set<const T*> Owned(const std::vector<std::unique_ptr<T>>& items) {
    std::set<const T*> pointers;
    for (const auto& item : items)
        pointers.insert(item.get());
    return pointers;
}

// Lower specificity first, then lower Order.
bool InCascadeOrder(const TTovikCssSelectorArray& bucket) {
    return std::is_sorted(
        bucket.begin(), bucket.end(),
        [](const TTovikCssSelector* a, const TTovikCssSelector* b) {
            const int32_t bySpecificity = a->Specificity.Compare(b->Specificity);
            return bySpecificity != 0 ? bySpecificity < 0 : a->Order < b->Order;
        });
}

TTovikMediaFeatures Features(float width, bool dark) {
    TTovikMediaFeatures features;
    features.Init();
    features.MediaType = kMediaTypeScreen;
    features.Width = width;
    features.Height = 600;
    features.Color = 8;
    features.Resolution = 96;
    features.PrefersDark = dark;
    return features;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TTovikFontFaceRegistry registry;
    TTovikStylesheet sheet;
    sheet.FontFaces = &registry.Items;
    sheet.Import = [text](std::string& imported, std::string_view url, std::string& baseUrl) {
        imported = text;
        baseUrl = url;
    };

    auto attribute = std::make_unique<TTovikMediaQueryListList>();
    attribute->Add(TTovikMediaQueryList::ParseFromString("screen, print"));
    sheet.ParseCssStylesheet(text, "https://example.com/", tdmNoQuirks, std::move(attribute), true);
    const std::size_t first = sheet.Selectors.size();
    sheet.ParseCssStylesheet(TovikCssTokenize(text), {}, tdmQuirks, nullptr, false);

    // Orders count across both texts, in source order.
    Check(sheet.NextOrder == static_cast<int32_t>(sheet.Selectors.size()));
    for (std::size_t i = 0; i < sheet.Selectors.size(); ++i)
        Check(sheet.Selectors[i]->Order == static_cast<int32_t>(i));
    // Every pointer leads to something the sheet owns; the first text's rules have a media list.
    const auto styles = Owned(sheet.Styles);
    const auto listLists = Owned(sheet.MediaListLists);
    const auto lists = Owned(sheet.MediaLists);
    Check(sheet.MediaLists.size() == sheet.MediaListLists.size()); // one query list each
    for (std::size_t i = 0; i < sheet.Selectors.size(); ++i) {
        const TTovikCssSelector& selector = *sheet.Selectors[i];
        Check(styles.contains(selector.Style));
        Check(selector.MediaList ? listLists.contains(selector.MediaList) : i >= first);
    }
    for (const auto& listList : sheet.MediaListLists)
        for (const TTovikMediaQueryList* list : listList->Lists())
            Check(lists.contains(list));
    for (const auto& entry : registry.Items)
        Check(entry && !entry->Family.empty() && !entry->Sources.empty());
    Check(sheet.ImportCount <= kTovikMaxCssImports && sheet.ImportedBytes <= kTovikMaxImportedCssBytes);

    sheet.SortSelectors();
    std::size_t filed = sheet.Universal.size();
    Check(InCascadeOrder(sheet.Universal));
    for (const TTovikSelectorIndexMap* map : {&sheet.TagIndex, &sheet.ClassIndex, &sheet.IdIndex})
        for (const auto& [key, bucket] : *map) {
            Check(!bucket.empty() && InCascadeOrder(bucket));
            filed += bucket.size();
        }
    Check(filed == sheet.Selectors.size());

    // A change of features changes some cached result exactly when WouldMediaChange says so.
    const TTovikMediaFeatures before = Features(800, false);
    const TTovikMediaFeatures after = Features(320, true);
    sheet.ApplyMediaFeatures(before);
    std::vector<bool> used;
    for (const auto& listList : sheet.MediaListLists)
        used.push_back(listList->IsUsed());
    sheet.ApplyMediaFeatures(after);
    bool changed = false;
    for (std::size_t i = 0; i < used.size(); ++i)
        changed = changed || used[i] != sheet.MediaListLists[i]->IsUsed();
    Check(changed == sheet.WouldMediaChange(before, after));
    return 0;
}
