// The element of every HTML tag and the base of every tag element kind: for now its own declaration
// block, into which the cascade merges everything that applies to the element, and the lookup of a
// custom property through the element and its ancestors.
#pragma once

#include "Tovik.Element.h"

class TTovikHtmlTag : public TTovikElement {
public:
    explicit TTovikHtmlTag(TTovikElement* parent) : TTovikElement(parent) {}

    // The element's own declaration block.
    TTovikStyle OwnStyle;

    const TTovikStyle* DeclaredStyle() const override { return &OwnStyle; }

    // The token list stored for the custom property id by this element or, failing that, by its
    // nearest ancestor, up to the first ancestor that is not an HTML element: the stored list itself,
    // which its block keeps owning, and true; null and false when there is none.
    bool GetCustomProperty(int32_t id, const TTovikCssTokenList*& tokens) const {
        tokens = TovikGetCustomProperty(this, id);
        return tokens != nullptr;
    }
};
