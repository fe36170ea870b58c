/*
 * Uses the href of a link twice: before the sheet is matched, to set the :link state, and on a
 * click, to notify the container.
 */
#include "Tovik.ElAnchor.h"

#include "Tovik.Container.h"
#include "Tovik.StringId.h"

void TTovikElAnchor::ApplyStylesheet(const TTovikStylesheet& sheet) {
    if (!GetAttr("href", "").empty())
        SetPseudoClass(tsid_link, true);
    TTovikHtmlTag::ApplyStylesheet(sheet);
}

void TTovikElAnchor::OnClick() {
    const std::string href = GetAttr("href", "");
    TTovikContainer* container = GetDocContainer();
    if (!href.empty() && container != nullptr)
        container->OnAnchorClick(href, this);
    TTovikHtmlTag::OnClick();
}
