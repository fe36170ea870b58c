// The document's face towards the view: painting, pointer and wheel input with the hover, press and
// focus state they keep, focus traversal, the keyboard input of the focused element, and the
// targets of fragment links.
#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.ElTextInput.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <utility>

namespace {

// ancestor is element itself or one of its ancestors.
bool IsSelfOrAncestor(const TTovikElement* ancestor, const TTovikElement* element) {
    return element != nullptr && (ancestor == element || element->IsAncestor(ancestor));
}

// The element has a name attribute of exactly that value (two different defaults cannot both
// equal it when the attribute is missing).
bool HasName(const TTovikElement& element, std::string_view name) {
    return element.GetAttr("name", "") == name && element.GetAttr("name", "-") == name;
}

// One wheel notch (120) scrolls 40 px; a positive delta scrolls towards the top.
constexpr float kWheelNotch = 120;
constexpr float kWheelStep = 40;

} // namespace

bool TovikInUndisplayedSubtree(const TTovikElement* element) {
    for (const TTovikElement* e = element; e != nullptr; e = e->Parent())
        if (e->Css().Display == tdNone)
            return true;
    return false;
}

bool TovikCanTakeFocus(const TTovikElement* element) {
    return element->IsFocusable() && !TovikInUndisplayedSubtree(element);
}

bool TovikIsGenerated(const TTovikElement* element) {
    const int32_t tag = element->GetTag();
    return tag == -1 || tag == tsid__tag_before || tag == tsid__tag_after;
}

std::ptrdiff_t TTovikDocument::IndexOf(const TTovikElement* element) const {
    if (element == nullptr)
        return -1;
    for (std::size_t i = 0; i < Elements.size(); ++i)
        if (Elements[i].get() == element)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// ---- Painting ----

void TTovikDocument::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip) {
    if (RootElement == nullptr || RootRender == nullptr)
        return;
    RootElement->Draw(hdc, x, y, clip, RootRender.get());
    RootRender->DrawStackingContext(hdc, x, y, clip, true);
}

// ---- Pointer ----

bool TTovikDocument::OnMouseOver(std::vector<TTovikPosition>* redraw, float x, float y, float clientX, float clientY) {
    if (RootElement == nullptr || RootRender == nullptr)
        return false;
    TTovikElement* hit = RootRender->GetElementByPoint(nullptr, nullptr, x, y, clientX, clientY);
    bool changed = false;
    if (hit != HoveredElement) {
        TTovikElement* old = HoveredElement;
        // The chain the pointer left loses hover and active up to where it meets the new chain;
        // the new chain gains hover up to where it meets the old one.
        if (old != nullptr) {
            for (TTovikElement* e = old; e != nullptr && !IsSelfOrAncestor(e, hit); e = e->Parent()) {
                changed = e->SetPseudoClass(tsid_hover, false) || changed;
                changed = e->SetPseudoClass(tsid_active, false) || changed;
            }
            if (Container != nullptr)
                Container->OnMouseEvent(old, tmeLeave);
        }
        if (hit != nullptr) {
            for (TTovikElement* e = hit; e != nullptr && !IsSelfOrAncestor(e, old); e = e->Parent())
                changed = e->SetPseudoClass(tsid_hover, true) || changed;
            if (Container != nullptr)
                Container->OnMouseEvent(hit, tmeOver);
        }
        HoveredElement = hit;
    }
    if (Container != nullptr)
        Container->SetCursor(hit != nullptr ? hit->CursorForPoint(x, y) : "auto");
    if (changed)
        RestyleChanges(redraw);
    return changed;
}

bool TTovikDocument::OnMouseLeave(std::vector<TTovikPosition>* redraw) {
    bool changed = false;
    if (TTovikElement* hovered = HoveredElement) {
        changed = hovered->OnMouseLeave() || changed;
        if (Container != nullptr)
            Container->OnMouseEvent(hovered, tmeLeave);
        HoveredElement = nullptr;
    }
    if (TTovikElement* pressed = PressedElement) {
        changed = pressed->OnLButtonUp(false) || changed;
        PressedElement = nullptr;
    }
    if (Container != nullptr)
        Container->SetCursor("auto");
    if (changed && RootElement != nullptr)
        RestyleChanges(redraw);
    return changed;
}

bool TTovikDocument::OnLButtonDown(std::vector<TTovikPosition>* redraw, bool isDouble, float x, float y, float clientX,
                                   float clientY) {
    if (RootElement == nullptr || RootRender == nullptr)
        return false;
    TTovikElement* hit = RootRender->GetElementByPoint(nullptr, nullptr, x, y, clientX, clientY);
    PressPoint = {x, y};
    // A focusable element takes the focus in its own press handler when it wants it.
    if (hit == nullptr || !hit->IsFocusable())
        SetFocus(nullptr);
    const bool changed = hit != nullptr && hit->OnLButtonDown();
    PressedElement = hit;
    if (Container != nullptr && Container->ClickTrigger == tctMouseDown && !isDouble && hit != nullptr)
        hit->OnClick();
    if (changed)
        RestyleChanges(redraw);
    return changed;
}

bool TTovikDocument::OnLButtonUp(std::vector<TTovikPosition>* redraw, float x, float y, float clientX, float clientY) {
    if (RootElement == nullptr || RootRender == nullptr)
        return false;
    TTovikElement* hit = RootRender->GetElementByPoint(nullptr, nullptr, x, y, clientX, clientY);
    TTovikElement* pressed = PressedElement;
    // A release over the pressed element, one of its ancestors or one of its descendants clicks.
    const bool click =
        hit != nullptr && (IsSelfOrAncestor(hit, pressed) || (pressed != nullptr && IsSelfOrAncestor(pressed, hit)));
    const bool onRelease = Container == nullptr || Container->ClickTrigger != tctMouseDown;
    bool changed = false;
    if (hit != nullptr)
        changed = hit->OnLButtonUp(click && onRelease);
    // Read again: a click handler that dropped the pressed element has made the document forget it.
    if (PressedElement != nullptr && PressedElement != hit)
        changed = PressedElement->OnLButtonUp(false) || changed;
    PressedElement = nullptr;
    if (changed && RootElement != nullptr)
        RestyleChanges(redraw);
    return changed;
}

bool TTovikDocument::DispatchMouseWheel(float x, float y, float clientX, float clientY, int32_t delta) {
    if (RootElement == nullptr || RootRender == nullptr)
        return false;
    TTovikElement* hit = RootRender->GetElementByPoint(nullptr, nullptr, x, y, clientX, clientY);
    if (hit == nullptr)
        return false;
    if (hit->OnMouseWheel(delta))
        return true;
    const float d = static_cast<float>(delta) / kWheelNotch * -kWheelStep;
    // A box that scrolls vertically takes the wheel until its end, then passes it on; only a box that
    // cannot scroll vertically either way turns it sideways.
    for (TTovikRenderNode* box = hit->GetRenderItem(); box != nullptr; box = box->Parent) {
        if (!box->HasScrollView())
            continue;
        if (box->IsScrollable(true, d)) {
            box->ScrollBy(true, d);
            return true;
        }
        if (box->IsScrollable(true, -d) || !box->IsScrollable(false, d))
            continue;
        box->ScrollBy(false, d);
        return true;
    }
    return false;
}

// ---- Focus and keyboard ----

void TTovikDocument::SetFocus(TTovikElement* element) {
    if (element == FocusedElement)
        return;
    if (TTovikElement* old = FocusedElement) {
        old->SetPseudoClass(tsid_focus, false);
        old->OnBlur();
    }
    FocusedElement = element;
    if (element != nullptr) {
        element->SetPseudoClass(tsid_focus, true);
        element->OnFocus();
    }
    if (RootElement != nullptr)
        RestyleChanges(nullptr);
}

bool TTovikDocument::FocusNext(bool wrap) {
    if (Elements.empty())
        return false;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(Elements.size());
    const std::ptrdiff_t start = (FocusedElement != nullptr ? IndexOf(FocusedElement) : -1) + 1;
    const auto tryRange = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        for (std::ptrdiff_t i = from; i < to; ++i)
            if (TovikCanTakeFocus(Elements[i].get())) {
                SetFocus(Elements[i].get());
                return true;
            }
        return false;
    };
    if (tryRange(start, count))
        return true;
    // Round again from the first element up to the focused one itself.
    return wrap && tryRange(0, start);
}

void TTovikDocument::RestyleChanges(std::vector<TTovikPosition>* redraw) {
    CountersRestyled = false;
    RootElement->FindStylesChanges(redraw);
    // The restyle worked the changed counters out only where it passed: every value after them
    // may differ.
    if (std::exchange(CountersRestyled, false))
        RenumberCounters();
}

bool TTovikDocument::FocusPrev(bool wrap) {
    if (Elements.empty())
        return false;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(Elements.size());
    const std::ptrdiff_t before = FocusedElement != nullptr ? IndexOf(FocusedElement) - 1 : count - 1;
    const auto tryRange = [&](std::ptrdiff_t from, std::ptrdiff_t downTo) {
        for (std::ptrdiff_t i = from; i >= downTo; --i)
            if (TovikCanTakeFocus(Elements[i].get())) {
                SetFocus(Elements[i].get());
                return true;
            }
        return false;
    };
    if (tryRange(before, 0))
        return true;
    // Round again from the last element down to the focused one itself; a focused element that is
    // not in the list (index -1) lets the round reach the first element and stop there.
    return wrap && tryRange(count - 1, std::max<std::ptrdiff_t>(before + 1, 0));
}

bool TTovikDocument::DispatchKeyDown(uint16_t key, TTovikShiftState shift) {
    return FocusedElement != nullptr && FocusedElement->OnKeyDown(key, shift);
}

bool TTovikDocument::DispatchUtf8KeyPress(std::string_view text) {
    return FocusedElement != nullptr && FocusedElement->OnUtf8KeyPress(text);
}

bool TTovikDocument::DispatchDblClick() {
    return FocusedElement != nullptr && FocusedElement->OnLButtonDblClick();
}

bool TTovikDocument::DispatchMouseDrag(float x, float y) {
    return FocusedElement != nullptr && FocusedElement->OnMouseDrag(x, y);
}

bool TTovikDocument::GetFocusedCaretPos(float& x, float& y, float& height) const {
    const auto* control = dynamic_cast<const TTovikElTextBase*>(FocusedElement);
    return control != nullptr && control->GetCaretDocPos(x, y, height);
}

// ---- Anchors ----

TTovikElement* TTovikDocument::GetElementById(std::string_view id) const {
    const int32_t wanted = TovikIdCS(Mode == tdmQuirks ? TovikLowerCase(id) : std::string(id));
    for (const std::unique_ptr<TTovikElement>& element : Elements)
        if (element->GetId() == wanted && !TovikIsGenerated(element.get()))
            return element.get();
    return nullptr;
}

TTovikElement* TTovikDocument::FindAnchorTarget(std::string_view name) const {
    if (TTovikElement* byId = GetElementById(name))
        return byId;
    for (const std::unique_ptr<TTovikElement>& element : Elements)
        if (!TovikIsGenerated(element.get()) && HasName(*element, name))
            return element.get();
    return nullptr;
}
