// Fuzzes whole SVG documents: the input is loaded with ParseSvg and rendered through the recording
// renderer twice, at the start and at a later animation time after the host set its colour.
//
// It defends against crashes, hangs and unbounded work in the walk (use cycles and fan-out, nested
// markers, clip and mask content, deep trees, text layout), against sizes that are not finite or
// out of range, against drawing calls that are unbalanced (a state, opacity group or mask ended
// that was not begun, or left open) and against coordinates and transforms that are not finite.
// Exact drawings are pinned by the unit tests.
#include "FuzzSupport.h"
#include "RecordingSvgRenderer.h"
#include "Tovik.SvgRenderer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every number after the name of a geometry or transform call is finite.
void CheckNumbers(std::string_view call) {
    std::size_t pos = call.find(' ');
    while (pos != std::string_view::npos) {
        const std::size_t start = pos + 1;
        pos = call.find(' ', start);
        const std::string_view word = call.substr(start, pos == std::string_view::npos ? pos : pos - start);
        float value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        Check(error == std::errc() && end == word.data() + word.size() && std::isfinite(value));
    }
}

void CheckCalls(const std::vector<std::string>& calls) {
    int states = 0;
    std::vector<char> groups; // 'o' opacity, 'm' mask, innermost last
    for (const std::string& call : calls) {
        if (call == "saveState") {
            ++states;
        } else if (call == "restoreState") {
            Check(--states >= 0);
        } else if (call.starts_with("beginOpacity")) {
            groups.push_back('o');
            CheckNumbers(call);
        } else if (call == "endOpacity") {
            Check(!groups.empty() && groups.back() == 'o');
            groups.pop_back();
        } else if (call.starts_with("beginMask")) {
            groups.push_back('m');
        } else if (call == "endMask") {
            Check(!groups.empty() && groups.back() == 'm');
            groups.pop_back();
        } else if (call.starts_with("moveTo") || call.starts_with("lineTo") || call.starts_with("curveTo") ||
                   call.starts_with("setTransform")) {
            CheckNumbers(call);
        }
    }
    Check(states == 0 && groups.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRecordingSvgRenderer renderer;
    float width = -1;
    float height = -1;
    if (!renderer.ParseSvg(data, static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)), width, height)) {
        Check(width == 0 && height == 0);
        return 0;
    }
    Check(width > 0 && width <= kSvgMaxDocumentSize && height > 0 && height <= kSvgMaxDocumentSize);
    const float ratio = renderer.GetAspectRatio();
    Check(std::isfinite(ratio) && ratio > 0);

    renderer.Calls.clear();
    renderer.RenderDocument();
    CheckCalls(renderer.Calls);

    renderer.SetCurrentColor(TTovikWebColor::Create(200, 10, 20, 255));
    renderer.SetAnimationTime(1.5);
    renderer.Calls.clear();
    renderer.RenderDocument();
    CheckCalls(renderer.Calls);
    Check(renderer.UseDepth == 0 && renderer.MarkerDepth == 0 && renderer.ClipUseDepth == 0);
    Check(renderer.OutlineSink == nullptr && !renderer.ClipHidden && renderer.OpacityBlendMode == 0);
    Check(!renderer.HasContextFill && !renderer.HasContextStroke);
    if (const auto timeline = renderer.CreateAnimationTimeline())
        Check(!std::isnan(timeline->StillUntil(1.5)));
    return 0;
}
