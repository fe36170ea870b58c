// The range control (input type range): a slider with the natural size 160 x 16, laid out as a
// form-control box, that the user drags with the pointer or moves with the keys once it has the
// focus. Its value stays within [min, max] on the grid of steps from min unless the step is "any".
// It paints a track, the filled part up to the thumb and the thumb on the native container's
// canvas (Tovik.FormControl).
//
// The value is live state: the attributes set it when the element is made and when one of them
// changes while the user has not moved the slider (ValueDirty); restyles and rebuilds leave it.
#pragma once

#include "Tovik.ElProgress.h"

#include <memory>
#include <string>
#include <string_view>

class TTovikElRange : public TTovikElGauge {
public:
    using TTovikElGauge::TTovikElGauge;

    // The lower end, and the upper end (never below the lower one).
    float RangeMin = 0;
    float RangeMax = 100;
    // The step, always above 0.
    float RangeStep = 1;
    // The value, kept within the ends and on the step grid by ClampValue.
    float RangeValue = 50;
    // The step attribute is "any" (in any case): values are not snapped.
    bool AnyStep = false;
    // The user moved the slider: the value attribute no longer sets the value.
    bool ValueDirty = false;

    // Brings RangeValue within the ends and, unless AnyStep, onto the nearest step from RangeMin
    // (halves to even), never above RangeMax.
    void ClampValue();
    // What an arrow key adds or takes away: the step, or with "any" a hundredth of the range (1 for
    // an empty range).
    float ArrowStep() const;
    // The document x relative to the left of the element's first box where painting puts it (the
    // scroll offsets of enclosing boxes counted); x unchanged without a box.
    float LocalMouseX(float documentX) const;
    // The value under the local x, the thumb's radius in from either end of the box; marks the
    // value as the user's.
    void SetValueFromLocalX(float localX);

    // Takes the focus and moves the thumb under the press; false when disabled.
    bool OnLButtonDown() override;
    // Page Up and Down move by a tenth of the range, End and Home to the ends, the arrows by
    // ArrowStep; false for any other key or when disabled.
    bool OnKeyDown(uint16_t key, TTovikShiftState shift) override;
    // Unless disabled.
    bool IsFocusable() const override;
    // Moves the thumb under the pointer's document x; false when disabled.
    bool OnMouseDrag(float x, float y) override;
    // The disabled pseudo-class from the disabled attribute; the value is not read here.
    void ParseOwnAttributes() override;
    // min, max and step set the ends and step; value sets the value while ValueDirty is clear.
    void OnAttrChanged(std::string_view name) override;
    // The track, the filled part and the thumb; no focus ring.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    std::string DumpGetName() const override;
};
