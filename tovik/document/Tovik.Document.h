// The engine's document: it turns HTML text into a tree of elements, owns every element and the
// render tree built from them, holds the master, author and user style sheets and applies them,
// converts CSS lengths to pixels, builds the render tree (repairing incomplete tables on the way)
// and rebuilds it when something changes. It reaches its host only through its container.
//
// The cascade among declarations of equal importance, later merges winning: the master sheet, the
// presentational attributes of the element kinds, the author sheet (style and link elements, in
// document order), the user sheet, the style attribute.
#pragma once

#include "Tovik.Element.h"
#include "Tovik.FontFace.h"
#include "Tovik.Pool.h"
#include "Tovik.RenderNode.h"
#include "Tovik.Style.h"
#include "Tovik.Stylesheet.h"
#include "Tovik.Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TTovikContainer;
class TTovikHtmlNode;
class TTovikStyleSharing;
class TTovikMatchMemo;
struct TTovikFontDescription;

// The built-in master style sheet: the 89 rules of an HTML user agent's defaults.
std::string_view TovikDefaultMasterCss();
// The master sheet of a document in mode: masterCss parsed, with the quirks rules in quirks mode,
// sorted. Parsing the built-in sheet is a large part of building a small document, so each thread
// parses it once per mode and the documents built from it share that sheet, which nothing changes
// after parsing. Any other text, and a sheet with media queries (whose state is a document's), is
// parsed for each document.
std::shared_ptr<TTovikStylesheet> TovikSharedMasterSheet(std::string_view masterCss, TTovikDocumentMode mode);

// The element kind an input element gets from its type attribute (ASCII case ignored): checkbox,
// radio, range, a text field (no type, an empty one, or text, password, search, email, url, tel,
// number), a push button (submit, button, reset), or a plain element for any other type.
enum TTovikInputKind : uint8_t { ikPlain, ikCheckbox, ikRadio, ikRange, ikTextInput, ikInputButton };
TTovikInputKind TovikInputKind(const TTovikAttributeMap* attributes);

// An author style text collected from a style or link element.
struct TTovikCssText {
    std::string Text;
    std::string BaseUrl;
    std::string Media;
};

// A font the document made: the container's handle (0 for none) and its metrics.
struct TTovikFontItem {
    uint64_t Font;
    TTovikFontMetrics Metrics;
};

// The most elements a page may make. Every word and every run of white space is an element of its
// own, so 4 MB of prose in two-letter words reaches it, and about 6 MB of ordinary prose; a larger
// page is refused before its elements fill the memory.
inline constexpr std::size_t kTovikMaxPageElements = 2000000;
// The most memory a page's document may take while it is built: what its pool and the pool of its
// parse tree take from the system allocator (TTovikPool::Footprint), the elements, their attributes,
// declarations and computed styles, its boxes and the parse tree, blocks kept for reuse included.
// Elements that cascade alike take under 1 KB each, those whose declarations compute alike 1.5 KB;
// it takes about 600,000 elements that each compute a style of their own (about 2.6 KB each) to
// reach it.
inline constexpr std::size_t kTovikMaxPageBytes = std::size_t(1536) << 20;

// Raised while a page is built when it would make more elements, or take more memory, than its
// limits.
class ETovikPageTooLarge : public std::runtime_error {
public:
    // The page makes more than limit elements.
    explicit ETovikPageTooLarge(std::size_t limit);
    // The page takes more than limit bytes.
    static ETovikPageTooLarge ForMemory(std::size_t limit);

private:
    explicit ETovikPageTooLarge(const std::string& message);
};

class TTovikDocument {
public:
    // An empty document hosted by container, which may be null (nothing is then measured, split,
    // loaded or drawn through a host).
    explicit TTovikDocument(TTovikContainer* container);
    ~TTovikDocument();
    TTovikDocument(const TTovikDocument&) = delete;
    TTovikDocument& operator=(const TTovikDocument&) = delete;

    // Parses html and builds the document: its elements, the three style sheets applied, the
    // computed styles and the render tree. An empty masterCss takes the built-in default sheet;
    // userCss may be empty. A page that would make more than maxElements elements, or whose
    // document would take more than maxBytes, raises ETovikPageTooLarge. When a step throws, the
    // half-built document is freed and the exception passes on.
    static std::unique_ptr<TTovikDocument> CreateFromString(std::string_view html, TTovikContainer* container,
                                                            std::string_view masterCss, std::string_view userCss,
                                                            std::size_t maxElements = kTovikMaxPageElements,
                                                            std::size_t maxBytes = kTovikMaxPageBytes);

    // The root of the element tree; null when the document has no element.
    TTovikElement* RootElement = nullptr;
    // The elements' used-selector lists, each distinct one kept once.
    TTovikUsedSelectorPool UsedSelectorPool;
    // The style sharing of the cascade under way; null outside a cascade.
    TTovikStyleSharing* StyleSharing = nullptr;
    // What the walk of a style sheet under way remembers of sibling searches; null outside one.
    TTovikMatchMemo* MatchMemo = nullptr;
    // The var() substitutions of the elements' declaration blocks, shared between elements and
    // bounded for the document; made anew by each cascade.
    TTovikVarCache VarCache;
    // The rarely set fields and the borders of the computed style computed last, which the next
    // element whose fields equal them shares.
    std::shared_ptr<TTovikRareCss> LastRareCss;
    std::shared_ptr<TTovikCssBorders> LastBorders;
    // The root of the render tree; null until it is built and while it is rebuilt.
    std::unique_ptr<TTovikRenderNode> RootRender;
    // The host; not owned.
    TTovikContainer* Container;
    // Every font made for the document, by the key of its description (TTovikFontDescription::Hash).
    // The container deletes them when the document goes.
    std::unordered_map<std::string, TTovikFontItem> FontCache;
    // What media queries are evaluated against, and the viewport size that the styles were computed
    // for.
    TTovikMediaFeatures MediaFeatures{};
    // Some length was converted with the viewport's size (vw, vh, vmin, vmax, or a container unit
    // without a sized container) since the last cascade: the styles hold values for that size only
    // and must be computed again when the viewport changes (ViewportChanged). Set while styles are
    // computed and while layout converts lengths.
    mutable bool StylesReadViewport = false;
    // Set from the parser's DOCTYPE check; it never changes afterwards.
    TTovikDocumentMode Mode = tdmNoQuirks;
    // Every element of the document, parsed elements in document order (parents before their
    // children), elements made later after them. The list owns them.
    std::vector<std::unique_ptr<TTovikElement>> Elements;
    // Every table box of the current render tree; not owned.
    std::vector<TTovikRenderNode*> TabularItems;
    // Pointer, focus, title and selection state; each is cleared when its element goes.
    TTovikElement* HoveredElement = nullptr;
    TTovikElement* PressedElement = nullptr;
    TTovikElement* FocusedElement = nullptr;
    TTovikElement* TitleElement = nullptr;
    TTovikElement* SelectionStartElement = nullptr;
    TTovikElement* SelectionEndElement = nullptr;
    TTovikElement* WordAnchor = nullptr;
    // The elements in the selection, each also marked by its Selected flag.
    std::vector<TTovikElement*> SelectedElements;
    // Fired when the render tree was marked dirty and after a rebuild, with the document.
    std::function<void(TTovikDocument& sender)> OnChange;
    // Set while the render tree or the styles are rebuilt; marks are ignored meanwhile.
    bool Rebuilding = false;
    // The render tree must be rebuilt before the next layout.
    bool RenderTreeDirty = false;
    // A restyle changed a counter's reset or increment, or made or took away generated content that
    // shows or changes a counter: the counters are numbered anew when the restyle is over, since
    // counter values depend on everything before them.
    bool CountersRestyled = false;
    // The selection's offsets in the display texts of its ends and their indexes (-1 for none),
    // and whether a drag selection is under way.
    int32_t SelectionStartOffset = 0;
    int32_t SelectionEndOffset = 0;
    int32_t SelectionStartIndex = -1;
    int32_t SelectionEndIndex = -1;
    bool Selecting = false;
    // The positions of the fixed-position boxes found by the last layout.
    std::vector<TTovikPosition> FixedBoxes;
    // Where the button last went down, in document coordinates.
    TTovikPointF PressPoint{};

    // The author style texts in the order they were collected.
    std::vector<TTovikCssText> StyleTexts;
    // The sheets: the author sheet is parsed anew from StyleTexts at every Rebuild; the master and
    // user sheets are parsed once, at creation. The default master sheet is shared by the documents
    // of a thread in the same mode (see TovikSharedMasterSheet).
    std::unique_ptr<TTovikStylesheet> AuthorSheet = std::make_unique<TTovikStylesheet>();
    std::shared_ptr<TTovikStylesheet> MasterSheet = std::make_shared<TTovikStylesheet>();
    std::unique_ptr<TTovikStylesheet> UserSheet = std::make_unique<TTovikStylesheet>();
    // The @font-face rules of the author sheets parsed at creation.
    TTovikFontFaceRegistry FontFaces;

    // The element factory: the container's element for the tag when it makes one, else the
    // element kind of the tag (a plain HTML element for other tags). The element gets its tag name
    // and attributes (attributes may be null) and is registered. Never null.
    TTovikElement* CreateElement(std::string_view tagName, const TTovikAttributeMap* attributes);
    // The same, the element taking the map's names and values as they are instead of copies.
    TTovikElement* CreateElement(std::string_view tagName, TTovikAttributeMap&& attributes);

    // Hands the element to the document, which owns it from now on, at the end of the list.
    template <typename T>
    T* RegisterElement(std::unique_ptr<T> element) {
        T* raw = element.get();
        Elements.push_back(std::move(element));
        return raw;
    }
    // Unregisters the element's children (last first, with their subtrees), forgets the element and
    // frees it. An element the document does not own is only forgotten, with its subtree.
    void UnregisterElement(TTovikElement* element);
    // Clears every reference the document keeps to the element; the pointer's hover and press on it
    // pass to heir when one is given (the element that takes its place under the pointer).
    void ForgetElement(TTovikElement* element, TTovikElement* heir = nullptr);
    // Takes a generated element that a restyle no longer gives content out of its parent and forgets
    // it with its subtree (the pointer's hold passing to the parent). It stays alive, its parent
    // link kept, until the render tree is dropped, since render boxes may still point to it; the
    // render tree is marked dirty.
    void RetireElement(TTovikElement* element);
    // Styles a generated element that a restyle made, with the three sheets in cascade order (its
    // decorated element styled already), and marks the render tree dirty.
    void StyleMadeElement(TTovikElement* element);
    // Elements taken out by RetireElement, freed when the render tree is dropped.
    std::vector<std::unique_ptr<TTovikElement>> RetiredElements;

    // Records an author style text (ignored when empty); style and link elements call it while
    // their attributes are parsed.
    void AddStyleSheet(std::string_view text, std::string_view baseUrl, std::string_view media);

    // A length in pixels: font-relative units from metrics, rem from the root's font size (16 px
    // without a root), viewport and container units from the media features, percentages, calc()
    // and min()/max()/clamp() against base; NaN and values beyond 10,000,000 are limited.
    float ToPixels(const TTovikCssLength& length, const TTovikFontMetrics& metrics, float base) const;

    // Whether the container's current media features would make some media query of the sheets
    // evaluate differently; the stored features stay. False without a container.
    bool CheckMediaChanged();
    // Whether the styles read the viewport's size and the container's viewport is no longer the one
    // they were computed for. False without a container.
    bool ViewportChanged() const;

    // The font of a description with its metrics, made once per distinct description (AddFont) and
    // cached. A size of exactly 0 makes no font: 0 with zero metrics.
    uint64_t GetFont(const TTovikFontDescription& description, TTovikFontMetrics& metrics);
    // Makes the font through the container (handle 0 and zero metrics without one) and caches it.
    uint64_t AddFont(const TTovikFontDescription& description, TTovikFontMetrics& metrics);

    // Records a table box of the render tree being built.
    void AddTabular(TTovikRenderNode* item) { TabularItems.push_back(item); }
    void AddFixedBox(const TTovikPosition& box) { FixedBoxes.push_back(box); }
    // The render tree must be rebuilt: sets the mark and fires OnChange, unless it is set already or
    // a rebuild is running.
    void MarkRenderTreeDirty();
    // Builds the render tree from the root element, repairs its tables and initialises it.
    void RebuildRenderItems();
    // Wraps the table boxes whose parent or children have the wrong display into anonymous boxes,
    // until no more are needed.
    void FixTablesLayout();
    // Drops the render tree and the anonymous boxes and builds the tree again, without restyling.
    void RebuildRenderTree();
    // Something that affects the styles changed: a full Rebuild, unless one is running.
    void Changed();
    // Applies the style sheets anew to every element (dropping generated content and anonymous
    // boxes, keeping the selection between its ends), computes the styles and rebuilds the render
    // tree.
    void Rebuild();

    // The :lang() test against the root element's lang attribute: equal without regard to ASCII
    // case, or beginning so and going on with "-" (en matches en, EN and en-GB, not eng).
    bool MatchLang(std::string_view language) const;

    // ---- Layout and painting ----
    // Lays the page out at maxWidth: the render tree is rebuilt first when marked dirty, the root
    // box is laid out at (0, 0) in a containing block as wide as maxWidth and as high as the
    // viewport, then the absolute and fixed boxes (the fixed-box list is emptied only when there
    // are such boxes), then the document size. Answers the width the content wants; 0 without a
    // root element or render tree.
    float Render(float maxWidth);
    // The document size from the last Render.
    float Width() const { return m_width; }
    // The pool the document's elements, styles and boxes come from while it builds, restyles and
    // lays out; null once the document is being freed.
    TTovikPool* Pool() const { return m_pool.Get(); }
    float Height() const { return m_height; }
    // Paints the page with the document's origin at (x, y): the root element's own background and
    // borders, then the render tree in stacking order. clip may be null.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip);

    // ---- Pointer and wheel input ----
    // (x, y) is the point in document coordinates, (clientX, clientY) the same point in the view;
    // fixed boxes are hit-tested with the latter. redraw is the host's and may be null; nothing is
    // added to it. The pointer operations need a container and answer whether styles changed.
    // The pointer moved: hover moves to the innermost element under it and the cursor follows.
    bool OnMouseOver(std::vector<TTovikPosition>* redraw, float x, float y, float clientX, float clientY);
    // The pointer left the view: hover and press end without a click.
    bool OnMouseLeave(std::vector<TTovikPosition>* redraw);
    // The button went down: the element under the point is pressed; the focus goes when that element
    // cannot take it. With the container's click trigger tctMouseDown the click fires here (not on
    // the second press of a double click).
    bool OnLButtonDown(std::vector<TTovikPosition>* redraw, bool isDouble, float x, float y, float clientX,
                       float clientY);
    // The button went up: with the click trigger tctMouseUp, a click when the element under the
    // point is the pressed one, or its ancestor or descendant.
    bool OnLButtonUp(std::vector<TTovikPosition>* redraw, float x, float y, float clientX, float clientY);
    // A wheel turn of delta (120 a notch, positive towards the top) over the point: the element
    // under it may use it, else the nearest box up the render tree that can scroll that way (one
    // that cannot scroll vertically at all scrolls sideways), 40 px a notch. False when nothing
    // used it, and the view then scrolls the page.
    bool DispatchMouseWheel(float x, float y, float clientX, float clientY, int32_t delta);

    // ---- Focus and keyboard ----
    // Moves the focus (null: none), with the focus pseudo-classes and the elements' focus and blur.
    void SetFocus(TTovikElement* element);
    // Gives the focus to the next (previous) element in list order that can take it, from the
    // focused one (from the start, or the end, without one); with wrap the search goes round once,
    // ending at the focused element itself. True when an element took the focus.
    bool FocusNext(bool wrap);
    bool FocusPrev(bool wrap);
    // The focused element's answers; false without a focused element.
    bool DispatchKeyDown(uint16_t key, TTovikShiftState shift);
    bool DispatchUtf8KeyPress(std::string_view text);
    bool DispatchDblClick();
    bool DispatchMouseDrag(float x, float y);
    // The caret of the focused text control in document coordinates with its height, for the input
    // method; false when no text control has the focus or it cannot tell (no box, no canvas).
    bool GetFocusedCaretPos(float& x, float& y, float& height) const;

    // ---- Anchors and text positions ----
    // The first element in list order with that id that is not generated; in quirks mode the id is
    // compared in lower case. Null when none.
    TTovikElement* GetElementById(std::string_view id) const;
    // The element a fragment link names: by id, else the first element whose name attribute is
    // exactly name. Null when none.
    TTovikElement* FindAnchorTarget(std::string_view name) const;
    // The document position of the frame the box's Pos is given in: the positions of its position
    // parents less their scroll offsets (table parts count in their table's frame).
    void RenderOrigin(const TTovikRenderNode* item, float& x, float& y) const;
    // Where painting puts the item's content box, in document coordinates: its RenderOrigin plus its
    // position.
    TTovikPointF ContentOrigin(const TTovikRenderNode& item) const;
    // The byte offset in the text element's display text nearest to the document point; 0 for an
    // element that is not laid out as text or has no font.
    int32_t ComputeTextOffset(const TTovikElement* element, float x, float y) const;

    // ---- Text selection ----
    // The selection runs from a start to an end point, each a text element and a byte offset in its
    // display text, over whole text elements in list order; the start may follow the end. Points
    // are document coordinates; the client coordinates are taken for symmetry and not used.
    // Starts a drag selection at the text under the point (or the nearest text).
    void SelectionStart(float x, float y, float clientX, float clientY);
    // Moves the drag's end; true when the selection changed.
    bool SelectionMove(float x, float y, float clientX, float clientY);
    // Extends a word selection by whole elements from its anchor to the element at the point.
    bool SelectionMoveWord(float x, float y, float clientX, float clientY);
    // Selects the text element under the point whole (not a space); true when one was selected.
    bool SelectWord(float x, float y);
    // The drag ended; the selection stays.
    void SelectionEnd() { Selecting = false; }
    // Selects from the first to the last text element.
    void SelectAll();
    void ClearSelection();
    // After the styles were applied anew: the selection between the same ends (offsets limited to
    // their display texts) over the elements that can be selected now; none when an end is gone.
    void KeepSelection();
    bool HasSelection() const { return !SelectedElements.empty(); }
    // Adds the element to the selected elements, unless it is one of them.
    void AddSelected(TTovikElement* element);
    // Empties the selected elements.
    void ClearSelected();
    // Fills the selected set with the text elements between the two ends that can be selected
    // (user-select not none, visible, not inside an element with display none).
    void BuildSelectedElements();
    // The selected byte range of the element's display text; false when it is empty.
    bool IsSelectedPartial(const TTovikElement* element, int32_t& start, int32_t& end) const;
    // The selected text: blanks collapsed outside preformatted text, one line feed between blocks
    // and per line break between selected text.
    std::string GetSelectedText() const;

private:
    // The text element under the point, else the nearest one.
    TTovikElement* TextAtPoint(float x, float y) const;
    // The index of the element in the list; -1 when it is not there.
    std::ptrdiff_t IndexOf(const TTovikElement* element) const;

    // The element of the tag, made by the container or by its kind, with no name or attributes yet.
    std::unique_ptr<TTovikElement> MakeElement(std::string_view tagName, const TTovikAttributeMap* attributes);
    // The elements made for a parse node and its subtree, appended to list.
    void CreateNode(const TTovikHtmlNode& node, TTovikPoolVector<TTovikElement*>& list, bool splitText);
    // A text or space element of the piece, registered and appended to list.
    void AddTextElement(std::string_view text, bool space, TTovikPoolVector<TTovikElement*>& list);
    // Frees the render tree and every element's boxes, and forgets the fixed and table boxes.
    void DropRenderTree();
    // Restyles the elements whose matched selectors changed, then numbers the counters anew when
    // that changed one.
    void RestyleChanges(std::vector<TTovikPosition>* redraw);
    // Numbers every counter anew in one walk over the tree in document order, each element applying
    // its recorded resets and then its increments, and builds the content of the generated elements
    // that show counters again with the values in scope where they stand.
    void RenumberCounters();
    // Parses the collected style texts into the author sheet.
    void ParseStyleTexts();
    // The cascade of a build and of every rebuild: reads the host's media features, applies the
    // master sheet, maps the presentational attributes, parses the author sheet (registering its
    // font faces when asked), applies the author and user sheets, computes the styles and builds
    // the render tree.
    void Cascade(bool registerFontFaces);
    // Frees every element for which drop answers true (drop may take it out of its parent first),
    // with the elements of its subtree the list owns, after forgetting each of them.
    void DropElements(const std::function<bool(TTovikElement&)>& drop);
    // Wraps the runs of item's children whose display is not wanted into anonymous boxes of that
    // display, and item with its like siblings into an anonymous parent when its parent's display
    // is not wantedParent.
    void FixTableChildren(TTovikRenderNode* item, TTovikDisplay wanted, std::string_view displayName);
    void FixTableParent(TTovikRenderNode* item, TTovikDisplay wantedParent, std::string_view displayName);
    // An anonymous element under parent with the display, registered, and a new box of the class
    // for it, added to the table boxes. The class's factory must be set.
    std::unique_ptr<TTovikRenderNode> MakeAnonymousBox(TTovikElement* parent, TTovikDisplay display,
                                                       std::string_view displayName);

    // Set while one title element is made when it must not become the document's title.
    bool m_titleScratch = false;
    // The limit of the elements made from the parse tree, while it is converted.
    std::size_t m_maxElements = SIZE_MAX;
    // The document size from the last Render.
    float m_width = 0;
    float m_height = 0;
    // Where the document's elements, their styles and its boxes are made while it builds, restyles
    // and lays out.
    TTovikPoolHandle m_pool;
};

// The element or an ancestor has display none.
bool TovikInUndisplayedSubtree(const TTovikElement* element);
// The element is focusable and not inside an undisplayed subtree.
bool TovikCanTakeFocus(const TTovikElement* element);
// An anonymous box or generated content (no tag, ::before or ::after).
bool TovikIsGenerated(const TTovikElement* element);
