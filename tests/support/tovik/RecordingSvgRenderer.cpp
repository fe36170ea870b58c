#include "RecordingSvgRenderer.h"

#include "Tovik.SimpleXml.h"

#include <charconv>
#include <cmath>
#include <sstream>

void TRecordingSvgRenderer::Record(std::string name, std::initializer_list<float> numbers) {
    for (const float number : numbers) {
        char digits[32];
        name += ' ';
        name.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    }
    Calls.push_back(std::move(name));
}

void TRecordingSvgRenderer::DoMoveTo(float x, float y) {
    Record("moveTo", {x, y});
}

void TRecordingSvgRenderer::DoLineTo(float x, float y) {
    Record("lineTo", {x, y});
}

void TRecordingSvgRenderer::DoCurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    Record("curveTo", {x1, y1, x2, y2, x3, y3});
}

void TRecordingSvgRenderer::DoClosePath() {
    Record("closePath", {});
}

void TRecordingSvgRenderer::DoSaveState() {
    Record("saveState", {});
}

void TRecordingSvgRenderer::DoRestoreState() {
    Record("restoreState", {});
}

void TRecordingSvgRenderer::DoSetTransform(const TTovikMatrix& m) {
    Record("setTransform", {m.A, m.B, m.C, m.D, m.E, m.F});
}

void TRecordingSvgRenderer::DoFillAndStroke(const TTovikSvgState& state) {
    Painted.push_back(state);
    Record("fillAndStroke", {});
}

void TRecordingSvgRenderer::DoBeginOpacity(float alpha) {
    Record("beginOpacity", {alpha});
}

void TRecordingSvgRenderer::DoEndOpacity() {
    Record("endOpacity", {});
}

void TRecordingSvgRenderer::DoClipPath(bool evenOdd) {
    Record(evenOdd ? "clipPath evenodd" : "clipPath nonzero", {});
}

void TRecordingSvgRenderer::DoBeginMask(const std::string& href, float x, float y, float width, float height) {
    Record("beginMask " + href, {x, y, width, height});
}

void TRecordingSvgRenderer::DoEndMask() {
    Record("endMask", {});
}

void TRecordingSvgRenderer::DoDrawText(const std::string& text, float x, float y, const TTovikSvgState&) {
    Record("drawText " + text, {x, y});
}

float TRecordingSvgRenderer::DoMeasureTextRun(const std::string& text, const TTovikSvgState&) {
    return 10.0f * static_cast<float>(text.size());
}

void TRecordingSvgRenderer::DoDrawImage(const std::string& href, float x, float y, float width, float height) {
    Record("drawImage " + href, {x, y, width, height});
}

void TRecordingSvgRenderer::DoClearImages() {
    Record("clearImages", {});
}

TLoadedSvgRenderer::TLoadedSvgRenderer(std::string_view text) {
    Document = TovikParseXml(std::string(text));
    Root = Document->DocumentElement.get();
    BuildIdMap(Root);
}

TParsedSvgRenderer::TParsedSvgRenderer(std::string_view text) {
    Parsed = ParseSvg(text, Width, Height);
    Calls.clear();
}

std::vector<std::string> TParsedSvgRenderer::Render() {
    Calls.clear();
    Painted.clear();
    RenderDocument();
    return Calls;
}

std::vector<std::string> RenderSvgCalls(std::string_view text) {
    TParsedSvgRenderer renderer(text);
    return renderer.Render();
}

namespace {

bool SameCall(const std::string& a, const std::string& b) {
    std::istringstream sa(a);
    std::istringstream sb(b);
    std::string wa;
    std::string wb;
    while (true) {
        const bool ha = static_cast<bool>(sa >> wa);
        const bool hb = static_cast<bool>(sb >> wb);
        if (ha != hb)
            return false;
        if (!ha)
            return true;
        if (wa == wb)
            continue;
        double na = 0;
        double nb = 0;
        const auto ra = std::from_chars(wa.data(), wa.data() + wa.size(), na);
        const auto rb = std::from_chars(wb.data(), wb.data() + wb.size(), nb);
        if (ra.ec != std::errc() || rb.ec != std::errc() || ra.ptr != wa.data() + wa.size() ||
            rb.ptr != wb.data() + wb.size() || std::fabs(na - nb) > 0.001)
            return false;
    }
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls)
        text += "\n  " + call;
    return text;
}

} // namespace

testing::AssertionResult CallsMatch(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i)
        same = SameCall(actual[i], expected[i]);
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "calls:" << Joined(actual) << "\nexpected:" << Joined(expected);
}

std::size_t CountCalls(const std::vector<std::string>& calls, std::string_view prefix) {
    std::size_t count = 0;
    for (const std::string& call : calls)
        if (call.starts_with(prefix))
            ++count;
    return count;
}
