// The text controls' pointer handling, scrolling and painting: points to caret offsets, selecting
// with the mouse, the textarea's wheel and scroll thumb, keeping the caret in view, and drawing the
// box, text, placeholder, selection, caret and thumb on the native container's canvas.
#include "Tovik.Background.h"
#include "Tovik.Canvas.h"
#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.ElTextInput.h"
#include "Tovik.FormControl.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Utf8.h"

#include <algorithm>
#include <cmath>

namespace {

// The colours of the controls' own drawing.
constexpr TTovikWebColor kRim = TTovikWebColor::Create(153, 153, 153, 255);
constexpr TTovikWebColor kRimDisabled = TTovikWebColor::Create(204, 204, 204, 255);
constexpr TTovikWebColor kBackground = TTovikWebColor::Create(255, 255, 255, 255);
constexpr TTovikWebColor kBackgroundDisabled = TTovikWebColor::Create(245, 245, 245, 255);
constexpr TTovikWebColor kTextDisabled = TTovikWebColor::Create(153, 153, 153, 255);
constexpr TTovikWebColor kPlaceholder = TTovikWebColor::Create(153, 153, 153, 255);
constexpr TTovikWebColor kSelection = TTovikWebColor::Create(51, 102, 204, 255);
constexpr TTovikWebColor kSelectedText = TTovikWebColor::Create(255, 255, 255, 255);
constexpr TTovikWebColor kThumb = TTovikWebColor::Create(160, 160, 160, 255);

// How far inside the content box the caret is kept.
constexpr float kCaretMargin = 4;
// The width of the textarea's scroll-bar strip and the least thumb length.
constexpr float kBarWidth = 10;
constexpr float kMinThumb = 24;

// One radius for both axes of the four corners, hence eight equal values.
TTovikBorderRadiuses AllRadii(float radius) {
    return {radius, radius, radius, radius, radius, radius, radius, radius};
}

} // namespace

// The distance between the tops of two lines, shared by caret placement, clicks, scrolling and
// painting so that they agree on where a line is. Without a positive line height the font's height
// is used. It can still be zero, so code that divides by it has to test it first.
float TTovikElTextBase::LineAdvance() const {
    const TTovikCssProperties& css = Css();
    return css.LineHeightPx > 0 ? css.LineHeightPx : css.FontMetrics.Height;
}

// Gives the point relative to the top left of the content box. On failure x and y still hold the
// document point, so the press and drag handlers, which ignore the result, work with defined
// values.
bool TTovikElTextBase::DocToLocal(float docX, float docY, float& x, float& y) const {
    x = docX;
    y = docY;
    const TTovikRenderNode* item = GetRenderItem();
    const TTovikDocument* document = GetDocument();
    if (item == nullptr || document == nullptr)
        return false;
    // The same origin that painting uses, scroll offsets of enclosing boxes included.
    const TTovikPointF origin = document->ContentOrigin(*item);
    x = docX - origin.X;
    y = docY - origin.Y;
    return true;
}

// Measures the text before the caret. The result is relative to the content box with scrolling
// taken off, but without the alignment offset, which callers add through CaretAlignDX where they
// need it. Without a canvas both values are 0 and the result is false.
bool TTovikElTextBase::CaretToPixelXY(float& x, float& y) const {
    x = y = 0;
    TTovikCanvas* canvas = GetCanvas(*this);
    if (canvas == nullptr)
        return false;
    const uint64_t font = Css().Font;
    const std::size_t caret = static_cast<std::size_t>(CaretPos);
    if (!Multiline) {
        const std::string_view value(TextValue);
        if (IsPassword) {
            // The caret is a byte offset into the real value, while the bullets take three bytes
            // each. With the caret at byte 2 behind a two-byte character, one character is counted
            // and the first 3 bytes of the bullets are measured.
            const std::string bullets = DisplayText();
            x = canvas->MeasureText(std::string_view(bullets).substr(0, 3 * Utf8CharCount(value.substr(0, caret))),
                                    font);
        } else {
            x = canvas->MeasureText(value.substr(0, caret), font);
        }
        x -= TextScrollX;
        return true;
    }
    int32_t line = 0;
    int32_t col = 0;
    CaretToLineCol(line, col);
    // The caret's offset less its column is the start of its line: caret 7 in column 2 measures
    // two bytes from offset 5.
    x = canvas->MeasureText(
            std::string_view(TextValue).substr(caret - static_cast<std::size_t>(col), static_cast<std::size_t>(col)),
            font) -
        TextScrollX;
    y = static_cast<float>(line) * LineAdvance() - TextScrollY;
    return true;
}

bool TTovikElTextBase::GetCaretDocPos(float& x, float& y, float& height) const {
    float localX = 0;
    float localY = 0;
    // Converting the document's zero point yields the negated content origin, so subtracting it
    // below adds the origin. With the origin at x 30, localX is -30 and a caret at 12 lands at 42.
    if (!DocToLocal(0, 0, localX, localY) || !CaretToPixelXY(x, y))
        return false;
    // The caret where it is painted: the alignment offset too.
    x += CaretAlignDX() - localX;
    y -= localY;
    height = Css().FontMetrics.Height;
    return true;
}

float TTovikElTextBase::CaretAlignDX() const {
    // Left-aligned text moves nowhere: the caret's line is not looked up.
    if (AlignsLeft())
        return 0;
    if (!Multiline)
        return AlignDX(DisplayText());
    int32_t line = 0;
    int32_t col = 0;
    CaretToLineCol(line, col);
    // Each line of a textarea is aligned by its own width, so the whole line is measured and not
    // just the part before the caret. For a line over bytes 5 to 12 with the caret at 7 in column
    // 2, this takes 7 bytes from offset 5.
    return AlignDX(std::string_view(TextValue).substr(static_cast<std::size_t>(CaretPos - col),
                                                      static_cast<std::size_t>(GetLineEnd(line) - (CaretPos - col))));
}

// Values other than the four tested here count as left. AlignDX and CaretAlignDX ask this first
// and so spare left-aligned text the measuring.
bool TTovikElTextBase::AlignsLeft() const {
    const uint8_t align = Css().TextAlign;
    return align != taRight && align != taCenter && align != taWebkitCenter && align != taWebkitRight;
}

// How far the text is moved right inside the content box. A text 80 wide in a box of 200 moves by
// 120 when right-aligned and by 60 when centred.
float TTovikElTextBase::AlignDX(std::string_view text) const {
    if (AlignsLeft())
        return 0;
    const uint8_t align = Css().TextAlign;
    TTovikCanvas* canvas = GetCanvas(*this);
    const TTovikRenderNode* item = GetRenderItem();
    if (canvas == nullptr || item == nullptr)
        return 0;
    const float width = item->Pos.Width;
    const float textWidth = canvas->MeasureText(text, Css().Font);
    // Text that fills or overflows the box starts at the left edge, so no negative offset gets
    // mixed with the horizontal scroll.
    if (textWidth >= width)
        return 0;
    return align == taRight || align == taWebkitRight ? width - textWidth : 0.5f * (width - textWidth);
}

// Finds the character boundary whose prefix width is nearest to x by halving the range, which
// relies on prefixes not getting narrower as they grow. For abc with widths 10, 20 and 30 and x at
// 14, the range shrinks from 0..3 to 1..3 to 1..2, and 1 wins because 14 is 4 away from 10 but 6
// from 20.
int32_t PrefixPosAtX(TTovikCanvas& canvas, uint64_t font, std::string_view text, float x) {
    // Written as a negation so that a NaN also gives offset 0.
    if (text.empty() || !(x > 0))
        return 0;
    std::size_t lo = 0;
    std::size_t hi = text.size();
    float loWidth = 0;
    float hiWidth = canvas.MeasureText(text, font);
    // On each round lo and hi are character boundaries, loWidth and hiWidth are the widths of
    // their prefixes, and x is not less than loWidth.
    for (;;) {
        // The middle is brought back to a character boundary. If that is not past lo, the next
        // boundary is tried, and once that reaches hi nothing lies between the two. Without this
        // step the search would stall on a multi-byte character.
        std::size_t mid = Utf8PrevCharPos(text, (lo + hi) / 2 + 1);
        if (mid <= lo)
            mid = Utf8NextCharPos(text, lo);
        if (mid >= hi)
            break;
        const float width = canvas.MeasureText(text.substr(0, mid), font);
        if (x < width) {
            hi = mid;
            hiWidth = width;
        } else {
            lo = mid;
            loWidth = width;
        }
    }
    // A tie goes to the earlier boundary. A point beyond the end of the text gives its full
    // length, since hi was not lowered.
    return static_cast<int32_t>(std::fabs(x - loWidth) <= std::fabs(x - hiWidth) ? lo : hi);
}

// Takes a point relative to the content box and returns a byte offset into the real value, also
// for a password. Without a canvas it returns 0.
int32_t TTovikElTextBase::ClickToCaret(float x, float y) const {
    TTovikCanvas* canvas = GetCanvas(*this);
    if (canvas == nullptr)
        return 0;
    const uint64_t font = Css().Font;
    if (!Multiline) {
        const std::string text = DisplayText();
        // Painting shifts the text left by the scroll and right by the alignment offset. Undoing
        // both turns the point into a distance from the start of the text.
        const int32_t p = PrefixPosAtX(*canvas, font, text, x + TextScrollX - AlignDX(text));
        if (!IsPassword)
            return p;
        // Each bullet is three bytes: the caret goes after as many characters of the real value.
        std::size_t position = 0;
        // An offset of 6 in the bullets means two characters, so the loop steps over two
        // characters of the value, whatever their byte lengths, and stops at its end.
        for (int32_t i = 0; i < p / 3 && position < TextValue.size(); ++i)
            position = Utf8NextCharPos(TextValue, position);
        return static_cast<int32_t>(position);
    }
    const int32_t count = GetLineCount();
    const float advance = LineAdvance();
    // A zero line advance (font-size 0) puts every point on the first line; the quotient is clamped
    // before it becomes a line number.
    int32_t line = 0;
    if (advance > 0) {
        const double row = std::floor((static_cast<double>(y) + TextScrollY) / advance);
        // Points above the text go to the first line and points below it to the last: with 3 lines
        // of 20, a y of 95 without scrolling gives row 4, clamped to 2. The clamp needs a line
        // count of at least 1.
        line = std::isnan(row) ? 0 : static_cast<int32_t>(std::clamp(row, 0.0, static_cast<double>(count - 1)));
    }
    const std::string_view text = GetLineText(line);
    return GetLineStart(line) + PrefixPosAtX(*canvas, font, text, x + TextScrollX - AlignDX(text));
}

// Works out the scroll bar, which lies over the right edge of the content box. For a height of 100
// and content of 400 the thumb is 100 * 100 / 400 = 25 long and the overflow is 300; scrolled by
// 150, its top is at 150 / 300 * 75 = 37.5. The outputs are all set only when the result is true,
// which needs a multi-line control whose text is taller than the box.
bool TTovikElTextBase::ScrollbarMetrics(float width, float height, float& barX, float& barWidth, float& thumbTop,
                                        float& thumbLength, float& overflow) const {
    if (!Multiline)
        return false;
    const float content = LineAdvance() * static_cast<float>(GetLineCount());
    overflow = content - height;
    if (!(overflow > 0))
        return false;
    barWidth = kBarWidth;
    barX = width - kBarWidth;
    // The thumb gets the same share of the box as the box has of the content, but at least
    // kMinThumb. The outer limit keeps it inside a box lower than that.
    thumbLength = std::min(std::max(height * height / content, kMinThumb), height);
    thumbTop = height - thumbLength <= 0 ? 0 : TextScrollY / overflow * (height - thumbLength);
    return true;
}

// The reverse of the thumb position in ScrollbarMetrics: a top of 37.5 with 75 of travel and an
// overflow of 300 scrolls to 150. Tops beyond either end are clamped, so a drag may go past the
// box.
void TTovikElTextBase::ScrollToThumbTop(float top, float width, float height) {
    float barX = 0;
    float barWidth = 0;
    float thumbTop = 0;
    float thumbLength = 0;
    float overflow = 0;
    if (!ScrollbarMetrics(width, height, barX, barWidth, thumbTop, thumbLength, overflow))
        return;
    // A thumb as long as the box has no way to travel, and dividing by that zero is avoided.
    const float scroll = height - thumbLength <= 0 ? 0 : top / (height - thumbLength) * overflow;
    TextScrollY = std::isnan(scroll) ? 0 : std::clamp(scroll, 0.0f, overflow);
}

// Scrolls just far enough to show the caret. In a box 100 wide, a caret at 110 adds 14 to the
// scroll and lands at 96, which is kCaretMargin from the edge.
void TTovikElTextBase::AdjustScroll(float width, float height) {
    float cx = 0;
    float cy = 0;
    CaretToPixelXY(cx, cy);
    if (cx > width - kCaretMargin)
        TextScrollX += cx - width + kCaretMargin;
    if (cx < kCaretMargin)
        TextScrollX += cx - kCaretMargin;
    // A caret at the very start of the text asks for a scroll of -4, which ends here as 0.
    TextScrollX = std::max(TextScrollX, 0.0f);
    if (!Multiline)
        return;
    const float advance = LineAdvance();
    if (cy < 0)
        TextScrollY += cy;
    // With a height of 60 and an advance of 20, a caret line at 70 ends at 90, so the text moves
    // up by 30.
    if (cy + advance > height)
        TextScrollY += cy + advance - height;
    // Deleting lines can leave the scroll beyond the end, so it is held to the content's overflow.
    // The upper bound is negative when the text is lower than the box, which is why the maximum
    // with 0 is taken last.
    TextScrollY = std::max(std::min(TextScrollY, static_cast<float>(GetLineCount()) * advance - height), 0.0f);
}

// ---- Pointer ----

bool TTovikElTextBase::OnLButtonDown() {
    // The inherited handling runs for a disabled control too, and its result is then the answer.
    const bool inherited = TTovikHtmlTag::OnLButtonDown();
    if (IsDisabled())
        return inherited;
    // OnMouseDrag chooses its mode by these two flags, so one left over from an earlier press must
    // not survive into this one.
    WordDragging = false;
    BarThumbDrag = false;
    TTovikDocument* document = GetDocument();
    if (document == nullptr)
        return true;
    document->SetFocus(this);
    float x = 0;
    float y = 0;
    DocToLocal(document->PressPoint.X, document->PressPoint.Y, x, y);
    const TTovikRenderNode* item = GetRenderItem();
    float barX = 0;
    float barWidth = 0;
    float thumbTop = 0;
    float thumbLength = 0;
    float overflow = 0;
    if (item != nullptr &&
        ScrollbarMetrics(item->Pos.Width, item->Pos.Height, barX, barWidth, thumbTop, thumbLength, overflow) &&
        x >= barX) {
        // A press on the strip returns before the caret code and so leaves caret and selection as
        // they are. Drags then move the thumb until another press clears the flag.
        BarThumbDrag = true;
        // A press on the thumb holds it where it was taken; one beside it brings its middle under the
        // pointer.
        BarThumbGrab = y >= thumbTop && y < thumbTop + thumbLength ? y - thumbTop : 0.5f * thumbLength;
        // Pressing at y 50 beside a thumb 24 long gives a grab of 12 and puts its top at 38, as
        // far as the clamping allows. OnMouseDrag subtracts the same grab.
        ScrollToThumbTop(y - BarThumbGrab, item->Pos.Width, item->Pos.Height);
        return true;
    }
    CaretPos = ClickToCaret(x, y);
    // The scrolling itself waits for DrawContent, which knows the box size and clears the flag.
    // Wheel and thumb scrolling do not set it, so they can leave the caret out of view.
    NeedsScrollAdjust = true;
    ClearSelection();
    // Set after the old selection is cleared, since a plain drag moves only SelEnd and CaretPos
    // and selects from this anchor.
    SelAnchor = CaretPos;
    return true;
}

// Selects the word at the caret and keeps its bounds, so that a following drag extends the
// selection by whole words. Without a word there, it returns false and dragging stays by
// character.
bool TTovikElTextBase::OnLButtonDblClick() {
    if (IsDisabled())
        return false;
    SelectWordAtCaret();
    if (!HasSelection())
        return false;
    WordDragging = true;
    WordAnchorStart = SelAnchor;
    WordAnchorEnd = SelEnd;
    return true;
}

bool TTovikElTextBase::OnMouseDrag(float docX, float docY) {
    if (IsDisabled())
        return false;
    float x = 0;
    float y = 0;
    DocToLocal(docX, docY, x, y);
    if (BarThumbDrag) {
        if (const TTovikRenderNode* item = GetRenderItem())
            ScrollToThumbTop(y - BarThumbGrab, item->Pos.Width, item->Pos.Height);
        return true;
    }
    int32_t p = ClickToCaret(x, y);
    if (WordDragging) {
        int32_t start = p;
        int32_t end = p;
        FindWordBounds(p, start, end);
        // The double-clicked word stays selected whichever way the drag goes, because the anchor
        // changes to its far side. With that word at 4..7, dragging into a word at 0..3 selects
        // from 7 back to 0, and dragging into one at 8..13 selects from 4 to 13.
        if (p < WordAnchorStart) {
            SelAnchor = WordAnchorEnd;
            SelEnd = CaretPos = start;
        } else {
            SelAnchor = WordAnchorStart;
            SelEnd = CaretPos = end;
        }
        NeedsScrollAdjust = true;
        return true;
    }
    // A pointer still nearest to the same offset changes nothing, which the result reports.
    if (p == CaretPos)
        return false;
    SelEnd = CaretPos = p;
    NeedsScrollAdjust = true;
    return true;
}

// Moves the text by three lines, down for a delta below 1 and up otherwise. It returns false when
// there is nothing to scroll, but true even when the text is already at its end.
bool TTovikElTextArea::OnMouseWheel(int32_t delta) {
    const TTovikRenderNode* item = GetRenderItem();
    float barX = 0;
    float barWidth = 0;
    float thumbTop = 0;
    float thumbLength = 0;
    float overflow = 0;
    if (item == nullptr ||
        !ScrollbarMetrics(item->Pos.Width, item->Pos.Height, barX, barWidth, thumbTop, thumbLength, overflow))
        return false;
    const float step = 3 * LineAdvance();
    TextScrollY = std::clamp(delta < 1 ? TextScrollY + step : TextScrollY - step, 0.0f, overflow);
    return true;
}

std::string TTovikElTextBase::CursorForPoint(float docX, float docY) const {
    const TTovikRenderNode* item = GetRenderItem();
    float x = 0;
    float y = 0;
    float barX = 0;
    float barWidth = 0;
    float thumbTop = 0;
    float thumbLength = 0;
    float overflow = 0;
    // The order matters: x and barX mean something only after the conversion and the metrics have
    // both succeeded.
    if (item != nullptr && DocToLocal(docX, docY, x, y) &&
        ScrollbarMetrics(item->Pos.Width, item->Pos.Height, barX, barWidth, thumbTop, thumbLength, overflow) &&
        x >= barX)
        return "default";
    return TTovikHtmlTag::CursorForPoint(docX, docY);
}

// ---- Painting ----

std::unique_ptr<TTovikRenderNode> TTovikElTextBase::CreateRenderItem(TTovikRenderNode* parent) {
    return TovikCreateInputBox(this, parent);
}

void TTovikElTextBase::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    // The inherited drawing comes first, so the control's own box, text and caret go on top of it.
    TTovikHtmlTag::Draw(hdc, x, y, clip, item);
    TTovikCanvas* canvas = GetCanvas(*this);
    if (canvas == nullptr || item == nullptr)
        return;
    TTovikPosition box;
    if (!ControlRect(*item, x, y, clip, box))
        return;
    const bool focused = ListContainsInt(PseudoClasses(), tsid_focus);
    DrawContent(*canvas, box, item->Paddings.Left, item->Paddings.Right, item->Paddings.Top, item->Paddings.Bottom,
                focused);
}

void TTovikElTextBase::DrawContent(TTovikCanvas& canvas, const TTovikPosition& box, float paddingLeft,
                                   float paddingRight, float paddingTop, float paddingBottom, bool focused) {
    // The box is the content box, so the paddings are added back on each side to get the area that
    // the control's rim and background fill.
    const TTovikPosition paddingBox{box.X - paddingLeft, box.Y - paddingTop, paddingLeft + box.Width + paddingRight,
                                    paddingTop + box.Height + paddingBottom};
    DrawControlBox(canvas, paddingBox, focused);
    // Done before any text is drawn, because lines, selection and caret all take their places from
    // the scroll offsets.
    if (NeedsScrollAdjust) {
        AdjustScroll(box.Width, box.Height);
        NeedsScrollAdjust = false;
    }

    const TTovikCssProperties& css = Css();
    TTextPaint paint;
    paint.Font = css.Font;
    paint.Color = IsDisabled() ? kTextDisabled : css.Color;
    paint.Advance = LineAdvance();
    // Centres the font's height in the line: an advance of 20 and a height of 16 give 2. It is
    // negative when the line height is less than the font's.
    paint.TextDY = 0.5f * (paint.Advance - css.FontMetrics.Height);
    if (focused && HasSelection()) {
        // A selection made backwards has its anchor after its end. The drawing code needs the
        // smaller offset first, so the pair is put in order here.
        paint.SelStart = static_cast<std::size_t>(std::min(SelAnchor, SelEnd));
        paint.SelEnd = static_cast<std::size_t>(std::max(SelAnchor, SelEnd));
    }

    TTovikCanvasStateGuard state(canvas);
    // Set only after the control's box is drawn, since that reaches into the padding. Text, caret
    // and thumb are cut at the content box.
    canvas.SetClipRect(box, TTovikBorderRadiuses{});
    const std::string_view placeholderShown =
        (Multiline ? TextValue.empty() : DisplayText().empty()) ? std::string_view(Placeholder) : std::string_view();
    if (!placeholderShown.empty())
        // The placeholder does not scroll.
        canvas.DrawText(placeholderShown, paint.Font, kPlaceholder, box.X + AlignDX(placeholderShown),
                        box.Y + paint.TextDY, box.Width, paint.Advance);
    else if (Multiline)
        DrawTextLines(canvas, box, paint);
    else
        DrawSingleLine(canvas, box, paint);
    // Drawn last to lie over the text, and also after a placeholder, so an empty focused control
    // still shows its caret.
    DrawCaretAndThumb(canvas, box, paint, focused);
}

void TTovikElTextBase::DrawControlBox(TTovikCanvas& canvas, const TTovikPosition& paddingBox, bool focused) {
    // The control's own box, unless the author styled it (a disabled control always shows it).
    const bool disabled = IsDisabled();
    const bool customBorder = HasCustomBorder(*this);
    const bool customBackground = HasCustomBackground(*this);
    // Either an author's border or an author's background is enough to drop the whole default box.
    // A disabled control goes on and fills in just the part the author left out.
    if ((customBorder || customBackground) && !disabled)
        return;
    const TTovikCssProperties& css = Css();
    // The left border's colour, and its width below, stand for all four sides.
    const TTovikWebColor rim = customBorder ? css.Borders().Left.Color : disabled ? kRimDisabled : kRim;
    const TTovikWebColor background = customBackground ? css.Background->BackgroundColor
                                      : disabled       ? kBackgroundDisabled
                                                       : kBackground;
    const float px = paddingBox.X;
    const float py = paddingBox.Y;
    const float pw = paddingBox.Width;
    const float ph = paddingBox.Height;
    // The top-left horizontal radius alone decides between the default of 3 and the radii of the
    // style.
    const TTovikBorderRadiuses radii =
        css.Borders().Radius.TopLeftX.IsPredefined() ? AllRadii(3) : css.Borders().Radius.CalcPercents(pw, ph);
    if (focused && !disabled) {
        // The ring is what remains visible of the accent fill once the background is laid 2 pixels
        // inside it. The rim below is made the same way from two fills, and a focused control does
        // not get it.
        canvas.FillRoundedRect(px, py, pw, ph, radii, kTovikAccentColor);
        canvas.FillRoundedRect(px + 2, py + 2, pw - 4, ph - 4, radii, background);
        return;
    }
    const float rimWidth = customBorder ? std::max(1.0f, css.Borders().Left.Width.Val()) : 1;
    canvas.FillRoundedRect(px, py, pw, ph, radii, rim);
    canvas.FillRoundedRect(px + rimWidth, py + rimWidth, pw - 2 * rimWidth, ph - 2 * rimWidth, radii, background);
}

void TTovikElTextBase::DrawSingleLine(TTovikCanvas& canvas, const TTovikPosition& box, const TTextPaint& paint) {
    const std::string text = DisplayText();
    const float textX = box.X - TextScrollX + AlignDX(text);
    const float textY = box.Y + paint.TextDY;
    // The text starts left of the box by the scroll, so the width has to grow by it to reach the
    // right edge: a box of 200 scrolled by 300 gets 600. The clip cuts what sticks out.
    canvas.DrawText(text, paint.Font, paint.Color, textX, textY, box.Width + TextScrollX + 100, paint.Advance);
    if (paint.SelStart == paint.SelEnd)
        return;
    std::size_t s = paint.SelStart;
    std::size_t e = paint.SelEnd;
    if (IsPassword) {
        // Each character of a password shows as one three-byte bullet.
        s = 3 * Utf8CharCount(std::string_view(TextValue).substr(0, s));
        e = 3 * Utf8CharCount(std::string_view(TextValue).substr(0, e));
    }
    const std::string_view view(text);
    // Both edges are measured as prefixes from the start of the text, so the selected part begins
    // where the same characters were first drawn.
    const float w1 = canvas.MeasureText(view.substr(0, s), paint.Font);
    const float w2 = canvas.MeasureText(view.substr(0, e), paint.Font);
    // The fill hides the text drawn above, so the selected part is drawn again over it in its own
    // colour.
    canvas.FillRect(textX + w1, box.Y, w2 - w1, paint.Advance, kSelection);
    canvas.DrawText(view.substr(s, e - s), paint.Font, kSelectedText, textX + w1, textY, w2 - w1 + 100, paint.Advance);
}

void TTovikElTextBase::DrawTextLines(TTovikCanvas& canvas, const TTovikPosition& box, const TTextPaint& paint) {
    // Only the lines that meet the content box are drawn and measured. The walk starts a line above
    // the first one that can: every line before that ends above the box.
    const float advance = paint.Advance;
    const std::string_view value(TextValue);
    int32_t first = 0;
    if (advance > 0 && TextScrollY > advance)
        first = static_cast<int32_t>(std::min(TextScrollY / advance, 1e9f)) - 1;
    std::size_t start = static_cast<std::size_t>(GetLineStart(first));
    if (start == value.size() && first >= GetLineCount()) {
        first = 0;
        start = 0;
    }
    // The loop ends at the first line below the box or after the last line of the text, whichever
    // comes first.
    for (int32_t i = first;; ++i) {
        std::size_t end = value.find('\n', start);
        if (end == std::string_view::npos)
            end = value.size();
        const float lineY = box.Y + static_cast<float>(i) * advance - TextScrollY;
        if (lineY > box.Y + box.Height)
            break;
        if (lineY + advance >= box.Y) {
            const std::string_view line = value.substr(start, end - start);
            const float textX = box.X - TextScrollX + AlignDX(line);
            canvas.DrawText(line, paint.Font, paint.Color, textX, lineY + paint.TextDY, box.Width + TextScrollX + 100,
                            advance);
            // True when the selection overlaps this line or runs across its line break, so an
            // empty line inside a selection is marked too.
            if (paint.SelStart < end && start < paint.SelEnd) {
                // Offsets within the line, limited to its ends: for a line over bytes 5 to 12 and
                // a selection of 8 to 20, a is 3 and b is 7.
                const std::size_t a = std::max(paint.SelStart, start) - start;
                const std::size_t b = std::min(end, paint.SelEnd) - start;
                const float w1 = canvas.MeasureText(line.substr(0, a), paint.Font);
                float w2 = canvas.MeasureText(line.substr(0, b), paint.Font);
                // The line break shows as selected.
                if (paint.SelEnd > end)
                    w2 += 0.5f * Css().FontMetrics.ChWidth;
                canvas.FillRect(textX + w1, lineY, w2 - w1, advance, kSelection);
                canvas.DrawText(line.substr(a, b - a), paint.Font, kSelectedText, textX + w1, lineY + paint.TextDY,
                                w2 - w1 + 100, advance);
            }
        }
        // Tested after drawing so that a text ending in a line feed keeps its empty last line: for
        // a single letter and a line feed, start becomes 2, the size, and one more round runs.
        if (end >= value.size())
            break;
        start = end + 1;
    }
}

void TTovikElTextBase::DrawCaretAndThumb(TTovikCanvas& canvas, const TTovikPosition& box, const TTextPaint& paint,
                                         bool focused) {
    const TTovikContainer* container = GetDocContainer();
    // The caret needs focus, an enabled control and the container's current consent.
    if (focused && !IsDisabled() && container != nullptr && container->IsCaretVisible()) {
        float cx = 0;
        float cy = 0;
        CaretToPixelXY(cx, cy);
        // CaretToPixelXY leaves the alignment out, so it is added here, as GetCaretDocPos does for
        // the document position.
        const float caretX = box.X + cx + CaretAlignDX();
        const float caretY = box.Y + cy + paint.TextDY;
        // The caret spans the font's height and not the whole line, less one pixel at each end.
        canvas.DrawLine(caretX, caretY + 1, caretX, caretY + Css().FontMetrics.Height - 1, paint.Color, tbsSolid, 1);
    }

    float barX = 0;
    float barWidth = 0;
    float thumbTop = 0;
    float thumbLength = 0;
    float overflow = 0;
    // The thumb does not depend on focus. It is 2 pixels narrower than the strip on each side, so
    // a strip of 10 gives a thumb 6 wide with ends rounded by 3.
    if (ScrollbarMetrics(box.Width, box.Height, barX, barWidth, thumbTop, thumbLength, overflow))
        canvas.FillRoundedRect(box.X + barX + 2, box.Y + thumbTop, barWidth - 4, thumbLength,
                               AllRadii((barWidth - 4) * 0.5f), kThumb);
}
