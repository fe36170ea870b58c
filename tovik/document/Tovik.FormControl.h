// What every form control of the engine shares: the canvas it paints on, the number reader of its
// attributes, the test for an author-styled border or background, and the accent colour.
//
// The controls (checkboxes, radios, buttons, text fields, progress bars, meters, ranges) draw
// themselves with fixed colours straight onto the canvas of the native container. Under any other
// host they have no canvas: they still take clicks and keys but draw only their CSS box.
//
// Live state: what the user changes (a checkbox's or radio's checked state, a range's value, a
// text field's text) lives in the element beside a dirty flag, as in the HTML Standard. The
// attribute sets the state when the element is made and again when the attribute itself changes
// (TTovikHtmlTag::OnAttrChanged) while the dirty flag is clear; a user's change sets the flag.
// ParseOwnAttributes, which runs at every restyle and rebuild, never touches the state.
#pragma once

#include "Tovik.WebColor.h"

#include <string_view>

class TTovikCanvas;
class TTovikHtmlTag;
class TTovikRenderNode;
struct TTovikPosition;

// The accent of checked checkboxes and radios, progress bars, the range's fill and the text
// fields' focus ring.
inline constexpr TTovikWebColor kTovikAccentColor = TTovikWebColor::Create(0, 112, 201, 255);

// The canvas of the element's document container when that is the native container; null
// otherwise (no document, no container, another host).
TTovikCanvas* GetCanvas(const TTovikHtmlTag& element);

// The content box of a control or replaced element (item's Pos moved by (x, y), rounded to whole
// pixels when rounded is set); false when it is empty or a clip is given that it misses, so that
// nothing of the element is to be drawn.
bool ControlRect(const TTovikRenderNode& item, float x, float y, const TTovikPosition* clip, TTovikPosition& rect,
                 bool rounded = false);

// A number attribute: the value trimmed of space, line feed, carriage return, tab and form feed,
// then its leading run of digits and "." converted as a whole. An absent or empty run, a run that
// does not convert whole (two points), or one beyond the range of float gives defaultValue with
// found false. A sign or exponent ends the run: "-5" gives the default, "2.5e3" gives 2.5.
float AttrFloat(const TTovikHtmlTag& element, std::string_view name, float defaultValue, bool& found);
float AttrFloat(const TTovikHtmlTag& element, std::string_view name, float defaultValue);

// The author gave the control a border: the computed left border style is visible (neither none
// nor hidden), or the element's own style declares border-left-style.
bool HasCustomBorder(const TTovikHtmlTag& element);
// The author gave the control a background: the computed background colour is not fully
// transparent, or the element's own style declares background-color.
bool HasCustomBackground(const TTovikHtmlTag& element);
