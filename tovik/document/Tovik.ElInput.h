// Checkboxes, radios, labels and push buttons (the button element and the input types submit,
// button and reset). The controls are replaced elements laid out as form-control boxes: a
// checkbox or radio is a 16 x 16 box that a click ticks, a button a rounded box around its
// one-line label. They paint themselves on the native container's canvas (Tovik.FormControl) and
// take neither the focus nor keys: everything they do comes from clicks. A label passes its
// clicks on to the checkbox or radio it names or holds.
//
// A checkbox's or radio's checked state is live state: the checked attribute sets it when the
// element is made and when the attribute changes while the user has not clicked the control;
// restyles and rebuilds leave it alone. The checked pseudo-class follows it.
#pragma once

#include "Tovik.HtmlTag.h"

#include <memory>
#include <string>
#include <string_view>

class TTovikCanvas;
class TTovikElCheckable;

// True while a checkbox or radio passes its click on to its ancestors, so that an enclosing label
// does not toggle it a second time.
extern bool g_inputClickInProgress;

// The first checkbox or radio among the element's descendants in document order (the element
// itself is not tested); null when none.
TTovikElCheckable* FindFirstInput(TTovikElement* element);
// Unchecks every radio in node's subtree, other than except, whose name attribute equals name
// exactly; a form element below node is a group of its own and is not entered.
void UncheckRadiosInTree(TTovikElement* node, const TTovikElement* except, std::string_view name);

// What checkboxes and radios share: the checked state with its dirty flag, clicks, the 16 x 16
// size and the colours.
class TTovikElCheckable : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    // The control is ticked (selected, for a radio).
    bool Checked = false;
    // The user changed Checked: the checked attribute no longer sets it.
    bool CheckedDirty = false;

    // Sets Checked and turns the checked pseudo-class on or off with it; the dirty flag stays.
    void SetChecked(bool checked);
    // What a click does to the control (nothing while it is disabled).
    virtual void Toggle() = 0;

    bool IsReplaced() const override { return true; }
    // Toggles, then passes the click on to the ancestors with g_inputClickInProgress set.
    void OnClick() override;
    // The disabled pseudo-class from the disabled attribute; the checked state is not read here.
    void ParseOwnAttributes() override;
    // The checked attribute sets the state while CheckedDirty is clear.
    void OnAttrChanged(std::string_view name) override;
    // 16 x 16.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    // A form-control box without children.
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;

    // The inherited painting, then the control in the colours of its state (DrawMark).
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;

protected:
    // Draws the control into its content box rect on a grid of u = a 24th of the width, in the fill
    // and rim colours of its checked and disabled state.
    virtual void DrawMark(TTovikCanvas& canvas, const TTovikPosition& rect, float u, const TTovikWebColor& fill,
                          const TTovikWebColor& rim) = 0;
};

class TTovikElCheckbox : public TTovikElCheckable {
public:
    using TTovikElCheckable::TTovikElCheckable;

    // Flips Checked (and marks it dirty) unless the checkbox is disabled.
    void Toggle() override;
    std::string DumpGetName() const override;

protected:
    // A rounded square, ticked with a white stroke.
    void DrawMark(TTovikCanvas& canvas, const TTovikPosition& rect, float u, const TTovikWebColor& fill,
                  const TTovikWebColor& rim) override;
};

class TTovikElRadio : public TTovikElCheckable {
public:
    using TTovikElCheckable::TTovikElCheckable;

    // Selects the radio (and marks it dirty), unchecking the others of its group; nothing when it
    // is disabled or already selected. A click never unchecks a radio.
    void Toggle() override;
    // Unchecks the radios of the same name (compared exactly) in the nearest form, or outside every
    // form when the radio is in none. A radio without a name is a group of its own.
    void UncheckSiblings();
    std::string DumpGetName() const override;

protected:
    // A ring, with a white dot when selected.
    void DrawMark(TTovikCanvas& canvas, const TTovikPosition& rect, float u, const TTovikWebColor& fill,
                  const TTovikWebColor& rim) override;
};

class TTovikElLabel : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    // Toggles the checkbox or radio that the for attribute names (by id), or without such an
    // element the first one inside the label, unless the click comes from that control itself;
    // then passes the click on.
    void OnClick() override;
};

class TTovikElButton : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    bool IsReplaced() const override { return true; }
    // A disabled button swallows the click.
    void OnClick() override;
    // The disabled pseudo-class from the disabled attribute.
    void ParseOwnAttributes() override;
    // The label's width and the line height.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    // The button's own rounded box (unless the author styled its border or background) and its
    // label, centred unless the button itself declares text-align.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    // A form-control box without children: the children's text is the label.
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;
    std::string DumpGetName() const override;

    // The label as drawn: the text with characters below 33 trimmed from both ends and the
    // text-transform applied; "Button" for an empty one when withDefault is set.
    std::string LabelText(bool withDefault) const;
};

class TTovikElInputButton : public TTovikElButton {
public:
    using TTovikElButton::TTovikElButton;

    // The value attribute when present (even empty); otherwise "Reset" for type reset, nothing for
    // type button and "Submit" for any other type.
    void GetText(std::string& text) const override;
};
