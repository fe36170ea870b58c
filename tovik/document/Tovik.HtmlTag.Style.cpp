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
            OwnStyle.Add(*style, "");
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

std::unique_ptr<TTovikHtmlTag> TTovikHtmlTag::CreateAnonymous(TTovikElement* parent, std::string_view declarations) {
    auto element = std::make_unique<TTovikHtmlTag>(parent != nullptr ? parent->GetDocument() : nullptr);
    TTovikStyle style;
    style.Add(declarations, "");
    element->AddStyle(style);
    element->SetParent(parent);
    element->ComputeStyles(false);
    return element;
}
