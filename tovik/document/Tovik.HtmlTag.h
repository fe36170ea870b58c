// The element of every HTML tag and the base of every tag element kind. It keeps the tag, the
// attributes with the class list and id, its own declaration block (into which the cascade merges
// every rule that applies, the presentational attributes and the style attribute), the dynamic
// pseudo-classes that are on, and the bookkeeping that lets a restyle redo the element's CSS
// counters. It matches selectors against itself and its surroundings, applies style sheets in
// cascade order, restyles itself after a change of state, and passes mouse state and clicks up its
// ancestor chain.
//
// Selector match results are bit sets (kTovikMatch*). While style sheets are applied, dynamic
// pseudo-classes are not evaluated: they set the dynamic bit, and a rule whose match has it applies
// only when it also matches with them evaluated. Every selector that matched is remembered as a used
// selector, so that a change of hover, press or focus restyles only the elements whose selectors
// now match differently.
//
// Element kinds map their presentational attributes in ParseOwnAttributes. ParseAttributes does
// that for the element and its whole subtree, at document build and rebuild; a restyle remaps only
// the restyled element's own attributes. Work that must happen once per build, such as a style
// element handing its text to the document, belongs in an override of ParseAttributes, not in
// ParseOwnAttributes. Live state that the user changes (a checkbox's tick, a range's value) is never
// read there, since both run again at every restyle and rebuild: the element takes it from its
// attribute in OnAttrChanged.
#pragma once

#include "Tovik.Element.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TTovikContainer;
class TTovikCssProperties;
class TTovikRenderNode;

// What one walk of a style sheet over the tree remembers about the children of each parent, so
// that rules whose selectors look at earlier siblings cost time linear in the siblings: for the
// left part of a subsequent-sibling combinator, how far the earlier children were tried and the
// first one that matched (or whose failure ended the search), which holds for every later child;
// and for :nth-child(An+B of S) and :nth-last-child(An+B of S), the positions among the children
// that S matches, counted once. The tree and the state of the dynamic pseudo-classes stay as they
// are during a walk; the outermost ApplyStylesheet makes one for the document (a Scope) and drops
// it at its end, and a restyle after a change of state matches without one. A parent whose child
// list changed size meanwhile is looked at afresh.
class TTovikMatchMemo {
public:
    // The document's memo while the scope lives, unless it already has one.
    class TScope {
    public:
        explicit TScope(TTovikDocument* document);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TTovikDocument* m_document = nullptr;
        std::unique_ptr<TTovikMatchMemo> m_memo;
    };

    // A search of the children of a parent for the first one that a selector matches: the children
    // before Tried were tried; Stop is the child whose match or failure ended it (-1 while none).
    struct TSiblingSearch {
        std::ptrdiff_t Tried = 0;
        std::ptrdiff_t Stop = -1;
        TTovikMatchResult Result = 0;
        uint8_t Failure = 0;
        std::size_t ChildCount = 0;
    };
    // The search of parent's children for selector; a new one when there is none or the children
    // changed in number. It stays where it is while other searches are added.
    TSiblingSearch& SiblingSearch(const TTovikElement* parent, const TTovikCssSelector* selector, bool applyPseudo);
    // The positions of parent's children among those that the list matches (0 for a child it does
    // not match), with the number of children it matches last; null when they are not counted yet
    // or the children changed in number.
    const std::vector<int64_t>* NthPositions(const TTovikElement* parent, const TTovikCssSelectorList* list) const;
    const std::vector<int64_t>& SetNthPositions(const TTovikElement* parent, const TTovikCssSelectorList* list,
                                                std::vector<int64_t> positions);

private:
    struct TKey {
        const void* Parent;
        const void* Selector;
        bool ApplyPseudo;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& key) const;
    };
    std::unordered_map<TKey, TSiblingSearch, TKeyHash> m_searches;
    std::unordered_map<TKey, std::vector<int64_t>, TKeyHash> m_positions;
};

class TTovikHtmlTag : public TTovikElement {
public:
    explicit TTovikHtmlTag(TTovikDocument* document);
    ~TTovikHtmlTag() override;

    // The element's own declaration block: the values of the rules that apply, referred to, and the
    // element's own (presentational attributes, style attribute, substituted var() values), held.
    TTovikStyle OwnStyle;

    const TTovikAttributeMap& Attributes() const { return m_attributes; }
    // Sets every attribute of the map, as SetAttr does for each in turn; the map's names and values
    // become the element's own without a copy when it has no attributes yet.
    void SetAttributes(TTovikAttributeMap&& attributes);
    // The class attribute (named in any case) split at white space, lower-cased in quirks mode;
    // made when asked.
    std::vector<std::string> ClassNames() const;
    // The class names interned as written, sorted.
    const TTovikPoolVector<int32_t>& ClassIds() const { return m_classIds; }
    // The dynamic pseudo-classes that are on.
    const std::vector<int32_t>& PseudoClasses() const { return m_pseudoClasses; }

    // The document's quirks mode; no quirks without a document.
    TTovikDocumentMode GetDocumentMode() const;
    // The document's container, or null.
    TTovikContainer* GetDocContainer() const;
    // The :lang() test, which reads the root element's lang attribute; false without a document.
    bool MatchDocLang(std::string_view language) const;

    // The ::before child (the first child, when it is one) or ::after child (the last); a new one
    // when there is none and create is set, else null.
    TTovikElement* GetElementBefore(bool create);
    TTovikElement* GetElementAfter(bool create);
    // The index of child among the children, -1 when it is none of them (constant time: the
    // children keep their indexes).
    std::ptrdiff_t ChildIndex(const TTovikElement* child);

    // The value of an attribute as set, or null.
    const TTovikPoolString* FindAttr(std::string_view name) const;
    TTovikMatchResult SelectPseudoClass(const TTovikAttrSelector& selector);
    TTovikMatchResult SelectAttribute(const TTovikAttrSelector& selector) const;
    // Every child is a comment, a generated element or a text element without text.
    bool IsEmptyForSelector() const;
    // button, fieldset, input, optgroup, option, select or textarea.
    bool IsDisableableType() const;
    // A disableable element with its own disabled attribute, or inside a disabled fieldset but not in
    // that fieldset's first legend.
    bool IsEffectivelyDisabled() const;

    // Counter bookkeeping of a restyle: Begin undoes the element's increments and sets its resets
    // aside; the blocks merged meanwhile record new ones; End moves the counters by the difference.
    void BeginCounterRestyle();
    void EndCounterRestyle();
    // Applies the counter-reset and counter-increment of a block merged into the own style.
    void HandleCounterProperties(const TTovikStyle& style);
    // Whether the merged blocks reset or increment some counter.
    bool DeclaresCounters() const { return m_resets != nullptr || m_increments != nullptr; }
    // Resets, then increments, the counters as the merged blocks recorded it; the document's new
    // numbering of every counter calls it in document order.
    void ApplyRecordedCounters();

    // A custom property's token list from this element or its nearest HTML ancestor; true and the
    // list (still owned by its block) when there is one.
    bool GetCustomProperty(int32_t id, const TTovikCssTokenList*& tokens) const;

    // ---- Typed property getters ----
    // The element's value of a property as computing its style reads it: the value of the getter's
    // kind in the own style; otherwise, when the property is inherited or declared inherit and the
    // element has a parent, the parent's computed field; otherwise the default. field names that
    // field of the parent's computed style: a pointer to a member of TTovikCssProperties, or a
    // function of it for a nested field.
    template <typename TField>
    int32_t GetPropertyInt(int32_t id, bool inherited, int32_t defaultValue, TField field) const {
        return GetTypedProperty<int32_t>(id, inherited, pkInt, &TTovikPropertyValue::IntVal, defaultValue, field);
    }
    template <typename TField>
    TTovikCssLength GetPropertyLength(int32_t id, bool inherited, const TTovikCssLength& defaultValue,
                                      TField field) const {
        return GetTypedProperty<TTovikCssLength>(id, inherited, pkLength, &TTovikPropertyValue::LengthVal, defaultValue,
                                                 field);
    }
    template <typename TField>
    TTovikWebColor GetPropertyColor(int32_t id, bool inherited, const TTovikWebColor& defaultValue,
                                    TField field) const {
        return GetTypedProperty<TTovikWebColor>(id, inherited, pkColor, &TTovikPropertyValue::ColorVal, defaultValue,
                                                field);
    }
    template <typename TField>
    std::string GetPropertyString(int32_t id, bool inherited, std::string_view defaultValue, TField field) const {
        return GetTypedProperty<std::string>(id, inherited, pkString, &TTovikPropertyValue::StrVal, defaultValue,
                                             field);
    }
    template <typename TField>
    float GetPropertyFloat(int32_t id, bool inherited, float defaultValue, TField field) const {
        return GetTypedProperty<float>(id, inherited, pkFloat, &TTovikPropertyValue::FloatVal, defaultValue, field);
    }
    // The own style's length list (which it keeps owning); never inherited.
    const std::vector<TTovikCssLength>* GetPropertyLengthVector(int32_t id,
                                                                const std::vector<TTovikCssLength>* defaultValue) const;

    // ---- Computing the style ----
    // An element of parent's document styled by the declarations (its tag stays unset): its parent
    // link is set, though it is not one of the parent's children, and its style is computed at once.
    // The caller registers it with the document.
    static std::unique_ptr<TTovikHtmlTag> CreateAnonymous(TTovikElement* parent, std::string_view declarations);

    // Maps the element's own presentational attributes into its own style and re-reads its live
    // state from its attributes. A plain HTML element has none.
    virtual void ParseOwnAttributes();

    // ---- Presentational attributes ----
    // Each adds one declaration (never important) to the own style when the text allows it:
    // n px for a non-negative integer text;
    void MapToPixelLengthProperty(int32_t property, std::string_view text);
    // n px, or defaultValue px when the text holds no integer;
    void MapToPixelLengthPropertyWithDefault(int32_t property, std::string_view text, int32_t defaultValue);
    // v % for a text ending in "%", else v px, for a non-negative number (and a non-zero one);
    void MapToDimensionProperty(int32_t property, std::string_view text);
    void MapToDimensionPropertyIgnoreZero(int32_t property, std::string_view text);
    // text-align: center, left and right (any case) become their -webkit- forms, which align the
    // block children too; any other text is passed as written.
    void MapAlignToTextAlign(std::string_view text);
    // Removes the attribute's entry (the name as given); the class list and id stay as they are.
    void RemoveAttr(std::string_view name);
    // Runs after SetAttr or RemoveAttr changed an attribute, with the name in ASCII lower case. The
    // form controls keep their live state (checked state, value) here: the attribute sets it while
    // the user has not changed the control, never a restyle or rebuild. A plain element does
    // nothing.
    virtual void OnAttrChanged(std::string_view name);

    // ---- Painting ----
    // The box's background and borders, then, for a list item, its marker (clipped to the content
    // box when overflow is not visible). item is the element's box; its content box lies at
    // (x, y) + its position. A clip, when given, is the area being painted.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    // An inline box or table row paints each of its line fragments: background layers, borders (the
    // left edge on the first fragment only, the right one on the last) and text decorations broken
    // around replaced children. Any other box paints its background layers (the root's fill the
    // clip), borders and outline.
    void DrawBackground(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    // The computed background unless it paints nothing. Unless ownOnly: an empty root takes the
    // background of its body child, and a body whose parent has none of its own paints none.
    const TTovikBackground* GetBackground(bool ownOnly) override;
    // The marker of list item number index in the element's list-style-type.
    std::string GetListMarkerText(int32_t index) const;
    // The list-item marker beside the content box (document coordinates): a bullet, an image or
    // the item's number followed by ".".
    void DrawListMarker(uint64_t hdc, const TTovikPosition& content, const TTovikRenderNode& item);

    bool AppendChild(TTovikElement* element) override;
    bool InsertBefore(TTovikElement* element, TTovikElement* reference) override;
    bool RemoveChild(TTovikElement* element) override;
    void ClearRecursive() override;
    int32_t GetId() const override { return m_id; }
    int32_t GetTag() const override { return m_tag; }
    std::string_view GetTagName() const override;
    void SetTagName(std::string_view name) override;
    void SetAttr(std::string_view name, std::string_view value) override;
    std::string GetAttr(std::string_view name, std::string_view defaultValue) const override;
    TTovikHtmlTag* AsHtmlTag() override { return this; }
    using TTovikElement::AsHtmlTag;
    void ApplyStylesheet(const TTovikStylesheet& sheet) override;
    void RefreshStyles() override;
    // Adds the style attribute to the own style, substitutes var() references, computes the style
    // (marking the render tree dirty when the display changed) and, when recursive, that of every
    // child.
    void ComputeStyles(bool recursive) override;
    TTovikMatchResult Select(const TTovikCssSelectorList& list, bool applyPseudo) override;
    // A generated element also matches, with its decorated element's result, the rules that the
    // decorated element matches for its kind of pseudo-element.
    TTovikMatchResult SelectSel(const TTovikCssSelector& selector, bool applyPseudo) override;
    TTovikMatchResult SelectCompound(const TTovikCompoundSelector& compound, bool applyPseudo) override;
    TTovikElement* FindAncestor(const TTovikCssSelector& selector, bool applyPseudo, bool* isDynamic) override;
    TTovikElement* FindAdjacentSibling(const TTovikElement* element, const TTovikCssSelector& selector,
                                       bool applyPseudo, bool* isDynamic) override;
    TTovikElement* FindSibling(const TTovikElement* element, const TTovikCssSelector& selector, bool applyPseudo,
                               bool* isDynamic) override;
    bool SetPseudoClass(int32_t id, bool on) override;
    bool OnMouseOver() override;
    bool OnMouseLeave() override;
    bool OnLButtonDown() override;
    bool OnLButtonUp(bool click) override;
    void OnClick() override;
    void GetText(std::string& text) const override;
    void SetTextContent(std::string_view text) override;
    void ParseAttributes() override;
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    void AddStyle(const TTovikStyle& style) override;
    // Merges the block of a style rule that applies, as AddStyle does, but the own style refers to
    // the block's values instead of copying them: the rule's style sheet keeps them unchanged, and
    // outlives the element's declarations (a rebuild clears them before it drops the author sheet).
    virtual void AddRuleStyle(const TTovikStyle& block);
    void SelectAll(const TTovikCssSelector& selector, std::vector<TTovikElement*>& result) override;
    bool IsNthChild(const TTovikElement* element, int32_t a, int32_t b, bool ofType,
                    const TTovikCssSelectorList* of) override;
    bool IsNthLastChild(const TTovikElement* element, int32_t a, int32_t b, bool ofType,
                        const TTovikCssSelectorList* of) override;
    bool IsOnlyChild(const TTovikElement* element, bool ofType) override;
    void ResetStyle() override;
    std::string DumpGetName() const override;

    const TTovikStyle* DeclaredStyle() const override { return &OwnStyle; }

private:
    // Adds the style attribute's declarations to the own style, charging the heap memory they take
    // to the budget of the page being built, if any.
    void AddStyleAttribute(std::string_view text);
    // What setting an attribute changes besides the map: the class ids, the id and the element's
    // live state.
    void AttrSet(std::string_view name, std::string_view value);
    void DrawFragments(uint64_t hdc, float x, float y, const TTovikPosition* clip, const TTovikRenderNode& item,
                       TTovikContainer& container);
    void DrawBox(uint64_t hdc, float x, float y, const TTovikPosition* clip, const TTovikRenderNode& item,
                 TTovikContainer& container);

    // The parent whose computed field a getter takes: set when the own style holds inherit, or the
    // property inherits and the own style holds nothing of the getter's kind. Null without a parent.
    const TTovikElement* InheritsFrom(const TTovikPropertyValue& value, bool inherited) const {
        return inherited || value.Kind == pkInherit ? Parent() : nullptr;
    }
    // The typed getters: the own value when it is of kind (read through member), else the parent's
    // field where InheritsFrom names a parent, else the default.
    template <typename TResult, typename TMember, typename TDefault, typename TField>
    TResult GetTypedProperty(int32_t id, bool inherited, TTovikPropertyKind kind, TMember member,
                             const TDefault& defaultValue, TField field) const {
        const TTovikPropertyValue& value = OwnStyle.GetProperty(id);
        if (value.Kind == kind)
            return value.*member;
        if (const TTovikElement* parent = InheritsFrom(value, inherited))
            return static_cast<TResult>(std::invoke(field, parent->Css()));
        return TResult(defaultValue);
    }

    // How a selector failed to match; lets a search for an ancestor or sibling stop as soon as no
    // other element could match either, which keeps selectors with many combinators linear in the
    // depth of the tree.
    enum TMatchFailure : uint8_t {
        mfLocal,       // another element might still match
        mfAllSiblings, // no sibling of this element can match
        mfCompletely,  // neither can any ancestor, nor any sibling of one
    };

    // SelectSel, telling on failure how far it reaches.
    TTovikMatchResult MatchSelector(const TTovikCssSelector& selector, bool applyPseudo, TMatchFailure& failure);
    // The nearest ancestor, and the matching preceding sibling of child, that the selector matches;
    // their match result, or 0 with the failure.
    TTovikHtmlTag* MatchAncestor(const TTovikCssSelector& selector, bool applyPseudo, TTovikMatchResult& result,
                                 TMatchFailure& failure);
    TTovikHtmlTag* MatchAdjacentSibling(const TTovikElement* child, const TTovikCssSelector& selector, bool applyPseudo,
                                        TTovikMatchResult& result, TMatchFailure& failure);
    TTovikHtmlTag* MatchSibling(const TTovikElement* child, const TTovikCssSelector& selector, bool applyPseudo,
                                TTovikMatchResult& result, TMatchFailure& failure);
    // The sheet's rules that may match the element, in cascade order: with the sheet's index those
    // filed under its tag, classes and id and the universal ones, sorted by specificity and source
    // order; without it every rule in source order whose rightmost tag is the element's or universal.
    void GatherCandidates(const TTovikStylesheet& sheet, TTovikCssSelectorArray& candidates) const;
    // Matches the sheet against the element alone, merging the blocks of the rules that apply and
    // recording the used selectors.
    void MatchSheet(const TTovikStylesheet& sheet);
    // Applies the selector's block when it matches, recording it in used.
    void ApplySelector(const TTovikCssSelector& selector, TTovikUsedSelectorList& used);
    // A ::before or ::after rule that matched, in a sheet or a restyle: its block goes to the
    // generated element of the kind (the element itself when it is one).
    void ApplyPseudoElementRule(const TTovikCssSelector& selector, TTovikMatchResult result, bool fromSheet);
    // After a restyle applied the used selectors: makes (and styles) the ::before ([0]) or ::after
    // ([1]) that the rules now applied give and that is missing, and retires one that they no longer
    // give.
    void UpdateGenerated(const std::array<bool, 2>& wanted);
    // The position test of the nth pseudo-classes over the children from first to last.
    template <typename TIterator>
    static bool IsNthFrom(TIterator first, TIterator last, const TTovikElement* element, int32_t a, int32_t b,
                          bool ofType, const TTovikCssSelectorList* of);
    // During a sheet's walk: the positions of the children among those that of matches, with their
    // number last (see TTovikMatchMemo); null outside a walk.
    const std::vector<int64_t>* OfPositions(const TTovikCssSelectorList& of);
    // Whether the counting walks of the nth tests count child.
    static bool CountsForNth(const TTovikElement* child, const TTovikElement* element, bool ofType,
                             const TTovikCssSelectorList* of);
    // Sets or clears the pseudo-class on the element and every ancestor; true when any changed.
    bool SetPseudoClassUp(int32_t id, bool on);

    int32_t m_tag = -1;
    int32_t m_id = -1;
    TTovikPoolVector<int32_t> m_classIds;
    TTovikAttributeMap m_attributes;
    std::vector<int32_t> m_pseudoClasses;
    std::unique_ptr<TTovikCounterMap> m_increments;
    std::unique_ptr<TTovikCounterMap> m_resets;
    std::unique_ptr<TTovikCounterMap> m_previousResets;
    bool m_restyling = false;

    // What the style sharing of a cascade keeps on the element; cleared when the cascade ends.
    friend class TTovikStyleSharing;
    TTovikHtmlTag* m_cascadeTwin = nullptr;
    uint8_t m_sharing = 0;
};

template <typename TField>
TTovikWebColor TTovikCssProperties::GetColorProperty(const TTovikHtmlTag* element, int32_t id, bool inherited,
                                                     const TTovikWebColor& defaultColor, TField field) const {
    const TTovikWebColor color = element->GetPropertyColor(id, inherited, defaultColor, field);
    return color.IsCurrentColor ? Color : color;
}

// The number readers of the presentational attributes, which trim space, line feed, carriage
// return, tab and form feed and never look at the locale. A non-negative integer: the leading
// digits (false without any, or when the value does not fit 32 bits).
bool ParseNonNegativeInteger(std::string_view text, int32_t& value);
// A non-negative dimension: the leading run of digits and points, a trailing "%" making it a
// percentage; false for an empty or malformed number.
bool ParseDimensionValue(std::string_view text, float& value, bool& isPercent);
// The same, false for zero too.
bool ParseNonZeroDimensionValue(std::string_view text, float& value, bool& isPercent);

// The text decorations of css (underline, overline, line-through, each a line of width 1 in the
// decoration colour, or the text colour for currentColor) along x1 to x2 of a line whose content
// top is top.
void TovikDrawTextDecorations(TTovikContainer& container, uint64_t hdc, const TTovikCssProperties& css, float x1,
                              float x2, float top);

// Whether list holds value (a linear search), or the ascending list holds it (a binary search).
bool ListContainsInt(const std::vector<int32_t>& list, int32_t value);
bool ListContainsIntSorted(std::span<const int32_t> list, int32_t value);
