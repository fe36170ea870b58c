// Computing an HTML element's style: the list getter of the typed property getters, the style
// computation of an element and its subtree, and the anonymous boxes of the table repair.
#include "Tovik.Document.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"
#include "Tovik.StyleSharing.h"

const std::vector<TTovikCssLength>*
TTovikHtmlTag::GetPropertyLengthVector(int32_t id, const std::vector<TTovikCssLength>* defaultValue) const {
    const TTovikPropertyValue& value = OwnStyle.GetProperty(id);
    return value.Kind == pkLengthVec ? &value.LengthVec() : defaultValue;
}

void TTovikHtmlTag::ComputeStyles(bool recursive) {
    const TTovikDisplay display = Css().Display;
    TTovikStyleSharing* sharing = GetDocument() != nullptr ? GetDocument()->StyleSharing : nullptr;
    if (sharing == nullptr || !sharing->TakesComputedStyle(*this)) {
        // The style attribute comes last in the cascade; adding it again on every computation
        // stores the same values above everything merged before.
        if (const TTovikPoolString* style = FindAttr("style"); style != nullptr && !style->empty())
            AddStyleAttribute(*style);
        OwnStyle.SubstVars(this, GetDocument() != nullptr ? &GetDocument()->VarCache : nullptr);
        if (sharing == nullptr || !sharing->TakesEqualStyle(*this))
            CssW().Compute(this, GetDocument());
    }
    if (sharing != nullptr)
        sharing->Styled(*this);
    if (Css().Display != display && GetDocument() != nullptr)
        GetDocument()->MarkRenderTreeDirty();
    if (!recursive)
        return;
    // By index: computing a child never changes this element's child list, but stays safe if it
    // did.
    for (std::size_t i = 0; i < Children().size(); ++i)
        Children()[i]->ComputeStyles(true);
}

void TTovikHtmlTag::AddStyleAttribute(std::string_view text) {
    // The values parsed from the attribute keep their strings and token lists on the heap, not in
    // the document's pool: while the page is built, with the pool charged to the page's budget,
    // what they add is charged to it as well, so that a page of many elements with long style
    // attributes stops at the same limit as one whose memory lies in its pool. Charged once for
    // the build and not credited: the budget ends with the build, and the values live on.
    const TTovikPool* pool = TTovikPool::Current();
    TTovikPoolBudget* budget = pool != nullptr ? pool->Budget() : nullptr;
    if (budget == nullptr) {
        OwnStyle.Add(text, "");
        return;
    }
    const std::size_t before = OwnStyle.OwnHeapBytes();
    OwnStyle.Add(text, "");
    const std::size_t after = OwnStyle.OwnHeapBytes();
    if (after > before)
        budget->Charge(after - before);
}

std::unique_ptr<TTovikHtmlTag> TTovikHtmlTag::CreateAnonymous(TTovikElement* parent, std::string_view declarations) {
    auto element = std::make_unique<TTovikHtmlTag>(parent != nullptr ? parent->GetDocument() : nullptr);
    TTovikStyle style;
    style.Add(declarations, "");
    element->AddStyle(style);
    element->SetParent(parent);
    element->ComputeStyles(false);
    return element;
}
