// The disclosure widget: a details element shows only its summary children while it is closed, and
// a click on one of its summaries opens or closes it. Its open state follows its "open" attribute,
// which toggling writes, and a toggle restyles the whole document.
#pragma once

#include "Tovik.HtmlTag.h"

class TTovikElDetails : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    bool Open() const { return m_open; }
    // Opens or closes the element, sets or removes the open attribute, and has the document restyle
    // and rebuild.
    void Toggle();

    // Reads the open state from the attribute.
    void ParseOwnAttributes() override;
    // The element's own style, then the children's, except that a hidden child only gets display
    // none (its subtree is left as it is).
    void ComputeStyles(bool recursive) override;
    // While closed every child but the summary elements is hidden, text included.
    bool HidesChild(const TTovikElement* child) const override;

private:
    bool m_open = false;
};

class TTovikElSummary : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    // Toggles the parent details element and stops there; a summary elsewhere passes the click on as
    // any element does.
    void OnClick() override;
};
