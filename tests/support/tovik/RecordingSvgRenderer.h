// An SVG renderer whose drawing operations only record what they were asked, one line per call,
// for the tests of the renderer's model and of everything built on it: "moveTo 1 2",
// "setTransform 1 0 0 1 5 6", "fillAndStroke", "beginOpacity 0.5", "drawText Hi 1 2" and so on.
// Numbers are written in their shortest form. Text runs measure 10 pixels per byte. The state of
// every fillAndStroke is kept besides, for tests of the paint it carries.
#pragma once

#include "Tovik.SvgRenderer.h"

#include <string>
#include <string_view>
#include <vector>

class TRecordingSvgRenderer : public TTovikSvgRendererBase {
public:
    std::vector<std::string> Calls;
    std::vector<TTovikSvgState> Painted;

    void DoMoveTo(float x, float y) override;
    void DoLineTo(float x, float y) override;
    void DoCurveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void DoClosePath() override;
    void DoSaveState() override;
    void DoRestoreState() override;
    void DoSetTransform(const TTovikMatrix& m) override;
    void DoFillAndStroke(const TTovikSvgState& state) override;
    void DoBeginOpacity(float alpha) override;
    void DoEndOpacity() override;
    void DoClipPath(bool evenOdd) override;
    void DoBeginMask(const std::string& href, float x, float y, float width, float height) override;
    void DoEndMask() override;
    void DoDrawText(const std::string& text, float x, float y, const TTovikSvgState& state) override;
    float DoMeasureTextRun(const std::string& text, const TTovikSvgState& state) override;
    void DoDrawImage(const std::string& href, float x, float y, float width, float height) override;
    void DoClearImages() override;

private:
    void Record(std::string name, std::initializer_list<float> numbers);
};

// A recording renderer holding a document parsed from text, with its indexes (ids, style rules)
// built from the root.
class TLoadedSvgRenderer : public TRecordingSvgRenderer {
public:
    explicit TLoadedSvgRenderer(std::string_view text);
    // The element of an id; throws when there is none.
    const TDOMElement* Id(const std::string& id) const { return IdMap.at(id); }
};

// A recording renderer that loads a document with ParseSvg; Calls then holds only what rendering
// records.
class TParsedSvgRenderer : public TRecordingSvgRenderer {
public:
    explicit TParsedSvgRenderer(std::string_view text);
    // Renders the document and gives the calls of that rendering.
    std::vector<std::string> Render();
    float Width = 0;
    float Height = 0;
    bool Parsed = false;
};
