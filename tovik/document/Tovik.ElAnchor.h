// The link element (a): an anchor with an href matches :link and tells the container when it is
// clicked, before the click goes on to the element's ancestors like any other.
#pragma once

#include "Tovik.HtmlTag.h"

class TTovikElAnchor : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    // An anchor with an href takes the :link pseudo-class (never dropped again) before the sheet is
    // matched.
    void ApplyStylesheet(const TTovikStylesheet& sheet) override;
    // The container's OnAnchorClick with the href, when there is one; then the click as any
    // element's.
    void OnClick() override;
};
