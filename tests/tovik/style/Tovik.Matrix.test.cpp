/*
 * Checks the affine matrix mostly by sending points through Apply, so the expectations do not
 * depend on how the entries are laid out. The cases cover the factory methods, the order in which
 * Multiply combines two transforms, and Invert with its refusal of matrices it cannot invert.
 */
#include "Tovik.Matrix.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

void ExpectMaps(const TTovikMatrix& m, float x, float y, float expectedX, float expectedY) {
    float outX, outY;
    m.Apply(x, y, outX, outY);
    EXPECT_NEAR(outX, expectedX, 1e-5f) << "x of (" << x << ", " << y << ")";
    EXPECT_NEAR(outY, expectedY, 1e-5f) << "y of (" << x << ", " << y << ")";
}

TEST(TTovikMatrix, Constructors) {
    ExpectMaps(TTovikMatrix::Identity(), 3, 4, 3, 4);
    ExpectMaps(TTovikMatrix::CreateTranslate(10, -2), 3, 4, 13, 2);
    ExpectMaps(TTovikMatrix::CreateScale(2, 3), 3, 4, 6, 12);
    // Angles are in degrees, and a positive quarter turn takes the x axis to the y axis.
    ExpectMaps(TTovikMatrix::CreateRotate(90), 1, 0, 0, 1);
    ExpectMaps(TTovikMatrix::CreateRotate(-90), 1, 0, 0, -1);
    // A skew along x adds y times the tangent of the angle to x: 0 + 1 * tan 45 = 1.
    ExpectMaps(TTovikMatrix::CreateSkew(45, 0), 0, 1, 1, 1);
    ExpectMaps(TTovikMatrix::CreateSkew(0, 45), 1, 0, 1, 1);
}

TEST(TTovikMatrix, RotateAtTurnsAboutTheCentre) {
    const TTovikMatrix m = TTovikMatrix::CreateRotateAt(90, 10, 10);
    // Relative to the centre the point is (10, 0); turned it is (0, 10), and moved back it is (10,
    // 20).
    ExpectMaps(m, 20, 10, 10, 20);
    ExpectMaps(m, 10, 10, 10, 10);
}

TEST(TTovikMatrix, MultiplyAppliesTheArgumentFirst) {
    const TTovikMatrix translate = TTovikMatrix::CreateTranslate(10, 0);
    const TTovikMatrix scale = TTovikMatrix::CreateScale(2, 2);
    // The scale runs first, 1 * 2 + 10 = 12; in the other order it is (1 + 10) * 2 = 22.
    ExpectMaps(translate.Multiply(scale), 1, 0, 12, 0);
    ExpectMaps(scale.Multiply(translate), 1, 0, 22, 0);
}

TEST(TTovikMatrix, InvertUndoesTheTransform) {
    const TTovikMatrix m = TTovikMatrix::CreateRotateAt(30, 5, 7)
                               .Multiply(TTovikMatrix::CreateScale(2, 0.5f))
                               .Multiply(TTovikMatrix::CreateTranslate(3, -4));
    TTovikMatrix inverse{};
    ASSERT_TRUE(m.Invert(inverse));
    float x, y;
    m.Apply(11, -3, x, y);
    ExpectMaps(inverse, x, y, 11, -3);
}

TEST(TTovikMatrix, NearlySingularMatrixHasNoInverse) {
    // The nines are a marker: a failed Invert must leave its output as it was.
    const TTovikMatrix untouched{9, 9, 9, 9, 9, 9};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second matrix has determinant 1 * 4 - 2 * 2 = 0; the last two have determinants that are
    // not finite.
    const TTovikMatrix singular[] = {
        TTovikMatrix::CreateScale(1e-5f, 1e-5f), // determinant 1e-10
        {1, 2, 2, 4, 0, 0},
        {nan, 0, 0, 1, 0, 0},
        {std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0},
    };
    for (const TTovikMatrix& m : singular) {
        TTovikMatrix inverse = untouched;
        EXPECT_FALSE(m.Invert(inverse));
        EXPECT_EQ(inverse.A, 9);
        EXPECT_EQ(inverse.F, 9);
    }
    TTovikMatrix inverse = untouched;
    EXPECT_TRUE(TTovikMatrix::CreateScale(1e-4f, 1e-4f).Invert(inverse)); // determinant 1e-8
    EXPECT_NEAR(inverse.A, 1e4f, 1);
}

} // namespace
