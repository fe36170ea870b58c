// The node of the document tree and the base of every element kind: the tree links, the computed
// style, the render box made for the element, the selectors that matched it when the style
// sheets were applied (kept for restyling after a change of state), and the CSS counters it
// carries. Its virtual operations are the neutral answers that the element kinds override: the
// HTML element (TTovikHtmlTag) overrides most of them and is the base of every tag element; text,
// space, comment, script and style nodes derive from this class directly.
//
// Elements are owned by their document's element list, never by their parent: a child list only
// refers to its children, and taking a child out of it does not free the child.
//
// The element is also the style layer's TTovikStyleNode, through which var() substitution finds
// the custom properties of the element's ancestors.
#pragma once

#include "Tovik.CssProperties.h"
#include "Tovik.CssSelector.h"
#include "Tovik.Pool.h"
#include "Tovik.Style.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TTovikDocument;
class TTovikElement;
class TTovikHtmlTag;
class TTovikRenderNode;
struct TTovikChildPositions;
class TTovikStylesheet;

// Attribute names (as given) to values, kept in the order the names were first set, so that an
// element written back out as markup lists them as its source did. A few attributes are looked up
// by comparing names in turn; an element with more gets an index by name.
//
// Names and values come from the pool current where they are set, as the map's lists do, so that
// what a page's attributes take is counted with the rest of its document (see TTovikPool).
class TTovikAttributeMap {
public:
    using value_type = std::pair<TTovikPoolString, TTovikPoolString>;
    using const_iterator = TTovikPoolVector<value_type>::const_iterator;

    TTovikAttributeMap() = default;
    TTovikAttributeMap(std::initializer_list<std::pair<std::string_view, std::string_view>> items);

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    // Room for count entries in all, so that filling the map allocates its list once.
    void reserve(std::size_t count) { m_items.reserve(count); }
    // The entry of the name (compared exactly), or end().
    const_iterator find(std::string_view name) const;
    // Sets the value: a new name goes last, a known one keeps its place.
    void insert_or_assign(std::string_view name, std::string_view value);
    // Adds the entry unless the name is there already; true when it was added.
    bool emplace(std::string_view name, std::string_view value);
    // The value of the name, a new empty one at the end when the name is not there.
    TTovikPoolString& operator[](std::string_view name);
    // Removes the entry; the others keep their order.
    void erase(const_iterator position);

private:
    // The most attributes looked up without the index.
    static constexpr std::size_t kUnindexed = 8;

    TTovikPoolVector<value_type> m_items;
    // Every name to its item's index once there are more than kUnindexed; empty until then.
    std::map<TTovikPoolString, std::size_t, std::less<>,
             TTovikPoolAllocator<std::pair<const TTovikPoolString, std::size_t>>>
        m_index;
};

// An element's children: the list lives in the document's pool, as the elements do.
using TTovikElementList = TTovikPoolVector<TTovikElement*>;

// A counter name id to its value.
using TTovikCounterMap = std::unordered_map<int32_t, int32_t>;

// The selectors that matched an element, in the order they were applied, each with whether its
// declarations were applied.
using TTovikUsedSelectorList = std::vector<TTovikUsedSelector>;

// The used-selector lists of one document's elements, each distinct list kept once: elements that
// match the same rules share one list, so that many rules matching many elements hold memory for
// the rules and the elements, not for every pair.
class TTovikUsedSelectorPool {
public:
    // The pool's list equal to list, made when there is none.
    std::shared_ptr<const TTovikUsedSelectorList> Share(TTovikUsedSelectorList list);
    std::size_t size() const { return m_lists.size(); }

private:
    struct THash {
        std::size_t operator()(const std::shared_ptr<const TTovikUsedSelectorList>& list) const;
    };
    struct TEqual {
        bool operator()(const std::shared_ptr<const TTovikUsedSelectorList>& a,
                        const std::shared_ptr<const TTovikUsedSelectorList>& b) const {
            return std::equal(
                a->begin(), a->end(), b->begin(), b->end(),
                [](const TTovikUsedSelector& x, const TTovikUsedSelector& y) {
                    return x.Selector == y.Selector && x.Used == y.Used;
                });
        }
    };
    std::unordered_set<std::shared_ptr<const TTovikUsedSelectorList>, THash, TEqual> m_lists;
    // The size at which lists no element holds any more are dropped.
    std::size_t m_sweepAt = 1024;
};

// The result of matching a selector against an element, a bit set; 0 is no match.
using TTovikMatchResult = uint32_t;
inline constexpr TTovikMatchResult kTovikMatchMatched = 1;
// The match relies on a dynamic pseudo-class that was not evaluated.
inline constexpr TTovikMatchResult kTovikMatchDynamic = 2;
// The rightmost compound names ::before, or ::after.
inline constexpr TTovikMatchResult kTovikMatchBefore = 16;
inline constexpr TTovikMatchResult kTovikMatchAfter = 32;

// The modifier keys held with a key, a bit set.
using TTovikShiftState = uint8_t;
inline constexpr TTovikShiftState kTovikShiftKey = 1;
inline constexpr TTovikShiftState kTovikAltKey = 2;
inline constexpr TTovikShiftState kTovikCtrlKey = 4;
inline constexpr TTovikShiftState kTovikMetaKey = 8;

// a + b limited to the 32-bit range: counter arithmetic saturates instead of overflowing.
constexpr int32_t TovikCounterSum(int64_t a, int64_t b) {
    const int64_t sum = a + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// Makes a new generated-content element (a ::before element when before is set, else an ::after
// element) registered with the document, or null. Set by the generated-content unit at start-up.
using TTovikCreateBeforeAfterFunc = TTovikElement* (*)(TTovikDocument* document, bool before);
extern TTovikCreateBeforeAfterFunc g_tovikCreateBeforeAfterFunc;

// Elements come from the pool of the document being built (see TTovikPool).
class TTovikElement : public TTovikStyleNode, public TTovikPooled {
public:
    virtual ~TTovikElement();
    TTovikElement(const TTovikElement&) = delete;
    TTovikElement& operator=(const TTovikElement&) = delete;

    // Set only on the anonymous table boxes the document inserts.
    bool Anonymous = false;
    // Set while the element is in its document's text selection.
    bool Selected = false;

    // ---- Links ----
    TTovikElement* Parent() const { return m_parent; }
    void SetParent(TTovikElement* parent) { m_parent = parent; }
    TTovikDocument* GetDocument() const { return m_document; }
    const TTovikElementList& Children() const { return m_children; }
    // Makes room for count more children, so that appending them allocates at most once.
    void ReserveChildren(std::size_t count) { m_children.reserve(m_children.size() + count); }
    bool IsRoot() const { return m_parent == nullptr; }

    // ---- The computed style ----
    const TTovikCssProperties& Css() const { return *m_css; }
    // The computed style for writing. A record the element shares (text and space elements share
    // one made from their parent's) is copied first, so that the write changes this element alone.
    TTovikCssProperties& CssW();
    // The record that the element's text and space children share, made from this element's
    // computed style by the first of them that computes its style; null until then and after every
    // write to this element's style (CssW), so that the next child makes it anew.
    std::shared_ptr<TTovikCssProperties>& TextChildCss() { return m_textChildCss; }

    // The display tests that layout shares.
    // inline, inline-block, inline-table, inline-text, inline-flex or inline-grid.
    bool IsInline() const;
    // block, list-item, table, flex, grid or flow-root.
    bool IsBlockBox() const;
    // inline-block, inline-table, inline-flex or inline-grid.
    bool IsInlineBox() const;
    // Displayed, and positioned neither absolutely nor fixed.
    bool InNormalFlow() const;
    bool IsPositioned() const { return m_css->Position != epStatic; }
    bool IsFloat_() const { return m_css->Float != efNone; }
    // The element's box lays its content out in a block formatting context of its own.
    bool IsBlockFormattingContext() const;
    // A space or comment, or not displayed: ignored when tables are repaired.
    bool IsTableSkip() const;

    // ---- Render boxes ----
    // Records a box made for the element; only the first is kept, the one GetRenderItem answers
    // until ClearRenders.
    void AddRender(TTovikRenderNode* item) {
        if (m_render == nullptr)
            m_render = item;
    }
    // The first box made for the element, or null.
    TTovikRenderNode* GetRenderItem() const { return m_render; }

    // ---- Used selectors and counters ----
    // The selectors that matched when the style sheets were applied; null before the first.
    const TTovikUsedSelectorList* UsedSelectors() const { return m_usedSelectors.get(); }
    void ClearUsedStyles() { m_usedSelectors.reset(); }
    // The counters the element carries; null while it carries none.
    const TTovikCounterMap* Counters() const { return m_counters.get(); }
    void ClearCounterValues();

    // The counter in scope at this element: on the element itself or an ancestor, or else on the
    // nearest preceding sibling of one of them that carries it. False (owner null, value 0) when
    // none is in scope.
    bool FindCounter(int32_t name, TTovikElement*& owner, int32_t& value) const;
    // Adds delta to the counter in scope (saturating at the 32-bit limits); without one the counter
    // is made, with the value delta, on the parent (a generated element's grandparent), or on the
    // element itself when it has no parent.
    void IncrementCounter(int32_t name, int32_t delta);
    // Sets the element's own counter.
    void ResetCounter(int32_t name, int32_t value);
    // The value of the counter in scope (0 when none) formatted in the list style.
    std::string GetCounterValue(std::string_view name, std::string_view listStyle) const;
    // counters(): the parameters are the counter name, the separator (its quotes removed) and
    // optionally the list style. The values of the counter at every scope from the outermost to
    // this element, formatted and joined by the separator; the formatted 0 when there is none, and
    // the empty text for fewer than two parameters.
    std::string GetCountersValue(const std::vector<std::string>& parameters) const;

    // ---- Generated content ----
    // A new ::before child (placed first) or ::after child (placed last) from
    // g_tovikCreateBeforeAfterFunc; null without the factory.
    TTovikElement* AddPseudoBefore() { return AddBeforeAfter(true); }
    TTovikElement* AddPseudoAfter() { return AddBeforeAfter(false); }
    TTovikElement* AddBeforeAfter(bool before);

    // ---- Restyling ----
    // Whether a used selector now matches differently, with dynamic pseudo-classes evaluated: one
    // that was applied no longer matches, or one that was not applied now does. Selectors whose
    // media do not apply are passed over.
    bool RequiresStylesUpdate();
    // Restyles, after a change of hover, press or focus, every element of the subtree whose used
    // selectors now match differently (each restyled element computes its subtree again; one its
    // parent hides is only set to display none). True when any element was restyled. The redraw
    // list, which may be null, is the host's; nothing is added to it here.
    bool FindStylesChanges(std::vector<TTovikPosition>* redraw);

    // ---- The virtual operations, with the answers of an element that is none of the kinds ----

    // Appends every element of the subtree that the selector matches.
    virtual void SelectAll(const TTovikCssSelector& selector, std::vector<TTovikElement*>& result);
    virtual bool AppendChild(TTovikElement* element);
    virtual bool InsertBefore(TTovikElement* element, TTovikElement* reference);
    virtual bool RemoveChild(TTovikElement* element);
    virtual void ClearRecursive();
    virtual int32_t GetId() const;
    virtual int32_t GetTag() const;
    virtual std::string_view GetTagName() const;
    virtual void SetTagName(std::string_view name);
    virtual void SetData(std::string_view text);
    virtual void SetAttr(std::string_view name, std::string_view value);
    virtual std::string GetAttr(std::string_view name, std::string_view defaultValue) const;
    virtual void ApplyStylesheet(const TTovikStylesheet& sheet);
    virtual void RefreshStyles();
    virtual void ComputeStyles(bool recursive);
    virtual TTovikMatchResult Select(const TTovikCssSelectorList& list, bool applyPseudo);
    virtual TTovikMatchResult SelectSel(const TTovikCssSelector& selector, bool applyPseudo);
    virtual TTovikMatchResult SelectCompound(const TTovikCompoundSelector& compound, bool applyPseudo);
    virtual TTovikElement* FindAncestor(const TTovikCssSelector& selector, bool applyPseudo, bool* isDynamic);
    virtual bool IsAncestor(const TTovikElement* element) const;
    virtual TTovikElement* FindAdjacentSibling(const TTovikElement* element, const TTovikCssSelector& selector,
                                               bool applyPseudo, bool* isDynamic);
    virtual TTovikElement* FindSibling(const TTovikElement* element, const TTovikCssSelector& selector,
                                       bool applyPseudo, bool* isDynamic);
    // Turns a dynamic pseudo-class on or off; true when that changed anything.
    virtual bool SetPseudoClass(int32_t id, bool on);
    virtual bool IsWhiteSpace() const;
    virtual bool IsSpace() const;
    virtual bool IsComment() const;
    virtual bool IsBody() const;
    virtual bool IsBreak() const;
    // Whether the element stays on one line with the earlier element other.
    virtual bool KeepsWith(const TTovikElement* other) const;
    virtual bool IsText() const;
    virtual bool IsReplaced() const;
    // The element as a tag element, or null: what selector matching asks of every ancestor and
    // sibling it walks, so it is a virtual call rather than a dynamic_cast.
    virtual TTovikHtmlTag* AsHtmlTag();
    const TTovikHtmlTag* AsHtmlTag() const { return const_cast<TTovikElement*>(this)->AsHtmlTag(); }
    // Pointer and key input; the Boolean answers tell whether styles may have changed or the input
    // was handled.
    virtual bool OnMouseOver();
    virtual bool OnMouseLeave();
    virtual bool OnLButtonDown();
    virtual bool OnLButtonUp(bool click);
    virtual bool OnLButtonDblClick();
    virtual void OnClick();
    virtual void OnFocus();
    virtual void OnBlur();
    virtual bool OnKeyDown(uint16_t key, TTovikShiftState shift);
    virtual bool OnUtf8KeyPress(std::string_view text);
    virtual bool IsFocusable() const;
    virtual bool OnMouseDrag(float x, float y);
    virtual bool OnMouseWheel(int32_t delta);
    // The CSS cursor keyword over the point; the computed cursor.
    virtual std::string CursorForPoint(float x, float y) const;
    // Appends the element's text.
    virtual void GetText(std::string& text) const;
    virtual std::string_view GetDisplayText() const;
    // The text GetText gives, from the empty text.
    virtual std::string GetTextContent() const;
    virtual void SetTextContent(std::string_view text);
    // Maps the presentational attributes of the element and its subtree into their own styles.
    virtual void ParseAttributes();
    virtual void GetContentSize(TTovikSize& size, float availableWidth);
    // Merges a declaration block into the element's own style.
    virtual void AddStyle(const TTovikStyle& style);
    virtual void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item);
    virtual void DrawBackground(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item);
    // The An+B position tests, asked of the parent about its child element.
    virtual bool IsNthChild(const TTovikElement* element, int32_t a, int32_t b, bool ofType,
                            const TTovikCssSelectorList* of);
    virtual bool IsNthLastChild(const TTovikElement* element, int32_t a, int32_t b, bool ofType,
                                const TTovikCssSelectorList* of);
    virtual bool IsOnlyChild(const TTovikElement* element, bool ofType);
    // The position (from 1) of child among the children that the structural pseudo-classes count,
    // those neither text nor generated (ofType: only those of child's tag), from the first
    // child or from the last; 0 for a child they do not count, or one that is not a child. The
    // positions are worked out for all children at once and kept until the children change.
    int64_t ChildPosition(const TTovikElement* child, bool ofType, bool fromEnd);
    // How many children those positions count (ofType: of child's tag).
    int64_t CountedChildren(const TTovikElement* child, bool ofType);
    // The nearest child before child (before the end, for an element that is no child) that
    // carries the counter name itself; null when none does. Which children carry which counter is
    // kept, and updated as children set and drop counters.
    const TTovikElement* CounterCarrierBefore(const TTovikElement* child, int32_t name) const;
    // The background to paint for the element, owned by a computed style; null for none.
    virtual const TTovikBackground* GetBackground(bool ownOnly);
    // Makes the element's box (and those of its subtree) under parent; null for an element that is
    // not displayed or whose box class has no factory.
    virtual std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent);
    virtual void ClearRenders();
    virtual void ResetStyle();
    // Whether the element keeps child from being displayed.
    virtual bool HidesChild(const TTovikElement* child) const;
    // The element's kind as a tree dump shows it.
    virtual std::string DumpGetName() const;

    // TTovikStyleNode
    const TTovikStyleNode* ParentNode() const override { return m_parent; }
    const TTovikStyle* DeclaredStyle() const override { return nullptr; }

protected:
    // The base class is made only as a part of an element kind: sharing the initial computed style
    // until its first write, or sharing the record given.
    explicit TTovikElement(TTovikDocument* document);
    TTovikElement(TTovikDocument* document, std::shared_ptr<TTovikCssProperties> css);

    // Whether the element's computed style is its own (made with it, or copied when it was
    // written), not a record it shares.
    bool OwnsCss() const { return m_ownsCss; }
    // Makes the element share the record, which nobody writes while it is shared.
    void ShareCss(std::shared_ptr<TTovikCssProperties> css) {
        m_css = std::move(css);
        m_ownsCss = false;
    }

    // Takes other's cascade result: its used selectors and its computed style, which the two then
    // share (each copies the record on its next write), with the record of its text children.
    void ShareCascadeOf(TTovikElement& other);
    // Takes other's computed style alone (with the record of its text children), which the two
    // then share as above; the used selectors stay the element's own.
    void ShareComputedStyleOf(TTovikElement& other);

    // The child list for changing: what is kept about the children's indexes and positions is
    // dropped.
    TTovikElementList& MutableChildren();
    // Replaces the used selectors; through the document's pool, elements with equal lists share
    // one.
    void SetUsedSelectors(TTovikUsedSelectorList list);
    // The index of element among the children; -1 when it is none of them. Each child keeps its
    // index, numbered again after the child list changed, so that a walk over many siblings asks
    // in constant time.
    std::ptrdiff_t IndexOfChild(const TTovikElement* element) const;
    // Drops the element's own counter name.
    void RemoveCounter(int32_t name);

private:
    // Whether the positions count the element as a sibling.
    static bool CountsAsSibling(const TTovikElement* element);
    // The kept record of the children, made when missing.
    TTovikChildPositions& KeptPositions() const;
    // The kept record with the children's positions worked out.
    TTovikChildPositions& BuiltPositions();
    // Child started (carries) or stopped carrying the counter name.
    void CounterCarrierChanged(const TTovikElement* child, int32_t name, bool carries);

    TTovikElement* m_parent = nullptr;
    TTovikDocument* m_document;
    TTovikElementList m_children;
    std::shared_ptr<TTovikCssProperties> m_css;
    std::shared_ptr<TTovikCssProperties> m_textChildCss;
    TTovikRenderNode* m_render = nullptr;
    std::shared_ptr<const TTovikUsedSelectorList> m_usedSelectors;
    std::unique_ptr<TTovikCounterMap> m_counters;
    // What is kept about the children for the structural pseudo-classes and the counters' scopes;
    // null until asked for, and dropped when the children change.
    mutable std::unique_ptr<TTovikChildPositions> m_childPositions;
    // The element's index among its parent's children, valid while the parent's children are
    // numbered.
    mutable uint32_t m_indexInParent = 0;
    mutable bool m_childrenNumbered = false;
    // Last, beside the flag above: the one-byte fields share what would be padding.
    bool m_ownsCss;
};

// The counter value in a list style given by name (exactly as in the list-style-type keywords);
// decimal for an empty or unknown name.
std::string FormatCounterValue(int32_t value, std::string_view listStyle);
