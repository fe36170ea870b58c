/*
 * Turns the drawing callbacks of the SVG renderer base into lines of text through one shared
 * formatter, so the order of Calls is the order of the callbacks. Texts and references go into a
 * line as they come, without quotes or escaping. Of the two loaders below, one parses and indexes
 * a document without rendering it, while the other loads it through ParseSvg and renders on
 * request, starting from empty recordings.
 */
#include "RecordingSvgRenderer.h"

#include "Tovik.SimpleXml.h"

#include <charconv>

// An empty list leaves the bare name, while "moveTo" with 1 and 2.5 becomes "moveTo 1 2.5".
void TRecordingSvgRenderer::Record(std::string name, std::initializer_list<float> numbers) {
    for (const float number : numbers) {
        char digits[32];
        name += ' ';
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // float, whatever the locale; 32 characters always hold them, so the error code is not
        // consulted.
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
    // Stored in step with the recorded line, so after Render the first "fillAndStroke" belongs to
    // Painted[0].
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
    // Counts bytes and ignores the state, so a letter of two UTF-8 bytes measures 20 at every font
    // size.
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
    // Root does not own the element; Document has to stay alive as long as Root is used.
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
    // Returns a copy, so a later Render does not change a result already taken.
    return Calls;
}
