/*
 * Helpers that a form control calls around its drawing: they find its canvas and box, read its
 * numeric attributes and tell whether the author styled it. They keep no state, and each call
 * reads the element, its computed style or its render box afresh.
 */
#include "Tovik.FormControl.h"

#include "Tovik.Container.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <charconv>
#include <string>
#include <system_error>

TTovikCanvas* GetCanvas(const TTovikHtmlTag& element) {
    TTovikContainer* container = element.GetDocContainer();
    return container != nullptr ? container->NativeCanvas() : nullptr;
}

bool ControlRect(const TTovikRenderNode& item, float x, float y, const TTovikPosition* clip, TTovikPosition& rect,
                 bool rounded) {
    rect = item.Pos;
    rect.X += x;
    rect.Y += y;
    // Rounding comes before the clip and size tests, so both judge the rectangle the caller
    // receives.
    if (rounded)
        rect.DoRound();
    if (clip != nullptr && !rect.DoesIntersect(*clip))
        return false;
    return rect.Width > 0 && rect.Height > 0;
}

float AttrFloat(const TTovikHtmlTag& element, std::string_view name, float defaultValue, bool& found) {
    // Cleared first, so that every early return reports the default as not found.
    found = false;
    const TTovikPoolString* text = element.FindAttr(name);
    if (text == nullptr)
        return defaultValue;
    const std::string_view run = TovikExtractFloat(TovikTrim(*text, kTovikWhiteSpace));
    if (run.empty())
        return defaultValue;
    float value = 0;
    const char* end = run.data() + run.size();
    // The run has no terminator, so its end is passed; "1.2.3" stops at the second point, short of
    // end.
    const std::from_chars_result result = std::from_chars(run.data(), end, value, std::chars_format::fixed);
    // Out of range (beyond float, or too small to hold) and a partial conversion give the default.
    if (result.ec != std::errc() || result.ptr != end)
        return defaultValue;
    found = true;
    return value;
}

float AttrFloat(const TTovikHtmlTag& element, std::string_view name, float defaultValue) {
    bool found = false;
    return AttrFloat(element, name, defaultValue, found);
}

bool HasCustomBorder(const TTovikHtmlTag& element) {
    // Only the left side is asked: a border on another side alone does not count.
    const TTovikBorderStyle style = element.Css().Borders().Left.Style;
    // A declared style of none still counts as the author's choice, though nothing is visible.
    return (style != tbsNone && style != tbsHidden) ||
           element.OwnStyle.GetProperty(tsid_border_left_style).Kind != pkInvalid;
}

bool HasCustomBackground(const TTovikHtmlTag& element) {
    // Likewise, a background colour declared transparent counts, although its computed alpha is 0.
    return element.Css().Background->BackgroundColor.Alpha != 0 ||
           element.OwnStyle.GetProperty(tsid_background_color).Kind != pkInvalid;
}
