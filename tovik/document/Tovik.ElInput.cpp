/*
 * Runs the click-driven state and the painting of checkboxes, radios, labels and push buttons. A
 * click on a checkable control toggles it and then climbs to the ancestors under a global flag,
 * which a label reads to tell such a click from one made on its own text. State changes meet in
 * SetChecked, which keeps the field and the pseudo-class together, while the callers look after
 * the dirty flag. Painting begins with the inherited box, gets the content rectangle from
 * ControlRect and then draws in colours picked by state.
 */
#include "Tovik.ElInput.h"

#include "Tovik.Canvas.h"
#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.FormControl.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <algorithm>

// One unsynchronised flag shared by every element, so clicks have to be dispatched on a single
// thread.
bool g_inputClickInProgress = false;

namespace {

constexpr TTovikWebColor Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return TTovikWebColor::Create(red, green, blue, 255);
}

constexpr TTovikWebColor kWhite = Rgb(255, 255, 255);

// Sets g_inputClickInProgress for the life of the guard; it is cleared again also when the click
// handlers of the ancestors throw.
class TInputClickGuard {
public:
    TInputClickGuard() { g_inputClickInProgress = true; }
    ~TInputClickGuard() { g_inputClickInProgress = false; }
    // A copy would clear the flag at its own end of life, while the first guard is still passing
    // the click on.
    TInputClickGuard(const TInputClickGuard&) = delete;
    TInputClickGuard& operator=(const TInputClickGuard&) = delete;
};

TTovikBorderRadiuses AllRadii(float radius) {
    return {radius, radius, radius, radius, radius, radius, radius, radius};
}

// Leading and trailing characters below 33 (controls and the space) removed.
std::string_view TrimControls(std::string_view text) {
    // The cast matters where char is signed: bytes of 128 and up would be negative there and count
    // as below 33, which would eat UTF-8 letters at the ends of a label.
    const auto below33 = [](char c) { return static_cast<unsigned char>(c) < 33; };
    while (!text.empty() && below33(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && below33(text.back()))
        text.remove_suffix(1);
    // Still a view into the caller's text, so the caller has to copy it or keep that text alive;
    // LabelText copies it.
    return text;
}

} // namespace

TTovikElCheckable* FindFirstInput(TTovikElement* element) {
    for (TTovikElement* child : element->Children()) {
        // A child is tested before its subtree, and its subtree before the next sibling, which is
        // what yields document order.
        if (auto* input = dynamic_cast<TTovikElCheckable*>(child))
            return input;
        if (TTovikElCheckable* found = FindFirstInput(child))
            return found;
    }
    return nullptr;
}

void UncheckRadiosInTree(TTovikElement* node, const TTovikElement* except, std::string_view name) {
    for (TTovikElement* child : node->Children()) {
        auto* radio = dynamic_cast<TTovikElRadio*>(child);
        if (radio != nullptr && radio != except) {
            // A radio without a name attribute is passed over, whatever name is asked for.
            const TTovikPoolString* radioName = radio->FindAttr("name");
            if (radioName != nullptr && *radioName == name)
                radio->SetChecked(false);
        }
        // The test is on the child, not on node, so a search may start at a form and still stop at
        // forms nested below it. UncheckSiblings depends on this.
        if (child->GetTag() != tsid_form)
            UncheckRadiosInTree(child, except, name);
    }
}

// ---- Checkbox and radio ----

void TTovikElCheckable::SetChecked(bool checked) {
    // Painting reads the field and style rules the pseudo-class, so a write to Checked alone would
    // let the two drift apart.
    Checked = checked;
    SetPseudoClass(tsid_checked, checked);
}

void TTovikElCheckable::OnClick() {
    // The toggle comes first, so handlers further up see the new state. A disabled control does
    // not change, but its click still climbs with the flag set, and an enclosing label toggles
    // nothing for it.
    Toggle();
    TInputClickGuard guard;
    TTovikHtmlTag::OnClick();
}

void TTovikElCheckable::ParseOwnAttributes() {
    // Presence counts, not the value: disabled="false" sets the pseudo-class too.
    if (FindAttr("disabled") != nullptr)
        SetPseudoClass(tsid_disabled, true);
    TTovikHtmlTag::ParseOwnAttributes();
}

void TTovikElCheckable::OnAttrChanged(std::string_view name) {
    // Again presence decides: checked="false" ticks the control, and a call made once the
    // attribute is gone unticks it.
    if (name == "checked" && !CheckedDirty)
        SetChecked(FindAttr("checked") != nullptr);
}

void TTovikElCheckable::GetContentSize(TTovikSize& size, float) {
    size = {16, 16};
}

std::unique_ptr<TTovikRenderNode> TTovikElCheckable::CreateRenderItem(TTovikRenderNode* parent) {
    return TovikCreateInputBox(this, parent);
}

void TTovikElCheckable::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikHtmlTag::Draw(hdc, x, y, clip, item);
    TTovikCanvas* canvas = GetCanvas(*this);
    TTovikPosition rect;
    // The null test of item has to stand before ControlRect, which is handed the dereferenced
    // item.
    if (canvas == nullptr || item == nullptr || !ControlRect(*item, x, y, clip, rect))
        return;
    const bool disabled = IsEffectivelyDisabled();
    TTovikWebColor fill;
    TTovikWebColor rim;
    if (Checked) {
        fill = disabled ? Rgb(140, 140, 140) : kTovikAccentColor;
        rim = disabled ? Rgb(120, 120, 120) : Rgb(0, 97, 169);
    } else {
        fill = disabled ? Rgb(160, 160, 160) : Rgb(192, 192, 192);
        rim = disabled ? Rgb(140, 140, 140) : Rgb(160, 160, 160);
    }
    // Laid out on a 24-unit grid scaled to the smaller side, centred in a box of another shape, so
    // that the mark stays round (or square) and inside the box.
    const float side = std::min(rect.Width, rect.Height);
    // A content box of 40 x 16 gives a side of 16 and moves the square 12 to the right; at the
    // natural 16 x 16 nothing moves and the grid unit is about 0.67.
    const TTovikPosition square{rect.X + 0.5f * (rect.Width - side), rect.Y + 0.5f * (rect.Height - side), side, side};
    DrawMark(*canvas, square, side / 24, fill, rim);
}

void TTovikElCheckbox::Toggle() {
    // The test sits here and not in OnClick because a label calls Toggle directly; both ways in
    // are covered.
    if (IsEffectivelyDisabled())
        return;
    CheckedDirty = true;
    SetChecked(!Checked);
}

void TTovikElCheckbox::DrawMark(TTovikCanvas& canvas, const TTovikPosition& rect, float u, const TTovikWebColor& fill,
                                const TTovikWebColor& rim) {
    const TTovikBorderRadiuses radii = AllRadii(4 * u);
    // The rim is a filled square that the fill then covers except for its edge, so the order
    // matters. On the grid the rim runs from 2.5 to 21.5 and the fill from 3.5 to 20.5, which
    // leaves a line one unit wide.
    canvas.FillRoundedRect(rect.X + 2.5f * u, rect.Y + 2.5f * u, rect.Width - 5 * u, rect.Height - 5 * u, radii, rim);
    canvas.FillRoundedRect(rect.X + 3.5f * u, rect.Y + 3.5f * u, rect.Width - 7 * u, rect.Height - 7 * u, radii, fill);
    if (!Checked)
        return;
    // The points (7, 12), (10, 15) and (17, 8) of the grid: a short stroke down and a longer one
    // up.
    const float tick[] = {rect.X + 7 * u,  rect.Y + 12 * u, rect.X + 10 * u,
                          rect.Y + 15 * u, rect.X + 17 * u, rect.Y + 8 * u};
    canvas.StrokePolyline(tick, kWhite, 2 * u);
}

std::string TTovikElCheckbox::DumpGetName() const {
    return Checked ? "input type=\"checkbox\" checked" : "input type=\"checkbox\"";
}

void TTovikElRadio::Toggle() {
    // A click on a selected radio returns before the dirty flag is touched, so the checked
    // attribute can still set a radio the user has not changed.
    if (IsEffectivelyDisabled() || Checked)
        return;
    UncheckSiblings();
    CheckedDirty = true;
    SetChecked(true);
}

void TTovikElRadio::UncheckSiblings() {
    const TTovikPoolString* name = FindAttr("name");
    if (name == nullptr || name->empty())
        return;
    // The climb ends at the nearest form or, without one, at the topmost ancestor; from there the
    // search skips every form on its way down.
    TTovikElement* scope = this;
    while (scope->Parent() != nullptr) {
        scope = scope->Parent();
        if (scope->GetTag() == tsid_form)
            break;
    }
    UncheckRadiosInTree(scope, this, *name);
}

void TTovikElRadio::DrawMark(TTovikCanvas& canvas, const TTovikPosition& rect, float u, const TTovikWebColor& fill,
                             const TTovikWebColor& rim) {
    const float cx = rect.X + 0.5f * rect.Width;
    const float cy = rect.Y + 0.5f * rect.Height;
    // FillEllipse takes a corner and a size, hence the shift from the centre by the radius.
    const auto circle = [&](float radius, const TTovikWebColor& color) {
        canvas.FillEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius, color);
    };
    // Painted from the outside in: the fill leaves a ring one unit wide of the rim, and the dot
    // has to come last to stay visible.
    circle(9.5f * u, rim);
    circle(8.5f * u, fill);
    if (Checked)
        circle(4 * u, kWhite);
}

std::string TTovikElRadio::DumpGetName() const {
    return Checked ? "input type=\"radio\" checked" : "input type=\"radio\"";
}

// ---- Label ----

void TTovikElLabel::OnClick() {
    // A control whose click is climbing has already toggled itself; a second toggle here would put
    // a checkbox back to its old state.
    if (!g_inputClickInProgress) {
        TTovikElement* target = nullptr;
        const TTovikPoolString* forId = FindAttr("for");
        if (forId != nullptr && !forId->empty() && GetDocument() != nullptr)
            target = GetDocument()->GetElementById(*forId);
        if (target == nullptr)
            target = FindFirstInput(this);
        // A for attribute that names any other element (a text field, a button) toggles nothing.
        if (auto* input = dynamic_cast<TTovikElCheckable*>(target))
            input->Toggle();
    }
    // The target got only a Toggle, not an OnClick, so the click climbs from the label and not
    // from the control as well.
    TTovikHtmlTag::OnClick();
}

// ---- Buttons ----

void TTovikElButton::OnClick() {
    if (!IsEffectivelyDisabled())
        TTovikHtmlTag::OnClick();
}

void TTovikElButton::ParseOwnAttributes() {
    if (FindAttr("disabled") != nullptr)
        SetPseudoClass(tsid_disabled, true);
    TTovikHtmlTag::ParseOwnAttributes();
}

// GetText is virtual, so the same steps serve the text inside a button element and the value or
// default word of TTovikElInputButton.
std::string TTovikElButton::LabelText(bool withDefault) const {
    std::string text;
    GetText(text);
    std::string label(TrimControls(text));
    // Filled in before the transform, so the default word is transformed like any other label.
    if (label.empty() && withDefault)
        label = "Button";
    const uint8_t transform = Css().TextTransform;
    if (!label.empty() && transform != tttNone)
        if (TTovikContainer* container = GetDocContainer())
            container->TransformText(label, static_cast<TTovikTextTransform>(transform));
    return label;
}

void TTovikElButton::GetContentSize(TTovikSize& size, float) {
    // Measured with the default word even where Draw leaves the label out: an empty button with
    // its own border or background is still as wide as "Button".
    const std::string label = LabelText(true);
    const TTovikCssProperties& css = Css();
    // Without a canvas the width is an estimate of one ChWidth per byte: "Submit" counts as 6, and
    // a letter of two UTF-8 bytes counts twice.
    if (TTovikCanvas* canvas = GetCanvas(*this))
        size.Width = canvas->MeasureText(label, css.Font);
    else
        size.Width = static_cast<float>(label.size()) * css.FontMetrics.ChWidth;
    size.Height = css.IntrinsicLineHeight();
}

void TTovikElButton::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikHtmlTag::Draw(hdc, x, y, clip, item);
    TTovikCanvas* canvas = GetCanvas(*this);
    TTovikPosition rect;
    if (canvas == nullptr || item == nullptr || !ControlRect(*item, x, y, clip, rect))
        return;
    const TTovikMargins& paddings = item->Paddings;
    // The button is painted over its paddings too, so the content box is grown by them. Content of
    // 50 x 18 at (20, 10) with paddings of 6 at the sides and 1 above and below gives a box of 62
    // x 20 at (14, 9).
    const float px = rect.X - paddings.Left;
    const float py = rect.Y - paddings.Top;
    const float pw = paddings.Left + rect.Width + paddings.Right;
    const float ph = paddings.Top + rect.Height + paddings.Bottom;

    const TTovikCssProperties& css = Css();
    const bool customBorder = HasCustomBorder(*this);
    const bool customBackground = HasCustomBackground(*this);
    const bool styled = customBorder || customBackground;
    const bool disabled = IsEffectivelyDisabled();
    TTovikWebColor fill = Rgb(239, 239, 239);
    TTovikWebColor rim = Rgb(185, 185, 185);
    TTovikWebColor textColor = css.Color;
    // Tested first, so a disabled button never shows hover or active colours. It keeps the
    // author's background and border colour, but its text is grey whatever the CSS colour.
    if (disabled) {
        fill = customBackground ? css.Background->BackgroundColor : Rgb(239, 239, 239);
        // The left border stands for all four sides, here and for the width below, because the box
        // is drawn with a single rim.
        rim = customBorder ? css.Borders().Left.Color : Rgb(206, 206, 206);
        textColor = Rgb(169, 169, 169);
    } else if (!styled) {
        // Active goes before hover, since a button being pressed is usually hovered as well.
        if (ListContainsInt(PseudoClasses(), tsid_active)) {
            fill = Rgb(200, 200, 200);
            rim = Rgb(150, 150, 150);
        } else if (ListContainsInt(PseudoClasses(), tsid_hover)) {
            fill = Rgb(228, 228, 228);
            rim = Rgb(170, 170, 170);
        }
    }

    // An enabled button that the author styled shows only its CSS background and borders.
    if (!styled || disabled) {
        const TTovikCssBorderRadius& radius = css.Borders().Radius;
        const TTovikBorderRadiuses radii = radius.TopLeftX.IsPredefined() ? AllRadii(2) : radius.CalcPercents(pw, ph);
        // The fill is inset by b on each side, so a 62 x 20 box with b = 1 keeps a fill of 60 x
        // 18. The minimum of 1 keeps the rim from vanishing beneath the fill.
        const float b = customBorder ? std::max(1.0f, css.Borders().Left.Width.Val()) : 1;
        canvas->FillRoundedRect(px, py, pw, ph, radii, rim);
        canvas->FillRoundedRect(px + b, py + b, pw - 2 * b, ph - 2 * b, radii, fill);
    }

    const std::string label = LabelText(!styled);
    if (label.empty())
        return;
    const float tw = canvas->MeasureText(label, css.Font);
    // Centred in the padding box: a label 50 wide in a box of 62 starts 6 from its left edge, and
    // one wider than the box overhangs both sides equally.
    float tx = px + 0.5f * (pw - tw);
    // Only an alignment declared for the button itself counts; an inherited one leaves the label
    // centred.
    if (OwnStyle.GetProperty(tsid_text_align).Kind != pkInvalid) {
        // Left and right align to the content box, so the paddings hold; other values keep the
        // centred position.
        switch (css.TextAlign) {
        case taLeft:
        case taJustify:
        case taWebkitLeft:
            tx = rect.X;
            break;
        case taRight:
        case taWebkitRight:
            tx = rect.X + rect.Width - tw;
            break;
        default:
            break;
        }
    }
    // Added after the alignment, so an indent shifts centred and right-aligned labels too; a
    // percentage is taken of the padding box's width.
    tx += css.TextIndent.CalcPercent(pw);
    const float ty = py + 0.5f * (ph - css.FontMetrics.Height);
    canvas->DrawText(label, css.Font, textColor, tx, ty, pw, ph);
}

std::unique_ptr<TTovikRenderNode> TTovikElButton::CreateRenderItem(TTovikRenderNode* parent) {
    return TovikCreateInputBox(this, parent);
}

std::string TTovikElButton::DumpGetName() const {
    return "button";
}

void TTovikElInputButton::GetText(std::string& text) const {
    // An empty value also returns here and adds nothing, after which LabelText may still supply
    // "Button".
    if (const TTovikPoolString* value = FindAttr("value")) {
        text += *value;
        return;
    }
    // Lower-cased for the comparisons; a missing type matches neither word and ends as "Submit".
    const std::string type = TovikLowerCase(GetAttr("type", ""));
    if (type == "reset")
        text += "Reset";
    else if (type != "button")
        text += "Submit";
}
