/*
 * Keeps the tree of render boxes consistent and gives the answers of a plain box where a derived
 * class does not override them. The methods that add, remove or swap children change the owning
 * list and the child's Parent together, and Init relies on this when it replaces a child during
 * its walk. Beside the tree stand two kinds of bookkeeping: the state of the open layout pass,
 * held per thread, and the generation of painted areas, shared by all threads. The coordinate
 * methods climb from a box to the root, taking the table as the frame of the boxes inside it.
 */
#include "Tovik.RenderNode.h"

#include "Tovik.Element.h"

#include <algorithm>
#include <atomic>
#include <utility>

// The null initialisers are constants, set before any start-up code runs, so a factory that such
// code stores is not overwritten afterwards.
TTovikRenderNodeFactory g_tovikRenderBlockClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderInlineClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderTableClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderTablePartClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderTableRowClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderTextClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderFlexClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderGridClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderImageClass = nullptr;
TTovikRenderNodeFactory g_tovikRenderInputClass = nullptr;

namespace {

// Holds the last number handed out. The first pass gets 1, which leaves 0 free to mean that no
// pass is open.
std::atomic<uint64_t> g_layoutPasses{0};
thread_local uint64_t g_currentLayoutPass = 0;
thread_local bool g_layoutPassRemembered = false;
// Opening or closing a pass does not reset this count, so two readings on one thread differ
// exactly when a box answered from memory between them.
thread_local uint64_t g_layoutAnswers = 0;
std::atomic<uint64_t> g_paintedAreasGeneration{1};

// Only the link upwards is set here: the new box is not in the parent's child list, and the caller
// owns it until it is inserted.
std::unique_ptr<TTovikRenderNode> CreateLeafBox(TTovikRenderNodeFactory factory, TTovikElement* element,
                                                TTovikRenderNode* parent) {
    if (element->Css().Display == tdNone || factory == nullptr)
        return nullptr;
    std::unique_ptr<TTovikRenderNode> item = factory(element);
    if (item != nullptr)
        item->Parent = parent;
    return item;
}

} // namespace

std::unique_ptr<TTovikRenderNode> TovikCreateReplacedBox(TTovikElement* element, TTovikRenderNode* parent) {
    return CreateLeafBox(g_tovikRenderImageClass, element, parent);
}

std::unique_ptr<TTovikRenderNode> TovikCreateInputBox(TTovikElement* element, TTovikRenderNode* parent) {
    return CreateLeafBox(g_tovikRenderInputClass, element, parent);
}

void TovikInvalidatePaintedAreas() {
    // Relaxed order is enough to keep concurrent increments from being lost, but it publishes no
    // other data: a thread that sees the new number may not yet see the box changes behind it.
    g_paintedAreasGeneration.fetch_add(1, std::memory_order_relaxed);
}

uint64_t TovikPaintedAreasGeneration() {
    return g_paintedAreasGeneration.load(std::memory_order_relaxed);
}

bool TovikIsTableInternal(TTovikDisplay display) {
    // The table displays themselves, tdTable and tdInlineTable, answer false: they are the frame
    // in which PositionParent places the boxes listed here.
    switch (display) {
    case tdTableCaption:
    case tdTableCell:
    case tdTableColumn:
    case tdTableColumnGroup:
    case tdTableFooterGroup:
    case tdTableHeaderGroup:
    case tdTableRow:
    case tdTableRowGroup:
        return true;
    default:
        return false;
    }
}

std::ptrdiff_t TTovikRenderNode::IndexOfChild(const TTovikRenderNode* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

TTovikRenderNode* TTovikRenderNode::AddChild(std::unique_ptr<TTovikRenderNode> child) {
    return InsertChild(m_children.size(), std::move(child));
}

TTovikRenderNode* TTovikRenderNode::InsertChild(std::size_t index, std::unique_ptr<TTovikRenderNode> child) {
    // Taken before the move below, which leaves child null.
    TTovikRenderNode* raw = child.get();
    raw->Parent = this;
    // The clamp turns an index past the end into an append: with 3 children, index 9 becomes 3.
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_children.size())),
                      std::move(child));
    return raw;
}

std::unique_ptr<TTovikRenderNode> TTovikRenderNode::DetachChild(std::size_t index) {
    // The index must be below ChildCount(). The move leaves a null slot, which the erase removes;
    // later children shift down by one, so a loop that detaches by index must allow for that.
    std::unique_ptr<TTovikRenderNode> child = std::move(m_children[index]);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    child->Parent = nullptr;
    return child;
}

TTovikRenderNodeList TTovikRenderNode::TakeChildren() {
    TTovikRenderNodeList children = std::move(m_children);
    // A moved-from container is only promised to be in a valid state; clearing it makes this box
    // certain to have no children.
    m_children.clear();
    for (const std::unique_ptr<TTovikRenderNode>& child : children)
        child->Parent = nullptr;
    return children;
}

std::unique_ptr<TTovikRenderNode> TTovikRenderNode::ReplaceChild(std::size_t index,
                                                                 std::unique_ptr<TTovikRenderNode> replacement) {
    replacement->Parent = this;
    // The swap happens in the slot itself, so the child count and the other indexes stay the same
    // and Init can go on with its loop.
    std::unique_ptr<TTovikRenderNode> old = std::exchange(m_children[index], std::move(replacement));
    old->Parent = nullptr;
    return old;
}

std::unique_ptr<TTovikRenderNode> TTovikRenderNode::Init() {
    // A box without an element has nothing to register with, but its children are still
    // initialised.
    if (Element != nullptr)
        Element->AddRender(this);
    // The loop does not call Init on a replacement, so a child that answers one must hand it over
    // already initialised. The old child that ReplaceChild returns is dropped here and thereby
    // freed.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (std::unique_ptr<TTovikRenderNode> replacement = m_children[i]->Init())
            ReplaceChild(i, std::move(replacement));
    return nullptr;
}

// The outer pass's number and flag are saved before the body overwrites them. fetch_add answers
// the old value, hence the + 1: with the counter at 4 the new pass is number 5.
TTovikLayoutPass::TTovikLayoutPass() : m_outer(g_currentLayoutPass), m_outerRemembered(g_layoutPassRemembered) {
    g_currentLayoutPass = g_layoutPasses.fetch_add(1, std::memory_order_relaxed) + 1;
    g_layoutPassRemembered = false;
}

// Scopes must end on the thread that opened them, innermost first. The flag returns with the
// number, so what boxes remembered in a nested pass does not count for the outer one.
TTovikLayoutPass::~TTovikLayoutPass() {
    g_currentLayoutPass = m_outer;
    g_layoutPassRemembered = m_outerRemembered;
}

uint64_t TTovikLayoutPass::Current() {
    return g_currentLayoutPass;
}

void TTovikLayoutPass::NoteRemembered() {
    g_layoutPassRemembered = true;
}

bool TTovikLayoutPass::AnyRemembered() const {
    // This reads the thread's flag, not a member of the scope, so the answer concerns the
    // innermost open pass, even when an outer scope is asked.
    return g_layoutPassRemembered;
}

void TTovikLayoutPass::NoteAnswer() {
    ++g_layoutAnswers;
}

uint64_t TTovikLayoutPass::Answers() {
    return g_layoutAnswers;
}

float TTovikRenderNode::GetFirstBaseline() const {
    // The result is the bottom border edge measured from the top of the margin box. With content
    // 20, paddings 4, borders 2 and margins of 5 above and 10 below, the margin box is 41 high and
    // the baseline lies at 31.
    return MarginBoxHeight() - Margins.Bottom;
}

void TTovikRenderNode::GetInlineBoxes(std::vector<TTovikPosition>&) const {}

float TTovikRenderNode::GetDrawVerticalOffset() const {
    return 0;
}

float TTovikRenderNode::GetDrawBottomOffset() const {
    return 0;
}

std::string TTovikRenderNode::Text() const {
    return {};
}

int32_t TTovikRenderNode::TextStart() const {
    return 0;
}

float TTovikRenderNode::Render(float, float, const TTovikContainingBlockContext&, TTovikFormattingContext*, bool) {
    return 0;
}

void TTovikRenderNode::PlaceRoot(const TTovikContainingBlockContext&, const TTovikPosition&) {}

void TTovikRenderNode::EndLayoutPass() {
    for (const std::unique_ptr<TTovikRenderNode>& child : m_children)
        child->EndLayoutPass();
}

bool TTovikRenderNode::FetchPositioned() {
    return false;
}

void TTovikRenderNode::RenderPositioned(TTovikRenderType) {}

void TTovikRenderNode::CalcDocumentSize(TTovikSize&, float, float) {}

bool TTovikRenderNode::HasScrollView() const {
    return false;
}

TTovikPointF TTovikRenderNode::ScrollOffset() const {
    return {0, 0};
}

bool TTovikRenderNode::IsScrollable(bool, float) const {
    return false;
}

void TTovikRenderNode::ScrollBy(bool, float) {}

const TTovikRenderNode* TTovikRenderNode::TextPartAt(float) const {
    return nullptr;
}

TTovikRenderNode* TTovikRenderNode::PositionParent() const {
    if (Element == nullptr || !TovikIsTableInternal(Element->Css().Display))
        return Parent;
    // Rows and row groups on the way up are passed over, as is any box without an element; the
    // nearest enclosing table ends the search, so a nested table's cells stay in their own table.
    for (TTovikRenderNode* node = Parent; node != nullptr; node = node->Parent)
        if (node->Element != nullptr &&
            (node->Element->Css().Display == tdTable || node->Element->Css().Display == tdInlineTable))
            return node;
    // Without a table above it, a table-internal box is placed like any other, in its parent's
    // coordinates.
    return Parent;
}

TTovikPosition TTovikRenderNode::AbsolutePos() const {
    TTovikPosition pos = Pos;
    // Following position parents keeps a row's offset from being added to its cell's. With a cell
    // at X 30, its row at 10 and a root table at 100, the sum is 130, not 140. Width and height
    // stay those of this box, and scroll offsets are not taken into account.
    for (const TTovikRenderNode* node = PositionParent(); node != nullptr; node = node->PositionParent()) {
        pos.X += node->Pos.X;
        pos.Y += node->Pos.Y;
    }
    return pos;
}

void TTovikRenderNode::DrawStackingContext(uint64_t, float, float, const TTovikPosition*, bool) {}

TTovikElement* TTovikRenderNode::GetElementByPoint(TTovikRenderFilter, void*, float, float, float, float) const {
    return nullptr;
}

TTovikElement* TTovikRenderNode::GetTextByPoint(float, float) const {
    return nullptr;
}

TTovikElement* TTovikRenderNode::GetNearestTextByPoint(float, float) const {
    return nullptr;
}
