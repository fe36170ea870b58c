// The painting of an HTML element's box: background layers, borders, outline, the text
// decorations of an inline box, and the list-item marker.
#include "Tovik.Background.h"
#include "Tovik.Container.h"
#include "Tovik.CssProperties.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.NumCvt.h"
#include "Tovik.RenderNode.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace {

// Takes the box by value, so the caller's box stays where it was and the shifted copy can be used
// in an expression.
TTovikPosition Moved(TTovikPosition box, float x, float y) {
    box.X += x;
    box.Y += y;
    return box;
}

TTovikPosition Rounded(TTovikPosition box) {
    box.DoRound();
    return box;
}

// The horizontal extents overlap and the child lies within the line's height.
bool CountsOnLine(const TTovikPosition& child, float spanLeft, float spanRight, const TTovikPosition& content) {
    // The comparisons are strict, so boxes that merely touch do not count: a child whose bottom is
    // 20 is not on a line whose content starts at 20.
    return child.Right() > spanLeft && child.X < spanRight && child.Bottom() > content.Y && child.Y < content.Bottom();
}

// Draws the decoration segments of one fragment: from the content box's left edge to its right
// edge, broken where replaced children stand. Children positions are relative to their parent
// box's content box, whose document position is (originX, originY).
class TDecorationSpan {
public:
    TDecorationSpan(TTovikContainer& container, uint64_t hdc, const TTovikCssProperties& css,
                    const TTovikPosition& content)
        : m_container(container), m_hdc(hdc), m_css(css), m_content(content), m_start(content.X) {}

    // Walks the subtree for replaced children that interrupt the line. A nested inline box is
    // entered with its own document position as the new origin, because its children are placed
    // relative to it. Boxes of other display types are not entered, so an image inside one leaves
    // the line unbroken.
    void Visit(const TTovikRenderNode& node, float originX, float originY) {
        const std::size_t count = node.ChildCount();
        for (std::size_t i = 0; i < count; ++i) {
            const TTovikRenderNode& child = *node.Child(i);
            const TTovikPosition box = Moved(child.Pos, originX, originY);
            const bool replaced = child.Element != nullptr && child.Element->IsReplaced();
            if (!replaced) {
                if (child.Element != nullptr && child.Element->Css().Display == tdInline)
                    Visit(child, box.X, box.Y);
                continue;
            }
            // The same tree is walked again for each fragment of a split box; this test drops the
            // replaced children standing on other lines.
            if (!CountsOnLine(box, m_content.X, m_content.Right(), m_content))
                continue;
            Segment(m_start, box.X);
            // Assumes nothing follows on this line, which leaves an empty rest for Finish. With
            // content from 0 to 200, an image from 50 to 90 and a next sibling at 95, the segments
            // are 0 to 50 and 95 to 200; without that sibling the line ends at 50.
            m_start = m_content.Right();
            if (i + 1 < count) {
                const TTovikPosition next = Moved(node.Child(i + 1)->Pos, originX, originY);
                // A next sibling on another line must not restart the segment here. The maximum
                // keeps the restart from falling inside the replaced child when the two boxes
                // overlap.
                if (next.Bottom() > m_content.Y && next.Y < m_content.Bottom())
                    m_start = std::max(next.X, box.Right());
            }
        }
    }

    // Must follow Visit, as it draws what remains after the last break, or the full width when
    // nothing broke the line.
    void Finish() { Segment(m_start, m_content.Right()); }

private:
    void Segment(float x1, float x2) {
        // Drops empty and reversed ranges, which arise when a replaced child stands at the very
        // start or after a break that ran to the right edge.
        if (x1 < x2)
            TovikDrawTextDecorations(m_container, m_hdc, m_css, x1, x2, m_content.Y);
    }

    TTovikContainer& m_container;
    uint64_t m_hdc;
    const TTovikCssProperties& m_css;
    const TTovikPosition m_content;
    float m_start;
};

} // namespace

// Expects top to be the top of the content box, so that adding the ascent gives the baseline. With
// top 100, ascent 12 and x-height 8, the underline lies at 114, the overline at 100 and the
// line-through at 108. The flags are tested separately, so several lines can be drawn together.
void TovikDrawTextDecorations(TTovikContainer& container, uint64_t hdc, const TTovikCssProperties& css, float x1,
                              float x2, float top) {
    const TTovikWebColor color = css.TextDecorationColor.IsCurrentColor ? css.Color : css.TextDecorationColor;
    const float ascent = css.FontMetrics.Ascent;
    const auto line = [&](float y) { container.DrawLine(hdc, color, css.TextDecorationStyle, x1, y, x2, y, 1.0f); };
    if ((css.TextDecorationLine & kTovikDecorationUnderline) != 0)
        line(top + ascent + 2);
    if ((css.TextDecorationLine & kTovikDecorationOverline) != 0)
        line(top);
    if ((css.TextDecorationLine & kTovikDecorationLineThrough) != 0)
        line(top + ascent - css.FontMetrics.XHeight * 0.5f);
}

// Decides which element paints a background, so that one handed from the body to the root is not
// painted twice. With ownOnly set, the answer is the element's own background, without this
// exchange; the calls between root and body use that form and so cannot recurse into each other.
const TTovikBackground* TTovikHtmlTag::GetBackground(bool ownOnly) {
    const TTovikBackground* background = Css().Background.get();
    const TTovikBackground* own = background != nullptr && !background->IsEmpty() ? background : nullptr;
    if (ownOnly)
        return own;
    if (IsRoot()) {
        // An empty root takes the body's background, which then paints only here.
        if (own != nullptr)
            return own;
        for (TTovikElement* child : Children())
            if (child->IsBody())
                return child->GetBackground(true);
        return nullptr;
    }
    // Looks at the parent's own background, not the one it would borrow: if the parent has none,
    // the body's is painted by the root and the body itself paints nothing. The body needs a
    // parent here.
    if (IsBody() && Parent()->GetBackground(true) == nullptr)
        return nullptr;
    return own;
}

void TTovikHtmlTag::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    if (item == nullptr)
        return;
    // The background comes first so that the marker lands on top of it.
    DrawBackground(hdc, x, y, clip, item);
    const TTovikCssProperties& css = Css();
    // The type "none" suppresses the marker only when there is no list-style image either.
    if (css.Display != tdListItem || (css.ListStyleType == lstNone && css.Rare().ListStyleImage.empty()))
        return;
    TTovikContainer* container = GetDocContainer();
    if (container == nullptr)
        return;
    const TTovikPosition content = Moved(item->Pos, x, y);
    const bool clipped = css.Overflow != ovVisible;
    if (clipped) {
        // Percentage radii refer to the border box, so that box is rebuilt from the content box
        // and the percentages are resolved before the radii are reduced by borders and paddings to
        // fit the content corners.
        TTovikPosition border = content;
        border.AddMargins(item->Paddings);
        border.AddMargins(item->Borders);
        TTovikBorderRadiuses radii = css.Borders().Radius.CalcPercents(border.Width, border.Height);
        radii.SubMargins(item->Borders);
        radii.SubMargins(item->Paddings);
        container->SetClip(content, radii);
    }
    DrawListMarker(hdc, content, *item);
    // Must mirror the condition of SetClip, or the clip would stay on for whatever is painted
    // next.
    if (clipped)
        container->DelClip();
}

void TTovikHtmlTag::DrawBackground(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikContainer* container = GetDocContainer();
    if (item == nullptr || container == nullptr)
        return;
    if (Css().Display == tdInline || Css().Display == tdTableRow)
        DrawFragments(hdc, x, y, clip, *item, *container);
    else
        DrawBox(hdc, x, y, clip, *item, *container);
}

void TTovikHtmlTag::DrawFragments(uint64_t hdc, float x, float y, const TTovikPosition* clip,
                                  const TTovikRenderNode& item, TTovikContainer& container) {
    const TTovikCssProperties& css = Css();
    const TTovikBackground* background = GetBackground(false);
    std::vector<TTovikPosition> fragments;
    item.GetInlineBoxes(fragments);
    // A box holding nothing but white space and replaced children gets no text decoration.
    const bool hasText = std::any_of(Children().begin(), Children().end(), [](const TTovikElement* child) {
        return !child->IsReplaced() && !child->IsSpace();
    });

    for (std::size_t i = 0; i < fragments.size(); ++i) {
        TTovikPosition box = Moved(fragments[i], x, y);
        // The fragments include the margins; taking them off leaves the border box that
        // backgrounds and borders are measured from.
        box.SubMargins(item.Margins);
        if (clip != nullptr && !box.DoesIntersect(*clip))
            continue;
        TTovikPosition content = box;
        content.SubMargins(item.Borders);
        content.SubMargins(item.Paddings);

        // A box split over lines has its left edge on the first fragment only and its right edge on
        // the last.
        TTovikCssBorders borders{};
        borders.Top = css.Borders().Top;
        borders.Bottom = css.Borders().Bottom;
        // Of three fragments, the first gets the left edge and corners, the second just top and
        // bottom, the third the right edge and corners. A single fragment passes both tests and is
        // closed on both sides. The index counts clipped fragments too, so skipping one does not
        // shift the edges.
        if (i == 0) {
            borders.Left = css.Borders().Left;
            borders.Radius.TopLeftX = css.Borders().Radius.TopLeftX;
            borders.Radius.TopLeftY = css.Borders().Radius.TopLeftY;
            borders.Radius.BottomLeftX = css.Borders().Radius.BottomLeftX;
            borders.Radius.BottomLeftY = css.Borders().Radius.BottomLeftY;
        }
        if (i + 1 == fragments.size()) {
            borders.Right = css.Borders().Right;
            borders.Radius.TopRightX = css.Borders().Radius.TopRightX;
            borders.Radius.TopRightY = css.Borders().Radius.TopRightY;
            borders.Radius.BottomRightX = css.Borders().Radius.BottomRightX;
            borders.Radius.BottomRightY = css.Borders().Radius.BottomRightY;
        }

        if (background != nullptr)
            for (int32_t layerIndex = background->GetLayersNumber() - 1; layerIndex >= 0; --layerIndex) {
                TTovikBackgroundLayer layer;
                layer.Init();
                if (!background->GetLayer(layerIndex, this, &item, layer, nullptr, content))
                    continue;
                layer.Radii = borders.Radius.CalcPercents(layer.BorderBox.Width, layer.BorderBox.Height);
                layer.BorderBox.DoRound();
                layer.ClipBox.DoRound();
                layer.OriginBox.DoRound();
                background->DrawLayer(hdc, layerIndex, layer, &container, css.Color);
            }

        // Tests the borders of this fragment, not of the element: a box with just a left border
        // draws nothing from the second fragment on.
        if (borders.IsVisible()) {
            TTovikBorders used;
            used.Init();
            used.InitFromCss(borders);
            used.Radius = borders.Radius.CalcPercents(box.Width, box.Height);
            container.DrawBorders(hdc, used, Rounded(box), false);
        }

        if (hasText && css.TextDecorationLine != 0) {
            TDecorationSpan span(container, hdc, css, content);
            // The origin is the content box of the whole item, not of the fragment, since the
            // children's positions are relative to the item.
            span.Visit(item, x + item.Pos.X, y + item.Pos.Y);
            span.Finish();
        }
    }
}

void TTovikHtmlTag::DrawBox(uint64_t hdc, float x, float y, const TTovikPosition* clip, const TTovikRenderNode& item,
                            TTovikContainer& container) {
    const TTovikCssProperties& css = Css();
    TTovikPosition content = Moved(item.Pos, x, y);
    TTovikPosition border = content;
    border.AddMargins(item.Paddings);
    border.AddMargins(item.Borders);
    // The root is painted even outside the clip, because its background covers the clip area and
    // not just its own box.
    if (clip != nullptr && !border.DoesIntersect(*clip) && !IsRoot())
        return;
    // A table keeps its captions out of its own background and border.
    const float top = item.GetDrawVerticalOffset();
    const float bottom = item.GetDrawBottomOffset();
    // Comes after the clip test, which uses the full box with captions. With 30 above and 0 below,
    // a box 200 high starts 30 lower and is 170 high.
    for (TTovikPosition* box : {&content, &border}) {
        box->Y += top;
        box->Height -= top + bottom;
    }

    if (const TTovikBackground* background = GetBackground(false))
        for (int32_t layerIndex = background->GetLayersNumber() - 1; layerIndex >= 0; --layerIndex) {
            TTovikBackgroundLayer layer;
            layer.Init();
            if (!background->GetLayer(layerIndex, this, &item, layer, clip, content))
                continue;
            // The root's background fills the whole area being painted.
            if (IsRoot() && clip != nullptr) {
                // The origin box is left alone, so images are still positioned from the root's own
                // box while the painted area grows to the clip.
                layer.BorderBox = *clip;
                layer.ClipBox = *clip;
            }
            layer.BorderBox.DoRound();
            layer.ClipBox.DoRound();
            layer.OriginBox.DoRound();
            // An image no larger than the painting area that would reach past its far edge is
            // pulled back to end there.
            if (layer.OriginBox.Width <= layer.ClipBox.Width && layer.OriginBox.Right() > layer.ClipBox.Right())
                layer.OriginBox.X = layer.ClipBox.Right() - layer.OriginBox.Width;
            // With a clip bottom at 100, an image 50 high at 70 would end at 120 and is moved up
            // to 50. One taller than the clip box keeps its position.
            if (layer.OriginBox.Height <= layer.ClipBox.Height && layer.OriginBox.Bottom() > layer.ClipBox.Bottom())
                layer.OriginBox.Y = layer.ClipBox.Bottom() - layer.OriginBox.Height;
            background->DrawLayer(hdc, layerIndex, layer, &container, css.Color);
        }

    if (css.Borders().IsVisible() && !item.CollapsedBorders) {
        const TTovikPosition box = Rounded(border);
        TTovikBorders used;
        used.Init();
        used.InitFromCss(css.Borders());
        used.Radius = css.Borders().Radius.CalcPercents(box.Width, box.Height);
        container.DrawBorders(hdc, used, box, IsRoot());
    }

    const float width = css.Rare().OutlineWidth;
    if (css.Rare().OutlineStyle != tbsNone && css.Rare().OutlineStyle != tbsHidden && width > 0) {
        TTovikBorders outline;
        outline.InitUniform(width, static_cast<TTovikBorderStyle>(css.Rare().OutlineStyle), css.Rare().OutlineColor);
        const TTovikBorderRadiuses radii = css.Borders().Radius.CalcPercents(border.Width, border.Height);
        // Square corners stay square; rounded ones grow by the outline's width so that the curve
        // runs parallel to the border's.
        if (radii.HasRadius()) {
            outline.Radius = radii;
            outline.Radius.AddMargins({width, width, width, width});
        }
        // The outline lies outside the border box: with width 3, a box 100 wide gets an outline
        // 106 wide.
        TTovikPosition box = border;
        box.AddMargins({width, width, width, width});
        container.DrawBorders(hdc, outline, Rounded(box), false);
    }
}

std::string TTovikHtmlTag::GetListMarkerText(int32_t index) const {
    return TovikFormatListCounter(index, static_cast<TTovikListStyleType>(Css().ListStyleType));
}

void TTovikHtmlTag::DrawListMarker(uint64_t hdc, const TTovikPosition& content, const TTovikRenderNode& item) {
    TTovikContainer* container = GetDocContainer();
    if (container == nullptr)
        return;
    const TTovikCssProperties& css = Css();
    const float fontSize = css.FontSize.Val();
    TTovikListMarker marker;
    marker.Image = css.Rare().ListStyleImage;
    marker.ImageBaseUrl = css.Rare().ListStyleImageBaseUrl;
    // Stays zero without an image, and the tests for a positive size below then select the bullet
    // or text placement.
    TTovikSize image{};
    if (!marker.Image.empty())
        container->GetImageSize(marker.Image, marker.ImageBaseUrl, image);
    marker.Color = css.Color;
    marker.MarkerType = css.ListStyleType;
    marker.Font = css.Font;
    marker.Pos.X = content.X;
    marker.Pos.Width = fontSize / 3;

    // Relies on the order of the enumerators: types up to lstSquare are drawn as shapes, later
    // ones as text.
    const bool bullet = css.ListStyleType <= lstSquare;
    if (bullet) {
        marker.Pos.Height = fontSize / 3;
        // Centres the bullet in the line height: with font size 15 and line height 20, a bullet 5
        // high starts 7.5 below the content top.
        marker.Pos.Y = content.Y + css.LineHeightPx * 0.5f - marker.Pos.Height * 0.5f;
        marker.Index = -1;
    } else {
        // The first baseline is measured from the margin box, so the top margin, padding and
        // border come off before the ascent. A baseline of 30 with 14 of these and an ascent of 12
        // puts the text 4 below the content top.
        marker.Pos.Y = content.Y + item.GetFirstBaseline() - (item.Margins.Top + item.Paddings.Top + item.Borders.Top) -
                       css.FontMetrics.Ascent;
        marker.Pos.Height = css.FontMetrics.Height;
        // The render tree numbers the list items; the attribute holds a plain decimal integer.
        const std::string number = GetAttr("list_index", "0");
        // The number keeps this 0 when the attribute does not start with an integer, as
        // std::from_chars leaves it untouched on failure.
        int32_t index = 0;
        std::from_chars(number.data(), number.data() + number.size(), index);
        marker.Index = index;
    }

    if (image.Width > 0 && image.Height > 0) {
        // An image marker is an inline replaced element: its bottom edge stands on the first
        // line's baseline, which the line layout puts at least the image's height below the top.
        const float baseline = item.GetFirstBaseline() - (item.Margins.Top + item.Paddings.Top + item.Borders.Top);
        marker.Pos.Y = std::max(content.Y, content.Y + baseline - image.Height);
        if (marker.Pos.Y + image.Height > content.Bottom())
            marker.Pos.Y = content.Bottom() - image.Height;
        // Widens the marker to the left, keeping its right edge: an image 16 wide in a slot of 5
        // moves left by 11.
        if (image.Width > marker.Pos.Width)
            marker.Pos.X -= image.Width - marker.Pos.Width;
        marker.Pos.Width = image.Width;
        marker.Pos.Height = image.Height;
    }

    if (css.ListStylePosition == lspOutside) {
        if (bullet) {
            marker.Pos.X -= fontSize;
        } else if (css.Font == 0) {
            marker.Pos.Width = 0;
        } else {
            const float space = container->TextWidth(" ", css.Font);
            // The slot is one space wide and ends one space before the content. The text below is
            // aligned to its right edge, so with a space of 4 the text "10." of width 18 starts 22
            // left of the content, and the dots of all such items line up.
            marker.Pos.X = content.X - 2 * space;
            marker.Pos.Width = space;
        }
    }

    // A list-style image that loaded takes the marker's place whatever the type; the container
    // draws it.
    if (bullet || (image.Width > 0 && image.Height > 0)) {
        container->DrawListMarker(hdc, marker);
        return;
    }
    std::string text = GetListMarkerText(marker.Index);
    // Checked before the dot is added, since afterwards the text could never be empty. A type
    // without text is left to the container.
    if (text.empty()) {
        container->DrawListMarker(hdc, marker);
        return;
    }
    if (css.Font == 0)
        return;
    text += '.';
    const float width = container->TextWidth(text, css.Font);
    TTovikPosition pos{marker.Pos.Right() - width, marker.Pos.Y, width, marker.Pos.Height};
    pos.DoRound();
    container->DrawText(hdc, text, css.Font, marker.Color, pos);
}
