/*
 * Keeps the open state and the open attribute in step, and uses that state to decide which
 * children get a style.
 */
#include "Tovik.ElDetails.h"

#include "Tovik.Document.h"
#include "Tovik.StringId.h"

void TTovikElDetails::Toggle() {
    m_open = !m_open;
    if (m_open)
        SetAttr("open", "");
    else
        RemoveAttr("open");
    if (GetDocument() != nullptr)
        GetDocument()->Changed();
}

void TTovikElDetails::ParseOwnAttributes() {
    m_open = FindAttr("open") != nullptr;
}

void TTovikElDetails::ComputeStyles(bool recursive) {
    // Not recursive, so that the loop below can leave out the hidden children.
    TTovikHtmlTag::ComputeStyles(false);
    if (!recursive)
        return;
    for (std::size_t i = 0; i < Children().size(); ++i) {
        TTovikElement* child = Children()[i];
        if (HidesChild(child))
            child->CssW().Display = tdNone;
        else
            child->ComputeStyles(true);
    }
}

bool TTovikElDetails::HidesChild(const TTovikElement* child) const {
    if (m_open)
        return false;
    const TTovikHtmlTag* tag = child->AsHtmlTag();
    // Text has no tag, so it counts as hidden.
    return tag == nullptr || tag->GetTag() != tsid_summary;
}

void TTovikElSummary::OnClick() {
    if (auto* details = dynamic_cast<TTovikElDetails*>(Parent())) {
        details->Toggle();
        return;
    }
    TTovikHtmlTag::OnClick();
}
