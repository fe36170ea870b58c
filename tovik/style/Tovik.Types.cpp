/*
 * Works out rectangle geometry, derives containing-block contexts and tests for binary text. The
 * rectangle methods keep a corner and a size and compute the far edges from them, so a change to X
 * or Y also moves the far edge unless the size changes with it. The context methods return altered
 * copies and leave their source as it was.
 */
#include "Tovik.Types.h"

#include <algorithm>

namespace {

// How much of a text the binary-content test looks at.
constexpr std::size_t kBinaryTestLength = 4096;

} // namespace

bool TTovikPosition::DoesIntersect(const TTovikPosition& other) const {
    // Every comparison with a NaN is false, so a NaN anywhere gives false.
    return X <= other.Right() && other.X <= Right() && Y <= other.Bottom() && other.Y <= Bottom();
}

bool TTovikPosition::IsPointInside(float x, float y) const {
    return X <= x && x < Right() && Y <= y && y < Bottom();
}

void TTovikPosition::DoRound() {
    // Both far edges are taken before X and Y change, as they depend on the unrounded corner. X
    // 0.4 with Width 1.2 gives right 2, X 0 and Width 2, where rounding the width itself would
    // give 1.
    const float right = TovikRound(X + Width);
    const float bottom = TovikRound(Y + Height);
    X = TovikRound(X);
    Y = TovikRound(Y);
    Width = right - X;
    Height = bottom - Y;
}

void TTovikPosition::AddMargins(const TTovikMargins& margins) {
    X -= margins.Left;
    Y -= margins.Top;
    Width += margins.Left + margins.Right;
    Height += margins.Top + margins.Bottom;
}

void TTovikPosition::SubMargins(const TTovikMargins& margins) {
    X += margins.Left;
    Y += margins.Top;
    Width -= margins.Left + margins.Right;
    Height -= margins.Top + margins.Bottom;
}

void TTovikContainingBlockContext::Init() {
    Width = RenderWidth = Height = TTovikTypedPixel::Create(0, cbcAuto);
    MinWidth = MaxWidth = MinHeight = MaxHeight = TTovikTypedPixel::Create(0, cbcNone);
    ContextIndex = 0;
    SizeMode = 0;
}

TTovikContainingBlockContext TTovikContainingBlockContext::NewWidth(float width, uint32_t mode) const {
    TTovikContainingBlockContext result = *this;
    // With Width 100 and RenderWidth 80, a new width of 150 gives 150 - (100 - 80) = 130.
    result.RenderWidth.Value = width - (Width.Value - RenderWidth.Value);
    result.Width.Value = width;
    // The exact-width and exact-height flags are not carried, so they hold only if mode sets them
    // again.
    result.SizeMode = mode | (SizeMode & kSizeModeCarried);
    return result;
}

TTovikContainingBlockContext TTovikContainingBlockContext::NewWidthHeight(float width, float height,
                                                                          uint32_t mode) const {
    TTovikContainingBlockContext result = NewWidth(width, mode);
    result.Height.Value = height;
    return result;
}

bool TovikIsBinaryString(std::string_view text) {
    const std::string_view head = text.substr(0, kBinaryTestLength);
    return std::any_of(head.begin(), head.end(), [](char c) {
        const auto byte = static_cast<uint8_t>(c);
        return byte < 9 || (byte >= 14 && byte <= 31);
    });
}
