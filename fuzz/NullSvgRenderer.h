// An SVG renderer that draws nothing, for the fuzz targets of the renderer's parsing and
// resolution, which need no back-end.
#pragma once

#include "Tovik.SvgRenderer.h"

#include <string>

class TNullRenderer : public TTovikSvgRendererBase {
public:
    void DoMoveTo(float, float) override {}
    void DoLineTo(float, float) override {}
    void DoCurveTo(float, float, float, float, float, float) override {}
    void DoClosePath() override {}
    void DoSaveState() override {}
    void DoRestoreState() override {}
    void DoSetTransform(const TTovikMatrix&) override {}
    void DoFillAndStroke(const TTovikSvgState&) override {}
    void DoBeginOpacity(float) override {}
    void DoEndOpacity() override {}
    void DoClipPath(bool) override {}
    void DoBeginMask(const std::string&, float, float, float, float) override {}
    void DoEndMask() override {}
    float DoMeasureTextRun(const std::string&, const TTovikSvgState&) override { return 0; }
};
