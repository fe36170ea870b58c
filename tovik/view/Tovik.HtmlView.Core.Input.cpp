// The view's pointer, wheel, keyboard and link handling: document dispatch, text selection, the
// pointer shape, the caret blink, the view's own shortcuts and in-page "#name" jumps.
#include "Tovik.HtmlView.Core.h"

#include "Tovik.Document.h"
#include "Tovik.NativeContainer.h"
#include "Tovik.RenderNode.h"
#include "Tovik.Url.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The negated test comes first, so NaN gives low, and so does a value at or below low even when
// high is smaller still.
float Clamp(float value, float low, float high) {
    if (!(value > low))
        return low;
    return value > high ? high : value;
}

// Decides whether drags and caret repaints belong to a control of the page or to the view's text
// selection.
bool FocusedControl(const TTovikDocument& document) {
    return document.FocusedElement != nullptr && document.FocusedElement->IsFocusable();
}

} // namespace

// A press is offered in turn to the scrollbar, the page's press handler, the focused control and
// finally text selection; each stage that takes it returns. Focus is claimed before that, for any
// button and even without a document.
void TTovikHtmlViewCore::HandleMouseDown(bool isLeft, bool isDouble, int32_t x, int32_t y) {
    TDispatchGuard guard(*this);
    if (HostSetFocus)
        HostSetFocus();
    if (!isLeft || Document == nullptr)
        return;
    const float width = ViewWidth();
    const float height = ViewHeight();
    const float thickness = float(ScrollbarSettings.Thickness);
    const float margin = float(ScrollbarSettings.Margin);
    const int32_t vx = ViewPoint(x);
    const int32_t vy = ViewPoint(y);

    // The strip that takes the press is the bar plus a margin on both sides: a width of 800,
    // thickness 8 and margin 2 make it start at 788.
    if (ShouldDrawScrollbar() && DocumentHeight > height && float(vx) >= TovikRound(width) - thickness - 2 * margin) {
        const float track = height - 2 * margin;
        // The thumb takes the same share of the track as the view does of the page. With height
        // 400, page 1600 and margin 2, the track is 396 and the thumb 99, unless MinThumbSize is
        // larger; at ScrollY 600 of 1200 its top is 2 + 297 / 2 = 150.5.
        const float thumb = std::max(height / DocumentHeight * track, float(ScrollbarSettings.MinThumbSize));
        const float max = DocumentHeight - height;
        const float top = max > 0 ? margin + (track - thumb) * ScrollY / max : margin;
        if (top <= float(vy) && float(vy) < top + thumb) {
            ThumbDragging = true;
            // Remember where inside the thumb the press landed, so that the first move does not
            // make it jump to the pointer.
            ThumbGrabOffset = float(vy) - top;
        } else {
            // A press on the track pages towards it.
            SetScrollY(Clamp(float(vy) >= top ? ScrollY + height : ScrollY - height, 0, max));
        }
        Invalidate();
        return;
    }

    RedrawBoxes.clear();
    // Stays false unless the press gets as far as text selection below. HandleMouseUp then passes
    // the release to the page even if a selection exists.
    PressMaySelect = false;
    TTovikDocument* document = Document.get();
    const float docY = float(vy) + ScrollY;
    if (document->OnLButtonDown(&RedrawBoxes, isDouble, float(vx), docY, float(vx), float(vy)))
        Invalidate();
    // The document may have been replaced during the press. The saved pointer may then only be
    // compared, not used.
    if (Document.get() != document)
        return;
    if (FocusedControl(*document)) {
        // The press went to a control of the page: the drag belongs to it.
        if (isDouble)
            document->DispatchDblClick();
        // No page text is being selected here; the flag makes HandleMouseMove forward the drag to
        // the control.
        Selecting = true;
        ResetCaret();
        if (HostUpdateIme)
            HostUpdateIme();
        Invalidate();
        return;
    }
    if (document->HasSelection()) {
        document->ClearSelection();
        Invalidate();
    }
    // When clicks fire on the press, or the press hit a replaced element, no text drag starts. The
    // old selection is already gone by now.
    if (GetClickTrigger() == tctMouseDown ||
        (document->PressedElement != nullptr && document->PressedElement->IsReplaced()))
        return;
    PressMaySelect = true;
    // The drag starts here: the first move measures its sideways distance from the press.
    LastDragX = vx;
    LastDragY = vy;
    if (isDouble) {
        // If no word is found under the pointer, neither flag is raised here.
        if (document->SelectWord(float(vx), docY)) {
            WordSelecting = true;
            Selecting = true;
            Invalidate();
        }
    } else {
        WordSelecting = false;
        document->SelectionStart(float(vx), docY, float(vx), float(vy));
        Selecting = true;
    }
}

void TTovikHtmlViewCore::HandleMouseMove(int32_t x, int32_t y) {
    TDispatchGuard guard(*this);
    const float width = ViewWidth();
    const float height = ViewHeight();
    const float thickness = float(ScrollbarSettings.Thickness);
    const float margin = float(ScrollbarSettings.Margin);
    const int32_t vx = ViewPoint(x);
    const int32_t vy = ViewPoint(y);

    // A thumb drag takes every move for itself, so the page sees no hover or selection until it
    // ends.
    if (ThumbDragging) {
        const float track = height - 2 * margin;
        if (height < DocumentHeight) {
            const float thumb = std::max(height / DocumentHeight * track, float(ScrollbarSettings.MinThumbSize));
            const float max = DocumentHeight - height;
            float top = float(vy) - ThumbGrabOffset;
            // Limit to the bottom first and to the margin second, so the margin wins if the thumb
            // is longer than the track.
            if (top > margin + track - thumb)
                top = margin + track - thumb;
            if (top < margin)
                top = margin;
            // The reverse of the thumb position in HandleMouseDown: with track 396, thumb 99 and
            // margin 2, a top of 150.5 gives 148.5 / 297 * 1200 = 600. A thumb that fills the
            // track would divide by zero, so it maps to 0.
            const float target = Clamp(track > thumb ? (top - margin) / (track - thumb) * max : 0, 0, max);
            if (target != ScrollY) {
                SetScrollY(target);
                Invalidate();
            }
        } else {
            // The page now fits the view, so there is nothing left to drag.
            ThumbDragging = false;
        }
        return;
    }
    if (Document == nullptr)
        return;

    if (ScrollbarSettings.Mode == 2) {
        // The hover zone is at least 16 wide, so a thin bar is easier to reach: thickness 8 and
        // margin 2 would give only 12.
        const bool over =
            DocumentHeight > height && float(vx) >= TovikRound(width) - std::max(2 * margin + thickness, 16.0f);
        if (over && !ScrollbarHovered) {
            ScrollbarHovered = true;
            ShowScrollbar();
        } else if (!over && ScrollbarHovered) {
            ScrollbarHovered = false;
            StartScrollbarHide();
        }
    }

    RedrawBoxes.clear();
    TTovikDocument* document = Document.get();
    if (document->OnMouseOver(&RedrawBoxes, float(vx), float(vy) + ScrollY, float(vx), float(vy)))
        Invalidate();
    // Comes after the hover dispatch, so that it reads the cursor name as that call left it.
    UpdateCursorFromCss();
    if (!Selecting || Document.get() != document)
        return;
    // Measure the sideways distance before LastDragX is overwritten.
    const int32_t dx = std::abs(vx - LastDragX);
    LastDragX = vx;
    LastDragY = vy;
    UpdateAutoScroll(vy, height, dx);
    // Worked out after UpdateAutoScroll, so it uses the scroll position that call leaves behind.
    const float docY = float(vy) + ScrollY;
    bool changed;
    if (FocusedControl(*document))
        changed = document->DispatchMouseDrag(float(vx), docY);
    else if (WordSelecting)
        changed = document->SelectionMoveWord(float(vx), docY, float(vx), float(vy));
    else
        changed = document->SelectionMove(float(vx), docY, float(vx), float(vy));
    if (changed)
        Invalidate();
}

void TTovikHtmlViewCore::HandleMouseUp(bool isLeft, int32_t x, int32_t y) {
    TDispatchGuard guard(*this);
    // The page never saw the press on the thumb, so it does not get the release either.
    if (isLeft && ThumbDragging) {
        ThumbDragging = false;
        if (ScrollbarSettings.Mode == 2)
            StartScrollbarHide();
        return;
    }
    if (!isLeft || Document == nullptr)
        return;
    StopAutoScroll();
    Selecting = false;
    WordSelecting = false;
    TTovikDocument* document = Document.get();
    document->SelectionEnd();
    // A drag that selected text never reaches the page's release handler, so it clicks nothing.
    if (PressMaySelect && document->HasSelection()) {
        Invalidate();
        return;
    }
    const int32_t vx = ViewPoint(x);
    const int32_t vy = ViewPoint(y);
    RedrawBoxes.clear();
    if (document->OnLButtonUp(&RedrawBoxes, float(vx), float(vy) + ScrollY, float(vx), float(vy)))
        Invalidate();
}

void TTovikHtmlViewCore::HandleMouseLeave() {
    TDispatchGuard guard(*this);
    // Only the automatic scrolling stops. Selecting stays set, so a drag goes on when the pointer
    // comes back.
    StopAutoScroll();
    if (ScrollbarHovered) {
        ScrollbarHovered = false;
        if (ScrollbarSettings.Mode == 2)
            StartScrollbarHide();
    }
    if (Document != nullptr) {
        RedrawBoxes.clear();
        if (Document->OnMouseLeave(&RedrawBoxes))
            Invalidate();
    }
    if (HostSetCursor)
        HostSetCursor(tckDefault);
}

bool TTovikHtmlViewCore::HandleMouseWheel(int32_t delta, bool zoomModifier, int32_t x, int32_t y) {
    TDispatchGuard guard(*this);
    // Right after an in-page jump the rest of a wheel gesture must not scroll the target away.
    if (LastAnchorJumpMs != 0) {
        const uint64_t now = NowMs();
        // Testing now >= LastAnchorJumpMs keeps the unsigned subtraction from wrapping. After a
        // jump at 1000, a wheel event at 1150 is swallowed, while one at 1200 scrolls and clears
        // the mark.
        if (now != 0 && now >= LastAnchorJumpMs && now - LastAnchorJumpMs < 200)
            return true;
        LastAnchorJumpMs = 0;
    }
    if (zoomModifier) {
        double zoom = delta < 1 ? Zoom / 1.1 : Zoom * 1.1;
        // Stepping back out of a zoom lands on 1 exactly, not on 0.9999...
        if (zoom > 0.952381 && zoom < 1.05)
            zoom = 1.0;
        SetZoom(zoom);
        return true;
    }
    const double scale = GetEffectiveScale();
    const float height = ViewHeight();
    // The page gets the wheel first, at a point divided by the scale; the view scrolls only if the
    // page does not take it.
    if (Document != nullptr) {
        const float cx = float(x / scale);
        const float cy = float(y / scale);
        if (Document->DispatchMouseWheel(cx, ScrollY + cy, cx, cy, delta)) {
            Invalidate();
            return true;
        }
    }
    // A delta of 120 moves the page by 40 and a positive one goes up: from ScrollY 100 to 60.
    // Smaller deltas scroll in proportion, so 30 moves it by 10.
    UserScrollTo(Clamp(float(ScrollY - (delta / 120.0) * 40), 0, MaxScroll(height)));
    return true;
}

// Returns true when the key is used up and false when the host may have it. The order is Tab, the
// document, the command shortcuts, then the scrolling keys.
bool TTovikHtmlViewCore::HandleKeyDown(TVirtualKey key, TTovikShiftState shift, bool command) {
    TDispatchGuard guard(*this);
    if (key == VK_TAB && Document != nullptr) {
        // At the last (first) control the key is left to the host's own focus traversal.
        const bool moved = (shift & kTovikShiftKey) != 0 ? Document->FocusPrev(false) : Document->FocusNext(false);
        if (moved) {
            ResetCaret();
            Invalidate();
        }
        return moved;
    }
    // The document comes before the shortcuts, so a key it takes neither selects the page, copies,
    // resets the zoom nor scrolls.
    if (Document != nullptr && Document->DispatchKeyDown(key, shift)) {
        ResetCaret();
        if (HostUpdateIme)
            HostUpdateIme();
        Invalidate();
        return true;
    }
    if (command && key == VK_A) {
        if (Document != nullptr) {
            Document->SelectAll();
            Invalidate();
        }
        return true;
    }
    if (command && key == VK_C) {
        if (Document != nullptr && Document->HasSelection() && HostCopyToClipboard)
            HostCopyToClipboard(Document->GetSelectedText());
        // The shortcut counts as handled even when there is nothing to copy.
        return true;
    }
    if (command && key == VK_0) {
        SetZoom(1.0);
        return true;
    }
    const float height = ViewHeight();
    const float max = MaxScroll(height);
    float target;
    switch (key) {
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = max;
        break;
    case VK_PRIOR:
        target = ScrollY - height;
        break;
    case VK_NEXT:
        target = ScrollY + height;
        break;
    case VK_UP:
        target = ScrollY - 40;
        break;
    case VK_DOWN:
        target = ScrollY + 40;
        break;
    default:
        return false;
    }
    // The targets above may lie outside the page: page up from ScrollY 100 with a height of 400
    // asks for -300 and ends at 0. The key is used up even if nothing moves.
    UserScrollTo(Clamp(target, 0, max));
    return true;
}

void TTovikHtmlViewCore::UserScrollTo(float target) {
    // At either end of the page nothing is repainted, but the overlay bar's hiding is still
    // started below.
    if (target != ScrollY) {
        if (ScrollbarSettings.Mode == 2)
            ShowScrollbar();
        SetScrollY(target);
        Invalidate();
    }
    // The overlay bar shows while the user scrolls and fades out after.
    if (ScrollbarSettings.Mode == 2)
        StartScrollbarHide();
}

bool TTovikHtmlViewCore::HandleCharInput(std::string_view text) {
    TDispatchGuard guard(*this);
    if (text.empty() || Document == nullptr || !Document->DispatchUtf8KeyPress(text))
        return false;
    ResetCaret();
    if (HostUpdateIme)
        HostUpdateIme();
    Invalidate();
    return true;
}

// The blink phase flips on every call, but a repaint follows only if a control has the focus and
// the host does too. A host that sets no HostIsFocused counts as focused.
void TTovikHtmlViewCore::HandleCaretTimer() {
    if (Container != nullptr)
        Container->CaretVisible = !Container->CaretVisible;
    if (Document == nullptr || !FocusedControl(*Document))
        return;
    if (!HostIsFocused || HostIsFocused())
        Invalidate();
}

// Shows the caret at once after input or a focus change, instead of leaving it hidden until the
// next timer call. Container must exist.
void TTovikHtmlViewCore::ResetCaret() {
    Container->CaretVisible = true;
    if (HostResetCaret)
        HostResetCaret();
}

void TTovikHtmlViewCore::UpdateCursorFromCss() {
    if (!HostSetCursor)
        return;
    const std::string& name = Container->CursorName;
    // Any name not listed below, the empty one included, ends as the default pointer.
    TTovikCursorKind kind = tckDefault;
    if (name == "pointer")
        kind = tckPointer;
    else if (name == "text")
        kind = tckText;
    else if (name == "crosshair")
        kind = tckCrosshair;
    else if (name == "move")
        kind = tckMove;
    HostSetCursor(kind);
}

void TTovikHtmlViewCore::DoAnchorClick(TTovikElement* element, std::string_view url) {
    // A lone "#" names no target, so it goes to the host like an ordinary link. The size test also
    // keeps front() off an empty url.
    if (url.size() <= 1 || url.front() != '#') {
        if (OnAnchorClick)
            OnAnchorClick(Sender, element, url);
        return;
    }
    if (Document == nullptr)
        return;
    const std::string_view name = url.substr(1);
    // The name is tried as written first, so an id that itself contains a percent sequence is
    // still found.
    TTovikElement* target = Document->FindAnchorTarget(name);
    // An id with non-ASCII letters arrives percent-encoded in the link.
    if (target == nullptr)
        target = Document->FindAnchorTarget(TTovikUrl::Decode(name));
    // A target without a render item has no position to scroll to, so the link does nothing.
    if (target == nullptr || target->GetRenderItem() == nullptr)
        return;
    const float top = target->GetRenderItem()->AbsolutePos().Y;
    // A target near the end cannot reach the top of the view: at Y 1500 with a maximum of 1200,
    // the page stops at 1200.
    SetScrollY(Clamp(top, 0, MaxScroll(ViewHeight())));
    // Starts the 200 ms in which HandleMouseWheel swallows wheel events.
    LastAnchorJumpMs = NowMs();
    Invalidate();
}
