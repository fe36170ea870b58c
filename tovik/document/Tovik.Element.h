// The node of the document tree, the base of every element kind: for now only its link to its
// parent, which the style layer's var() substitution walks (through TTovikStyleNode) to find the
// custom properties that an element inherits from its ancestors.
#pragma once

#include "Tovik.Style.h"

class TTovikElement : public TTovikStyleNode {
public:
    virtual ~TTovikElement() = default;
    TTovikElement(const TTovikElement&) = delete;
    TTovikElement& operator=(const TTovikElement&) = delete;

    // The parent element; null for the root and for an element not attached to a tree.
    TTovikElement* Parent() const { return m_parent; }

    const TTovikStyleNode* ParentNode() const override { return m_parent; }
    // Only HTML elements have a declaration block of their own.
    const TTovikStyle* DeclaredStyle() const override { return nullptr; }

protected:
    // The base class is never made on its own, only as a part of an element kind.
    explicit TTovikElement(TTovikElement* parent) : m_parent(parent) {}

private:
    TTovikElement* m_parent;
};
