/*
 * Builds rotation and skew matrices from degrees, composes them, maps points through them and
 * inverts them. Methods return new values or write to out-parameters, so a matrix changes only
 * when it is itself passed as an output.
 */
#include "Tovik.Matrix.h"

#include <cmath>
#include <numbers>

namespace {

// The angle in radians, rounded to single precision before its sine, cosine or tangent is taken.
float Radians(float degrees) {
    return static_cast<float>(degrees * (std::numbers::pi / 180));
}

} // namespace

TTovikMatrix TTovikMatrix::CreateRotate(float angle) {
    const double r = Radians(angle);
    const auto cosine = static_cast<float>(std::cos(r));
    const auto sine = static_cast<float>(std::sin(r));
    return {cosine, sine, -sine, cosine, 0, 0};
}

TTovikMatrix TTovikMatrix::CreateRotateAt(float angle, float cx, float cy) {
    // Read right to left: the centre moves to the origin, the turn happens there, and the centre
    // moves back, so (cx, cy) maps to itself.
    return CreateTranslate(cx, cy).Multiply(CreateRotate(angle)).Multiply(CreateTranslate(-cx, -cy));
}

TTovikMatrix TTovikMatrix::CreateSkew(float angleX, float angleY) {
    const auto tanX = static_cast<float>(std::tan(static_cast<double>(Radians(angleX))));
    const auto tanY = static_cast<float>(std::tan(static_cast<double>(Radians(angleY))));
    return {1, tanY, tanX, 1, 0, 0};
}

TTovikMatrix TTovikMatrix::Multiply(const TTovikMatrix& m) const {
    return {A * m.A + C * m.B, B * m.A + D * m.B,     A * m.C + C * m.D,
            B * m.C + D * m.D, A * m.E + C * m.F + E, B * m.E + D * m.F + F};
}

void TTovikMatrix::Apply(float x, float y, float& outX, float& outY) const {
    outX = A * x + C * y + E;
    outY = B * x + D * y + F;
}

bool TTovikMatrix::Invert(TTovikMatrix& inverse) const {
    const float det = A * D - C * B;
    // A matrix with a NaN or infinite entry has no usable inverse either.
    if (!std::isfinite(det) || std::fabs(det) < 1e-9)
        return false;
    // The right side is complete before the assignment, so inverse may be this matrix. A
    // translation by (5, 7) has determinant 1 and yields E = -5, F = -7.
    inverse = {D / det, -B / det, -C / det, A / det, (F * C - E * D) / det, (E * B - F * A) / det};
    return true;
}
