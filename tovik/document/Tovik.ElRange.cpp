/*
 * Turns presses, drags, keys and attribute changes into one number between two ends, and paints it
 * as a thumb on a track. Pointer input passes through LocalMouseX to SetValueFromLocalX, while
 * keys change the value directly; both mark ValueDirty, after which OnAttrChanged no longer takes
 * the value from its attribute. Code that changes the value or its limits has to finish with
 * ClampValue, which restores the range and the step grid. Draw works out the thumb's place afresh
 * from the value.
 */
#include "Tovik.ElRange.h"

#include "Tovik.Canvas.h"
#include "Tovik.Document.h"
#include "Tovik.FormControl.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <cmath>

namespace {

// The keys the slider handles, as TVirtualKey codes.
constexpr uint16_t kKeyPageUp = 33;
constexpr uint16_t kKeyPageDown = 34;
constexpr uint16_t kKeyEnd = 35;
constexpr uint16_t kKeyHome = 36;
constexpr uint16_t kKeyLeft = 37;
constexpr uint16_t kKeyUp = 38;
constexpr uint16_t kKeyRight = 39;
constexpr uint16_t kKeyDown = 40;

// Beyond this many steps from the minimum the value is left off the grid: a float cannot tell the
// grid values apart there anyway.
constexpr double kMaxSnapSteps = 1000000000.0;

constexpr TTovikWebColor Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return TTovikWebColor::Create(red, green, blue, 255);
}

// The two constants below fill these fields by position, so a change of order here has to be made
// there too.
struct TRangeColors {
    TTovikWebColor Track;
    TTovikWebColor Fill;
    TTovikWebColor Face;
    TTovikWebColor Rim;
};

constexpr TRangeColors kEnabledColors{Rgb(200, 200, 200), kTovikAccentColor, Rgb(255, 255, 255), Rgb(150, 150, 150)};
constexpr TRangeColors kDisabledColors{Rgb(220, 220, 220), Rgb(190, 190, 190), Rgb(235, 235, 235), Rgb(190, 190, 190)};

} // namespace

void TTovikElRange::ClampValue() {
    // Relies on RangeMin <= RangeMax. Clamping before the snap also means that n below is not
    // negative.
    RangeValue = std::min(std::max(RangeValue, RangeMin), RangeMax);
    if (!AnyStep) {
        const double n = (static_cast<double>(RangeValue) - RangeMin) / RangeStep;
        if (std::fabs(n) < kMaxSnapSteps) {
            // A value halfway between two steps goes to the even one.
            RangeValue = RangeMin + static_cast<float>(std::nearbyint(n)) * RangeStep;
            // Rounding to the nearest step can overshoot when the range is not a whole number of
            // steps. With min 0, max 11 and step 4, a value of 11 gives n = 2.75, which rounds to
            // 3 and so to 12; truncating instead gives 2 steps, or 8.
            if (RangeValue > RangeMax)
                RangeValue =
                    RangeMin +
                    static_cast<float>(std::trunc((static_cast<double>(RangeMax) - RangeMin) / RangeStep)) * RangeStep;
        }
    }
    // The grid sum is made in single precision and may round just past an end, so the limits are
    // applied once more.
    RangeValue = std::min(std::max(RangeValue, RangeMin), RangeMax);
}

float TTovikElRange::ArrowStep() const {
    if (!AnyStep)
        return RangeStep;
    // A range from 0 to 50 moves by 0.5 per key press.
    const float hundredth = (RangeMax - RangeMin) / 100;
    return hundredth > 0 ? hundredth : 1;
}

float TTovikElRange::LocalMouseX(float documentX) const {
    const TTovikRenderNode* item = GetRenderItem();
    const TTovikDocument* document = GetDocument();
    if (item == nullptr || document == nullptr)
        return documentX;
    // Where painting puts the box: enclosing boxes scrolled sideways move the track with them.
    return documentX - document->ContentOrigin(*item).X;
}

void TTovikElRange::SetValueFromLocalX(float localX) {
    const TTovikRenderNode* item = GetRenderItem();
    if (item == nullptr)
        return;
    const float r = item->Pos.Height * 0.5f;
    // The thumb's centre travels between r and width - r, as in Draw. In a 160 x 16 box r is 8 and
    // the track 144, so a local x of 80 gives 72 / 144 = 0.5. A box no wider than it is high has
    // no travel, and the value and ValueDirty stay as they were.
    const float track = item->Pos.Width - 2 * r;
    if (!(track > 0))
        return;
    float f = (localX - r) / track;
    // A point that is not a number (a pointer far outside every range) counts as the left end.
    f = f >= 0 ? std::min(f, 1.0f) : 0;
    ValueDirty = true;
    RangeValue = RangeMin + (RangeMax - RangeMin) * f;
    ClampValue();
}

bool TTovikElRange::OnLButtonDown() {
    TTovikDocument* document = GetDocument();
    if (IsEffectivelyDisabled() || document == nullptr)
        return false;
    // PressPoint is in document coordinates, hence the conversion before the value is set.
    document->SetFocus(this);
    SetValueFromLocalX(LocalMouseX(document->PressPoint.X));
    return true;
}

bool TTovikElRange::OnKeyDown(uint16_t key, TTovikShiftState) {
    if (IsEffectivelyDisabled())
        return false;
    switch (key) {
    case kKeyPageUp:
        RangeValue += (RangeMax - RangeMin) / 10;
        break;
    case kKeyPageDown:
        RangeValue -= (RangeMax - RangeMin) / 10;
        break;
    // ClampValue still applies afterwards, so End lands on the last step within the range: 8 for
    // min 0, max 10 and step 4.
    case kKeyEnd:
        RangeValue = RangeMax;
        break;
    case kKeyHome:
        RangeValue = RangeMin;
        break;
    case kKeyLeft:
    case kKeyDown:
        RangeValue -= ArrowStep();
        break;
    case kKeyUp:
    case kKeyRight:
        RangeValue += ArrowStep();
        break;
    default:
        return false;
    }
    // Only handled keys get here; any other key has returned with the value and the flag
    // untouched.
    ValueDirty = true;
    ClampValue();
    return true;
}

bool TTovikElRange::IsFocusable() const {
    return !IsEffectivelyDisabled();
}

bool TTovikElRange::OnMouseDrag(float x, float) {
    if (IsEffectivelyDisabled())
        return false;
    SetValueFromLocalX(LocalMouseX(x));
    return true;
}

void TTovikElRange::ParseOwnAttributes() {
    // The presence of the attribute is enough; its text is not looked at.
    if (FindAttr("disabled") != nullptr)
        SetPseudoClass(tsid_disabled, true);
    TTovikHtmlTag::ParseOwnAttributes();
}

void TTovikElRange::OnAttrChanged(std::string_view name) {
    if (name != "min" && name != "max" && name != "step" && name != "value")
        return;
    // All four attributes are read again whichever one changed, so their order does not matter. A
    // value of 150 is first cut to 100 by the default max, then restored when a max of 200
    // arrives.
    RangeMin = AttrFloat(*this, "min", 0);
    RangeMax = std::max(AttrFloat(*this, "max", 100), RangeMin);
    const std::string step = GetAttr("step", "");
    AnyStep = TovikEqualI(TovikTrim(step, kTovikWhiteSpace), "any");
    RangeStep = AttrFloat(*this, "step", 1);
    // ClampValue divides by the step, so it has to be above 0.
    if (RangeStep <= 0)
        RangeStep = 1;
    // Once the user has moved the slider, new limits merely clamp the value they chose. Without a
    // value attribute the middle is taken: 30 for 20 to 40.
    if (!ValueDirty)
        RangeValue = AttrFloat(*this, "value", RangeMin + 0.5f * (RangeMax - RangeMin));
    ClampValue();
}

void TTovikElRange::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikPosition rect;
    TTovikCanvas* canvas = BeginGauge(hdc, x, y, clip, item, rect);
    if (canvas == nullptr)
        return;
    const TRangeColors& colors = IsEffectivelyDisabled() ? kDisabledColors : kEnabledColors;
    const float r = rect.Height * 0.5f;
    const float cy = rect.Y + r;
    // The track is a quarter of the height but at least 2 thick: 4 for a height of 16, and 2 for
    // heights of 8 or less.
    const float t = std::max(2.0f, rect.Height * 0.25f);
    const float trackTop = cy - t * 0.5f;
    const float usable = std::max(0.0f, rect.Width - 2 * r);
    // An empty range would divide by zero, so its thumb rests at the left end.
    float f = RangeMax > RangeMin ? (RangeValue - RangeMin) / (RangeMax - RangeMin) : 0;
    f = std::min(std::max(f, 0.0f), 1.0f);
    const float cx = rect.X + r + usable * f;
    canvas->FillRoundedRect(rect.X, trackTop, rect.Width, t, t * 0.5f, colors.Track);
    if (cx - rect.X > 0)
        canvas->FillRoundedRect(rect.X, trackTop, cx - rect.X, t, t * 0.5f, colors.Fill);
    // Drawn last to cover the end of the filled part. The face is a disc with a radius smaller by
    // 1, leaving a ring of the rim visible; at a radius of 1 or less the rim's disc is the whole
    // thumb.
    canvas->FillEllipse(cx - r, cy - r, 2 * r, 2 * r, colors.Rim);
    if (r > 1)
        canvas->FillEllipse(cx - (r - 1), cy - (r - 1), 2 * (r - 1), 2 * (r - 1), colors.Face);
}

std::string TTovikElRange::DumpGetName() const {
    return "input type=\"range\"";
}
