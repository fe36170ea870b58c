// The view's animation cursors: one timer for every animated image and SVG of the view, armed for
// the nearest due change (never sooner than 16 ms), repainting only the visible boxes whose frame
// changed, and paused while the view is hidden.
#include "Tovik.HtmlView.Core.h"

#include "Tovik.AnimatedImage.h"
#include "Tovik.SvgRenderer.h"

#include <algorithm>

// Due times, pauses and the timer interval here take their time from this method, so they stay
// comparable; an unset Clock falls back to the tick counter.
uint64_t TTovikHtmlViewCore::NowMs() const {
    return Clock ? Clock() : TovikTickMs();
}

TTovikAnimationCursorBase* TTovikHtmlViewCore::DoAcquireAnimationCursor(TTovikElement* owner,
                                                                        TTovikAnimatedImage* image) {
    auto cursor = std::make_unique<TTovikAnimationCursor>(image, owner, NowMs());
    // Take the raw pointer before the move, which leaves the local unique_ptr empty.
    // AnimationCursors owns the cursor, so the pointer is good only until its release.
    TTovikAnimationCursorBase* result = cursor.get();
    AddAnimationCursor(std::move(cursor));
    return result;
}

TTovikAnimationCursorBase* TTovikHtmlViewCore::DoAcquireTimedCursor(TTovikElement* owner,
                                                                    std::unique_ptr<TTovikSvgAnimTimeline> timeline) {
    auto cursor = std::make_unique<TTovikTimedAnimationCursor>(owner, NowMs(), std::move(timeline));
    TTovikAnimationCursorBase* result = cursor.get();
    AddAnimationCursor(std::move(cursor));
    return result;
}

void TTovikHtmlViewCore::AddAnimationCursor(std::unique_ptr<TTovikAnimationCursorBase> cursor) {
    AnimationCursors.push_back(std::move(cursor));
    // The new cursor may be due sooner than the time the timer is armed for, so the minimum is
    // worked out again.
    ScheduleAnimTimer(NowMs());
}

void TTovikHtmlViewCore::DoReleaseAnimationCursor(TTovikAnimationCursorBase* cursor) {
    if (cursor == nullptr)
        return;
    // SvgCursor is a second, non-owning pointer to a cursor in the list; clear it before the erase
    // or it would dangle.
    if (cursor == SvgCursor)
        SvgCursor = nullptr;
    const auto found = std::find_if(AnimationCursors.begin(), AnimationCursors.end(),
                                    [cursor](const auto& item) { return item.get() == cursor; });
    if (found != AnimationCursors.end())
        AnimationCursors.erase(found);
    if (AnimationCursors.empty() && AnimationTimer != nullptr)
        AnimationTimer->SetEnabled(false);
}

bool TTovikHtmlViewCore::DoAnimationInUse(TTovikAnimatedImage* image) const {
    return std::any_of(
        AnimationCursors.begin(), AnimationCursors.end(),
        [image](const auto& item) {
            // Timed cursors run on an SVG timeline and hold no image to compare, so the cast skips
            // them.
            const auto* frames = dynamic_cast<const TTovikAnimationCursor*>(item.get());
            return frames != nullptr && frames->Image == image;
        });
}

void TTovikHtmlViewCore::ScheduleAnimTimer(uint64_t now) {
    // Starting from kNeverDue makes an empty list and a list of finished cursors end alike: the
    // timer stops.
    uint64_t due = TTovikAnimationCursorBase::kNeverDue;
    for (const auto& cursor : AnimationCursors)
        due = std::min(due, cursor->DueMs());
    if (due == TTovikAnimationCursorBase::kNeverDue) {
        AnimationTimer->SetEnabled(false);
        return;
    }
    AnimationTimer->SetInterval(TovikAnimationInterval(now, due));
    AnimationTimer->SetEnabled(true);
}

void TTovikHtmlViewCore::DoAnimationTick() {
    TDispatchGuard guard(*this);
    if (AnimationCursors.empty()) {
        AnimationTimer->SetEnabled(false);
        return;
    }
    // The visible part in document coordinates, to match the boxes from ElementDocBounds.
    const TTovikPosition visible =
        TTovikPosition::Create(0, ScrollY, TovikRound(ViewWidth()), TovikRound(ViewHeight()));
    const uint64_t now = NowMs();
    for (std::size_t i = 0; i < AnimationCursors.size(); ++i) {
        TTovikAnimationCursorBase* cursor = AnimationCursors[i].get();
        if (!cursor->Tick(now))
            continue;
        // Without an owner there is no box to test or repaint, so the whole view is redrawn.
        if (cursor->Owner == nullptr) {
            Invalidate();
            continue;
        }
        // Frames that change outside the visible part of the page repaint nothing.
        const TTovikPosition box = ElementDocBounds(static_cast<TTovikElement*>(cursor->Owner));
        // The comparisons are strict, so a box that only touches an edge is left out: with ScrollY
        // 500 and a view height of 300, a box starting at Y 800 is skipped.
        if (box.Width > 0 && box.Height > 0 && box.X < visible.Right() && visible.X < box.Right() &&
            box.Y < visible.Bottom() && visible.Y < box.Bottom())
            InvalidateRect(box);
    }
    ScheduleAnimTimer(now);
}

void TTovikHtmlViewCore::PauseAnimations() {
    // A stopped timer means no cursor is running or the pause has already happened, so a second
    // call does not pause the cursors again.
    if (AnimationTimer == nullptr || !AnimationTimer->Enabled())
        return;
    const uint64_t now = NowMs();
    for (const auto& cursor : AnimationCursors)
        cursor->Pause(now);
    AnimationTimer->SetEnabled(false);
}

void TTovikHtmlViewCore::ResumeAnimations() {
    if (AnimationTimer == nullptr || AnimationCursors.empty())
        return;
    const uint64_t now = NowMs();
    for (const auto& cursor : AnimationCursors)
        cursor->Resume(now);
    // Arm the timer only after every cursor has resumed, because the schedule reads their due
    // times.
    ScheduleAnimTimer(now);
}
