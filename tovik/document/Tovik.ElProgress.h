// The progress and meter elements, and the base they share with the range control: replaced
// gauges with the natural size 160 x 16, laid out as form-control boxes. Progress and meter paint a grey pill-shaped
// track and a coloured bar straight onto the native container's canvas (Tovik.FormControl). They hold no state: their
// numbers are read from the attributes at every paint. A progress bar without a value shows static diagonal stripes.
#pragma once

#include "Tovik.HtmlTag.h"

#include <memory>
#include <string>

class TTovikCanvas;

// The grey track: the rectangle with the radius at every corner.
void DrawTrack(TTovikCanvas& canvas, const TTovikPosition& rect, float radius);
// Clips to the pill inscribed in the rectangle (radius half the smaller side); the caller has
// opened the state level that ends the clip.
void ClipToPill(TTovikCanvas& canvas, float x, float y, float width, float height);
// The static stripes of a progress bar without a value, inside the pill: parallelograms 0.6 h
// wide, 1.2 h apart. Only the stripes that meet the clip (when one is given) are drawn, and none
// when the rectangle is less than half a pixel high, so that a paint costs at most one stripe per
// 0.6 visible pixels however wide the bar.
void DrawIndeterminateStripes(TTovikCanvas& canvas, const TTovikPosition& rect, const TTovikWebColor& color,
                              const TTovikPosition* clip);
// The bar of the fraction (capped at 1) of the rectangle's width, at least twice the radius wide;
// nothing for a fraction of 0 or less.
void DrawValueBar(TTovikCanvas& canvas, const TTovikPosition& rect, float fraction, float radius,
                  const TTovikWebColor& color);
// The meter's bar colour: green in the optimum region, yellow one region off, red two off.
TTovikWebColor MeterColor(float value, float low, float high, float optimum);

// What progress bars, meters and ranges share: replaced elements with the natural size 160 x 16,
// laid out as form-control boxes.
class TTovikElGauge : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    bool IsReplaced() const override { return true; }
    // 160 x 16 whatever the available width.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;

protected:
    // The inherited painting, then the canvas to draw the gauge on and its rectangle (the content
    // box); null when nothing of the gauge is to be drawn (no canvas, an empty box, outside the
    // clip).
    TTovikCanvas* BeginGauge(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item,
                             TTovikPosition& rect);
};

class TTovikElProgress : public TTovikElGauge {
public:
    using TTovikElGauge::TTovikElGauge;

    // The track, then the bar of value / max, or the stripes without a value.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    std::string DumpGetName() const override;
};

class TTovikElMeter : public TTovikElGauge {
public:
    using TTovikElGauge::TTovikElGauge;

    // The track, then the bar of the value between min and max in the colour of its region.
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    std::string DumpGetName() const override;
};
