#include "Tovik.Element.h"

#include "Tovik.Document.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.NumCvt.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <string>

TTovikCreateBeforeAfterFunc g_tovikCreateBeforeAfterFunc = nullptr;

// ---- Attribute map ----

TTovikAttributeMap::TTovikAttributeMap(std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
    for (const auto& [name, value] : items)
        insert_or_assign(name, value);
}

TTovikAttributeMap::const_iterator TTovikAttributeMap::find(std::string_view name) const {
    const auto it = m_index.find(name);
    return it == m_index.end() ? m_items.end() : m_items.begin() + static_cast<std::ptrdiff_t>(it->second);
}

void TTovikAttributeMap::insert_or_assign(std::string_view name, std::string_view value) {
    (*this)[name] = value;
}

bool TTovikAttributeMap::emplace(std::string_view name, std::string_view value) {
    if (m_index.find(name) != m_index.end())
        return false;
    (*this)[name] = value;
    return true;
}

std::string& TTovikAttributeMap::operator[](std::string_view name) {
    const auto it = m_index.find(name);
    if (it != m_index.end())
        return m_items[it->second].second;
    m_index.emplace(std::string(name), m_items.size());
    m_items.emplace_back(std::string(name), std::string());
    return m_items.back().second;
}

void TTovikAttributeMap::erase(const_iterator position) {
    const auto index = static_cast<std::size_t>(position - m_items.begin());
    m_index.erase(m_items[index].first);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto& [name, at] : m_index)
        if (at > index)
            --at;
}

namespace {

bool IsGeneratedTag(int32_t tag) {
    return tag == tsid__tag_before || tag == tsid__tag_after;
}

bool IsTableDisplay(TTovikDisplay display) {
    return display == tdInlineTable || (display >= tdTable && display <= tdTableRowGroup);
}

// The box factory of a display; null for none, as for a factory that is not set.
TTovikRenderNodeFactory FactoryOf(TTovikDisplay display) {
    switch (display) {
    case tdNone:
        return nullptr;
    case tdInline:
        return g_tovikRenderInlineClass;
    case tdInlineTable:
    case tdTable:
        return g_tovikRenderTableClass;
    case tdTableColumn:
    case tdTableColumnGroup:
    case tdTableFooterGroup:
    case tdTableHeaderGroup:
    case tdTableRowGroup:
        return g_tovikRenderTablePartClass;
    case tdTableRow:
        return g_tovikRenderTableRowClass;
    case tdInlineText:
        return g_tovikRenderTextClass;
    case tdFlex:
    case tdInlineFlex:
        return g_tovikRenderFlexClass;
    case tdGrid:
    case tdInlineGrid:
        return g_tovikRenderGridClass;
    default:
        return g_tovikRenderBlockClass;
    }
}

// The value of the element's own counter name, when it carries one.
const int32_t* OwnCounter(const TTovikElement* element, int32_t name) {
    const TTovikCounterMap* counters = element->Counters();
    if (counters == nullptr)
        return nullptr;
    const auto it = counters->find(name);
    return it == counters->end() ? nullptr : &it->second;
}

// The element's own counter, or else that of its nearest preceding sibling carrying it.
const int32_t* ScopeCounter(const TTovikElement* element, int32_t name, const TTovikElement** owner) {
    if (const int32_t* value = OwnCounter(element, name)) {
        *owner = element;
        return value;
    }
    const TTovikElement* parent = element->Parent();
    if (parent == nullptr)
        return nullptr;
    const std::vector<TTovikElement*>& siblings = parent->Children();
    const auto self = std::find(siblings.begin(), siblings.end(), element);
    for (auto it = self; it != siblings.begin();) {
        --it;
        if (const int32_t* value = OwnCounter(*it, name)) {
            *owner = *it;
            return value;
        }
    }
    return nullptr;
}

} // namespace

TTovikElement::TTovikElement(TTovikDocument* document) : m_document(document) {}

TTovikElement::~TTovikElement() = default;

bool TTovikElement::IsInline() const {
    switch (m_css.Display) {
    case tdInline:
    case tdInlineBlock:
    case tdInlineTable:
    case tdInlineText:
    case tdInlineFlex:
    case tdInlineGrid:
        return true;
    default:
        return false;
    }
}

bool TTovikElement::IsBlockBox() const {
    switch (m_css.Display) {
    case tdBlock:
    case tdListItem:
    case tdTable:
    case tdFlex:
    case tdGrid:
    case tdFlowRoot:
        return true;
    default:
        return false;
    }
}

bool TTovikElement::IsInlineBox() const {
    switch (m_css.Display) {
    case tdInlineBlock:
    case tdInlineTable:
    case tdInlineFlex:
    case tdInlineGrid:
        return true;
    default:
        return false;
    }
}

bool TTovikElement::InNormalFlow() const {
    return m_css.Display != tdNone && m_css.Position != epAbsolute && m_css.Position != epFixed;
}

bool TTovikElement::IsBlockFormattingContext() const {
    const TTovikDisplay display = m_css.Display;
    if (display == tdBlock && m_parent != nullptr) {
        const TTovikDisplay parentDisplay = m_parent->m_css.Display;
        if (parentDisplay == tdFlex || parentDisplay == tdInlineFlex || parentDisplay == tdGrid ||
            parentDisplay == tdInlineGrid)
            return true;
    }
    switch (display) {
    case tdInlineBlock:
    case tdTableCaption:
    case tdTableCell:
    case tdFlex:
    case tdInlineFlex:
    case tdGrid:
    case tdInlineGrid:
    case tdFlowRoot:
        return true;
    default:
        break;
    }
    return IsRoot() || IsFloat_() || m_css.Position == epAbsolute || m_css.Position == epFixed ||
           m_css.Overflow != ovVisible;
}

bool TTovikElement::IsTableSkip() const {
    return IsSpace() || IsComment() || m_css.Display == tdNone;
}

bool TTovikElement::FindCounter(int32_t name, TTovikElement*& owner, int32_t& value) const {
    for (const TTovikElement* element = this; element != nullptr; element = element->m_parent) {
        const TTovikElement* found = nullptr;
        if (const int32_t* counter = ScopeCounter(element, name, &found)) {
            owner = const_cast<TTovikElement*>(found);
            value = *counter;
            return true;
        }
    }
    owner = nullptr;
    value = 0;
    return false;
}

void TTovikElement::IncrementCounter(int32_t name, int32_t delta) {
    TTovikElement* owner = nullptr;
    int32_t value = 0;
    if (FindCounter(name, owner, value)) {
        owner->ResetCounter(name, TovikCounterSum(value, delta));
        return;
    }
    // A new counter belongs to the scope of the element's parent; a generated element counts as a
    // part of its parent, so its counter goes one level further up.
    TTovikElement* scope = IsGeneratedTag(GetTag()) ? m_parent : this;
    if (scope != nullptr && scope->m_parent != nullptr)
        scope = scope->m_parent;
    if (scope != nullptr)
        scope->ResetCounter(name, delta);
}

void TTovikElement::ResetCounter(int32_t name, int32_t value) {
    if (!m_counters)
        m_counters = std::make_unique<TTovikCounterMap>();
    (*m_counters)[name] = value;
}

std::string TTovikElement::GetCounterValue(std::string_view name, std::string_view listStyle) const {
    TTovikElement* owner = nullptr;
    int32_t value = 0;
    FindCounter(TovikId(name), owner, value);
    return FormatCounterValue(value, listStyle);
}

std::string TTovikElement::GetCountersValue(const std::vector<std::string>& parameters) const {
    if (parameters.size() < 2)
        return {};
    const int32_t name = TovikId(parameters[0]);
    const std::string_view separator = TovikTrim(parameters[1], "\"'");
    const std::string_view listStyle = parameters.size() > 2 ? TovikTrim(parameters[2], kTovikWhiteSpace) : "";
    // Innermost first.
    std::vector<int32_t> values;
    for (const TTovikElement* element = this; element != nullptr; element = element->m_parent) {
        const TTovikElement* owner = nullptr;
        if (const int32_t* value = ScopeCounter(element, name, &owner))
            values.push_back(*value);
    }
    if (values.empty())
        return FormatCounterValue(0, listStyle);
    std::string result;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it != values.rbegin())
            result += separator;
        result += FormatCounterValue(*it, listStyle);
    }
    return result;
}

TTovikElement* TTovikElement::AddBeforeAfter(bool before) {
    if (g_tovikCreateBeforeAfterFunc == nullptr)
        return nullptr;
    TTovikElement* element = g_tovikCreateBeforeAfterFunc(m_document, before);
    if (element == nullptr)
        return nullptr;
    if (before && !m_children.empty())
        InsertBefore(element, m_children.front());
    else
        AppendChild(element);
    return element;
}

bool TTovikElement::RequiresStylesUpdate() {
    if (!m_usedSelectors)
        return false;
    for (const TTovikUsedSelector& used : *m_usedSelectors) {
        if (used.Selector->MediaList != nullptr && !used.Selector->MediaList->IsUsed())
            continue;
        const TTovikMatchResult result = SelectSel(*used.Selector, true);
        // A pseudo-element rule matches with its ::before or ::after bit beside the match bit.
        if (used.Used ? result == 0 : (result & kTovikMatchMatched) != 0)
            return true;
    }
    return false;
}

bool TTovikElement::FindStylesChanges(std::vector<TTovikPosition>* redraw) {
    if (m_css.Display == tdInlineText)
        return false;
    bool changed = false;
    if (RequiresStylesUpdate()) {
        RefreshStyles();
        if (m_parent != nullptr && m_parent->HidesChild(this))
            m_css.Display = tdNone;
        else
            ComputeStyles(true);
        changed = true;
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
        changed = m_children[i]->FindStylesChanges(redraw) || changed;
    return changed;
}

std::vector<TTovikUsedSelector>& TTovikElement::EnsureUsedSelectors() {
    if (!m_usedSelectors)
        m_usedSelectors = std::make_unique<std::vector<TTovikUsedSelector>>();
    return *m_usedSelectors;
}

void TTovikElement::RemoveCounter(int32_t name) {
    if (m_counters)
        m_counters->erase(name);
}

std::ptrdiff_t TTovikElement::IndexOfChild(const TTovikElement* element) const {
    const auto it = std::find(m_children.begin(), m_children.end(), element);
    return it == m_children.end() ? -1 : it - m_children.begin();
}

// ---- Neutral answers ----

void TTovikElement::SelectAll(const TTovikCssSelector&, std::vector<TTovikElement*>&) {}

bool TTovikElement::AppendChild(TTovikElement*) {
    return false;
}

bool TTovikElement::InsertBefore(TTovikElement*, TTovikElement*) {
    return false;
}

bool TTovikElement::RemoveChild(TTovikElement*) {
    return false;
}

void TTovikElement::ClearRecursive() {}

int32_t TTovikElement::GetId() const {
    return -1;
}

int32_t TTovikElement::GetTag() const {
    return -1;
}

std::string_view TTovikElement::GetTagName() const {
    return {};
}

void TTovikElement::SetTagName(std::string_view) {}

void TTovikElement::SetData(std::string_view) {}

void TTovikElement::SetAttr(std::string_view, std::string_view) {}

std::string TTovikElement::GetAttr(std::string_view, std::string_view defaultValue) const {
    return std::string(defaultValue);
}

void TTovikElement::ApplyStylesheet(const TTovikStylesheet&) {}

void TTovikElement::RefreshStyles() {}

void TTovikElement::ComputeStyles(bool) {}

TTovikMatchResult TTovikElement::Select(const TTovikCssSelectorList&, bool) {
    return 0;
}

TTovikMatchResult TTovikElement::SelectSel(const TTovikCssSelector&, bool) {
    return 0;
}

TTovikMatchResult TTovikElement::SelectCompound(const TTovikCompoundSelector&, bool) {
    return 0;
}

TTovikElement* TTovikElement::FindAncestor(const TTovikCssSelector&, bool, bool*) {
    return nullptr;
}

bool TTovikElement::IsAncestor(const TTovikElement* element) const {
    for (const TTovikElement* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->m_parent)
        if (ancestor == element)
            return true;
    return false;
}

TTovikElement* TTovikElement::FindAdjacentSibling(const TTovikElement*, const TTovikCssSelector&, bool, bool*) {
    return nullptr;
}

TTovikElement* TTovikElement::FindSibling(const TTovikElement*, const TTovikCssSelector&, bool, bool*) {
    return nullptr;
}

bool TTovikElement::SetPseudoClass(int32_t, bool) {
    return false;
}

bool TTovikElement::IsWhiteSpace() const {
    return false;
}

bool TTovikElement::IsSpace() const {
    return false;
}

bool TTovikElement::IsComment() const {
    return false;
}

bool TTovikElement::IsBody() const {
    return false;
}

bool TTovikElement::IsBreak() const {
    return false;
}

bool TTovikElement::KeepsWith(const TTovikElement*) const {
    return false;
}

bool TTovikElement::IsText() const {
    return false;
}

bool TTovikElement::IsReplaced() const {
    return false;
}

bool TTovikElement::OnMouseOver() {
    return false;
}

bool TTovikElement::OnMouseLeave() {
    return false;
}

bool TTovikElement::OnLButtonDown() {
    return false;
}

bool TTovikElement::OnLButtonUp(bool) {
    return false;
}

bool TTovikElement::OnLButtonDblClick() {
    return false;
}

void TTovikElement::OnClick() {}

void TTovikElement::OnFocus() {}

void TTovikElement::OnBlur() {}

bool TTovikElement::OnKeyDown(uint16_t, TTovikShiftState) {
    return false;
}

bool TTovikElement::OnUtf8KeyPress(std::string_view) {
    return false;
}

bool TTovikElement::IsFocusable() const {
    return false;
}

bool TTovikElement::OnMouseDrag(float, float) {
    return false;
}

bool TTovikElement::OnMouseWheel(int32_t) {
    return false;
}

std::string TTovikElement::CursorForPoint(float, float) const {
    return m_css.Cursor;
}

void TTovikElement::GetText(std::string&) const {}

std::string_view TTovikElement::GetDisplayText() const {
    return {};
}

std::string TTovikElement::GetTextContent() const {
    std::string text;
    GetText(text);
    return text;
}

void TTovikElement::SetTextContent(std::string_view) {}

void TTovikElement::ParseAttributes() {}

void TTovikElement::GetContentSize(TTovikSize&, float) {}

void TTovikElement::AddStyle(const TTovikStyle&) {}

void TTovikElement::Draw(uint64_t, float, float, const TTovikPosition*, TTovikRenderNode*) {}

void TTovikElement::DrawBackground(uint64_t, float, float, const TTovikPosition*, TTovikRenderNode*) {}

bool TTovikElement::IsNthChild(const TTovikElement*, int32_t, int32_t, bool, const TTovikCssSelectorList*) {
    return false;
}

bool TTovikElement::IsNthLastChild(const TTovikElement*, int32_t, int32_t, bool, const TTovikCssSelectorList*) {
    return false;
}

bool TTovikElement::IsOnlyChild(const TTovikElement*, bool) {
    return false;
}

const TTovikBackground* TTovikElement::GetBackground(bool) {
    return nullptr;
}

std::unique_ptr<TTovikRenderNode> TTovikElement::CreateRenderItem(TTovikRenderNode* parent) {
    const TTovikRenderNodeFactory factory = FactoryOf(m_css.Display);
    if (factory == nullptr)
        return nullptr;
    std::unique_ptr<TTovikRenderNode> item = factory(this);
    if (!item)
        return nullptr;
    if (IsTableDisplay(m_css.Display) && m_document != nullptr)
        m_document->AddTabular(item.get());
    item->Parent = parent;
    for (TTovikElement* child : m_children)
        if (std::unique_ptr<TTovikRenderNode> childItem = child->CreateRenderItem(item.get()))
            item->AddChild(std::move(childItem));
    return item;
}

void TTovikElement::ClearRenders() {
    m_renders.clear();
}

void TTovikElement::ResetStyle() {}

bool TTovikElement::HidesChild(const TTovikElement*) const {
    return false;
}

std::string TTovikElement::DumpGetName() const {
    return "element";
}

std::string FormatCounterValue(int32_t value, std::string_view listStyle) {
    const int32_t style = listStyle.empty() ? -1 : TovikValueIndex(listStyle, kTovikListStyleTypeKeywords);
    if (style < 0)
        return std::to_string(value);
    return TovikFormatListCounter(value, static_cast<TTovikListStyleType>(style));
}
