/*
 * Stands in for a host with answers that don't depend on the machine: fonts are numbers mapped to
 * computed metrics, and images and sheets come from maps the test fills. Call counters and click
 * lists let a test see what was asked. The recording container turns each drawing call into one
 * line of text in call order, while the canvas container paints solid fills on a real canvas.
 * Fonts must be created here before their text can be measured.
 */
#include "FakeContainer.h"

#include "CallRecord.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.Url.h"

#include <stdexcept>

// Handles count upwards and are not reused after a deletion, so a stale handle can't reach a newer
// font. The metrics are kept for TextWidth.
uint64_t TFakeContainer::CreateFont(const TTovikFontDescription& description, TTovikDocument*,
                                    TTovikFontMetrics& metrics) {
    metrics = FixedFontMetrics(description.Size);
    const uint64_t font = m_nextFont++;
    m_fonts[font] = metrics;
    return font;
}

void TFakeContainer::DeleteFont(uint64_t font) {
    m_fonts.erase(font);
}

// Width goes by bytes, not characters: "abc" at 16 px is 3 * 8 = 24, and a two-byte UTF-8 letter
// counts twice. An unknown or deleted font gives 0, but the call is still counted.
float TFakeContainer::TextWidth(std::string_view text, uint64_t font) {
    ++TextWidthCalls;
    const auto it = m_fonts.find(font);
    return it == m_fonts.end() ? 0.0f : float(text.size()) * it->second.ChWidth;
}

void TFakeContainer::GetImageSize(std::string_view url, std::string_view baseUrl, TTovikSize& size) {
    // A limit of 0 or less means no limit. With a limit of 3 the fourth call throws, which ends a
    // layout that keeps asking for sizes.
    if (ImageSizeCallLimit > 0 && ImageSizeCalls >= ImageSizeCallLimit)
        throw std::runtime_error("image size asked for more than " + std::to_string(ImageSizeCallLimit) + " times");
    ++ImageSizeCalls;
    // With no base the URL is looked up exactly as written; otherwise the map must hold the
    // resolved form. An image not in the map has size 0 by 0.
    const std::string key = baseUrl.empty() ? std::string(url) : RemoveDotSegments(TovikUrlPathResolve(baseUrl, url));
    const auto it = ImageSizes.find(key);
    size = it == ImageSizes.end() ? TTovikSize{0, 0} : it->second;
}

// The click is noted whether or not the test listed the element as handled.
bool TFakeContainer::OnElementClick(TTovikElement* element) {
    ElementClicks.push_back(element);
    return HandledClicks.contains(element);
}

// Only ASCII letters change, so the byte length stays the same and multi-byte UTF-8 passes through
// intact. Only a space starts a new word: capitalizing "ab cd-ef" gives "Ab Cd-ef".
void TFakeContainer::TransformText(std::string& text, TTovikTextTransform transform) {
    bool wordStart = true;
    for (char& c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool upper = transform == tttUppercase || (transform == tttCapitalize && wordStart);
        // Lower-case letters have the higher codes, so within letters this comparison alone tells
        // the case.
        if (letter && upper && c >= 'a')
            c = static_cast<char>(c - 'a' + 'A');
        else if (letter && transform == tttLowercase && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        wordStart = c == ' ';
    }
}

void TFakeContainer::ImportCss(std::string& text, std::string_view url, std::string& baseUrl) {
    ++ImportCssCalls;
    // The key is worked out first because baseUrl is both input and output. On a miss the text is
    // emptied and baseUrl keeps its value.
    const std::string key = baseUrl.empty() ? std::string(url) : RemoveDotSegments(TovikUrlPathResolve(baseUrl, url));
    const auto it = Sheets.find(key);
    if (it == Sheets.end()) {
        text.clear();
        return;
    }
    text = it->second;
    // The sheet's own address becomes the base, so relative URLs inside it resolve against the
    // sheet and not the page.
    baseUrl = key;
}

// Init comes first so that it can't overwrite the values set below. Viewport and device sizes are
// equal, and 96 dpi makes one CSS pixel one device pixel.
void TFakeContainer::GetMediaFeatures(TTovikMediaFeatures& features) {
    features.Init();
    features.MediaType = kMediaTypeScreen;
    features.Width = features.DeviceWidth = kScreenWidth;
    features.Height = features.DeviceHeight = kScreenHeight;
    features.Color = 8;
    features.Resolution = 96;
}

void TFakeContainer::GetLanguage(std::string& language, std::string& culture) {
    language = "en";
    culture = "en-US";
}

void TRecordingContainer::DrawText(uint64_t hdc, std::string_view text, uint64_t font, const TTovikWebColor& color,
                                   const TTovikPosition& pos) {
    Calls.push_back(FormatCall("DrawText", hdc, text, font, color, pos));
}

// The image name is passed as a view to pick the overload that writes quoted text.
void TRecordingContainer::DrawListMarker(uint64_t hdc, const TTovikListMarker& marker) {
    Calls.push_back(FormatCall("DrawListMarker", hdc, std::string_view(marker.Image), marker.MarkerType, marker.Color,
                               marker.Pos, marker.Index, marker.Font));
}

// The base URL and the layer's other boxes are left out, so calls that differ only there give the
// same line.
void TRecordingContainer::DrawImage(uint64_t hdc, const TTovikBackgroundLayer& layer, std::string_view url,
                                    std::string_view baseUrl, uint64_t frame, double seconds) {
    Calls.push_back(FormatCall("DrawImage", hdc, layer.OriginBox, layer.ClipBox, url, frame, seconds));
}

void TRecordingContainer::DrawSolidFill(uint64_t hdc, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) {
    Calls.push_back(FormatCall("DrawSolidFill", hdc, layer.ClipBox, layer.Radii, color));
}

// The gradient is written as its start and end points alone, so its colours can't be told from the
// record.
void TRecordingContainer::DrawLinearGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                                             const TTovikLinearGradientLayer& gradient) {
    Calls.push_back(FormatCall("DrawLinearGradient", hdc, layer.ClipBox, gradient));
}

void TRecordingContainer::DrawRadialGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                                             const TTovikRadialGradientLayer& gradient) {
    Calls.push_back(FormatCall("DrawRadialGradient", hdc, layer.ClipBox, gradient));
}

void TRecordingContainer::DrawConicGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                                            const TTovikConicGradientLayer& gradient) {
    Calls.push_back(FormatCall("DrawConicGradient", hdc, layer.ClipBox, gradient));
}

void TRecordingContainer::DrawBorders(uint64_t hdc, const TTovikBorders& borders, const TTovikPosition& drawPos,
                                      bool root) {
    Calls.push_back(FormatCall("DrawBorders", hdc, borders, drawPos, root));
}

// An opacity of 0.5 is recorded as "PushOpacity(0.5)", and the matching pop as "PopOpacity()".
void TRecordingContainer::PushOpacity(float opacity) {
    Calls.push_back(FormatCall("PushOpacity", opacity));
}

void TRecordingContainer::PopOpacity() {
    Calls.push_back(FormatCall("PopOpacity"));
}

void TRecordingContainer::SetClip(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) {
    Calls.push_back(FormatCall("SetClip", rect, radii));
}

void TRecordingContainer::DelClip() {
    Calls.push_back(FormatCall("DelClip"));
}

void TRecordingContainer::SaveState() {
    Calls.push_back(FormatCall("SaveState"));
}

void TRecordingContainer::RestoreState() {
    Calls.push_back(FormatCall("RestoreState"));
}

void TRecordingContainer::ConcatMatrix(const TTovikMatrix& matrix) {
    Calls.push_back(FormatCall("ConcatMatrix", matrix));
}

void TRecordingContainer::DrawHighlight(uint64_t hdc, const TTovikPosition& rect, const TTovikWebColor& color) {
    Calls.push_back(FormatCall("DrawHighlight", hdc, rect, color));
}

void TRecordingContainer::DrawLine(uint64_t hdc, const TTovikWebColor& color, uint8_t style, float x1, float y1,
                                   float x2, float y2, float lineWidth) {
    Calls.push_back(FormatCall("DrawLine", hdc, color, style, x1, y1, x2, y2, lineWidth));
}

void TCanvasContainer::DrawSolidFill(uint64_t, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) {
    // A fully transparent fill returns before the canvas state is touched.
    if (color.Alpha == 0)
        return;
    // The guard must come before the clip is set, so that the clip falls within the state it
    // brackets.
    TTovikCanvasStateGuard state(m_canvas);
    m_canvas.SetClipRect(layer.ClipBox, layer.Radii);
    // The whole border box is filled and the clip cuts it down to the clip box, with the same
    // radii used for both.
    m_canvas.FillRoundedRect(layer.BorderBox.X, layer.BorderBox.Y, layer.BorderBox.Width, layer.BorderBox.Height,
                             layer.Radii, color);
}
