#include "Tovik.Document.h"

#include "Tovik.Container.h"
#include "Tovik.CssLength.h"
#include "Tovik.CssProperties.h"
#include "Tovik.FontDescription.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <string>

TTovikDocument::TTovikDocument(TTovikContainer* container) : Container(container) {}

TTovikDocument::~TTovikDocument() {
    // The elements, styles and boxes freed below go back to a closed pool, which keeps none of
    // them for reuse and frees its chunks together with the last of them.
    m_pool.Close();
    // Nothing may reach an element through the document while the elements are freed.
    HoveredElement = PressedElement = FocusedElement = nullptr;
    SelectionStartElement = SelectionEndElement = nullptr;
    RootElement = nullptr;
    RootRender.reset();
    if (Container != nullptr) {
        for (const auto& [key, item] : FontCache)
            if (item.Font != 0)
                Container->DeleteFont(item.Font);
        for (const std::unique_ptr<TTovikFontFaceEntry>& entry : FontFaces.Items)
            if (entry->Installed && entry->FontHandle != 0)
                Container->UninstallFont(entry->FontHandle);
    }
    FontFaces.Clear();
    SelectedElements.clear();
    RetiredElements.clear();
    Elements.clear();
    TabularItems.clear();
    FixedBoxes.clear();
    UserSheet.reset();
    MasterSheet.reset();
    AuthorSheet.reset();
    StyleTexts.clear();
}

void TTovikDocument::AddStyleSheet(std::string_view text, std::string_view baseUrl, std::string_view media) {
    if (!text.empty())
        StyleTexts.push_back({std::string(text), std::string(baseUrl), std::string(media)});
}

float TTovikDocument::ToPixels(const TTovikCssLength& length, const TTovikFontMetrics& metrics, float base) const {
    if (length.IsPredefined())
        return 0;
    // calc() and min()/max()/clamp() resolve their percentage parts against the base too.
    if (length.Units() == cssUnitsPercentage || length.Units() == cssUnitsCalc)
        return SanitizePixels(length.CalcPercent(base));
    switch (length.Units()) {
    case cssUnitsRem:
    case cssUnitsVw:
    case cssUnitsVh:
    case cssUnitsVmin:
    case cssUnitsVmax:
    case cssUnitsCqw:
    case cssUnitsCqh:
    case cssUnitsCqi:
    case cssUnitsCqb:
    case cssUnitsCqmin:
    case cssUnitsCqmax:
        break;
    default: {
        // Every other unit converts from the number and the font metrics alone: every box asks for
        // its margins, paddings and borders, so the document's context is filled only for the
        // units that read it.
        static const TComputeContext kNoContext{};
        return CtxToPixels(length, metrics, kNoContext);
    }
    }
    TComputeContext context{};
    context.Container = Container;
    context.MediaFeatures = MediaFeatures;
    context.RootFontSize = RootElement != nullptr ? RootElement->Css().FontSize.Val() : 16.0f;
    context.ViewportRead = &StylesReadViewport;
    return CtxToPixels(length, metrics, context);
}

bool TTovikDocument::CheckMediaChanged() {
    if (Container == nullptr)
        return false;
    TTovikMediaFeatures current;
    current.Init();
    Container->GetMediaFeatures(current);
    for (const TTovikStylesheet* sheet : {AuthorSheet.get(), MasterSheet.get(), UserSheet.get()})
        if (sheet->WouldMediaChange(MediaFeatures, current))
            return true;
    return false;
}

bool TTovikDocument::ViewportChanged() const {
    if (Container == nullptr || !StylesReadViewport)
        return false;
    TTovikMediaFeatures current;
    current.Init();
    Container->GetMediaFeatures(current);
    return current.Width != MediaFeatures.Width || current.Height != MediaFeatures.Height;
}

uint64_t TTovikDocument::GetFont(const TTovikFontDescription& description, TTovikFontMetrics& metrics) {
    if (description.Size == 0) {
        metrics = {};
        return 0;
    }
    const auto it = FontCache.find(description.Hash());
    if (it == FontCache.end())
        return AddFont(description, metrics);
    metrics = it->second.Metrics;
    return it->second.Font;
}

uint64_t TTovikDocument::AddFont(const TTovikFontDescription& description, TTovikFontMetrics& metrics) {
    metrics = {};
    uint64_t font = 0;
    if (Container != nullptr)
        font = Container->CreateFont(description, this, metrics);
    // A second AddFont of a description replaces the entry; the container still frees the font it
    // replaces.
    const auto [it, inserted] = FontCache.try_emplace(description.Hash(), TTovikFontItem{font, metrics});
    if (!inserted) {
        if (Container != nullptr && it->second.Font != 0 && it->second.Font != font)
            Container->DeleteFont(it->second.Font);
        it->second = {font, metrics};
    }
    return font;
}

void TTovikDocument::UnregisterElement(TTovikElement* element) {
    const TTovikElementList& children = element->Children();
    for (std::size_t i = children.size(); i-- > 0;)
        UnregisterElement(children[i]);
    ForgetElement(element);
    // The element was most likely registered late: search from the end.
    const auto it =
        std::find_if(Elements.rbegin(), Elements.rend(),
                     [element](const std::unique_ptr<TTovikElement>& owned) { return owned.get() == element; });
    if (it != Elements.rend())
        Elements.erase(std::next(it).base());
}

void TTovikDocument::ForgetElement(TTovikElement* element, TTovikElement* heir) {
    for (TTovikElement** held : {&HoveredElement, &PressedElement})
        if (*held == element)
            *held = heir;
    for (TTovikElement** reference :
         {&FocusedElement, &SelectionStartElement, &SelectionEndElement, &WordAnchor, &TitleElement})
        if (*reference == element)
            *reference = nullptr;
    if (element->Selected) {
        element->Selected = false;
        SelectedElements.erase(std::find(SelectedElements.begin(), SelectedElements.end(), element));
    }
}

void TTovikDocument::MarkRenderTreeDirty() {
    if (Rebuilding || RenderTreeDirty)
        return;
    RenderTreeDirty = true;
    if (OnChange)
        OnChange(*this);
}

bool TTovikDocument::MatchLang(std::string_view language) const {
    if (RootElement == nullptr)
        return false;
    const std::string lang = RootElement->GetAttr("lang", "");
    if (lang.empty())
        return false;
    if (TovikEqualI(lang, language))
        return true;
    return lang.size() > language.size() && lang[language.size()] == '-' &&
           TovikEqualI(std::string_view(lang).substr(0, language.size()), language);
}
