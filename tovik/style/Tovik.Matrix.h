// The 2-D affine transform of CSS transforms and SVG, with its fields in SVG order: a point (x, y)
// maps to (A*x + C*y + E, B*x + D*y + F); as a 3x3 matrix its rows are (A C E), (B D F), (0 0 1).
// Angles are in degrees; all arithmetic is single precision.
#pragma once

struct TTovikMatrix {
    float A;
    float B;
    float C;
    float D;
    float E;
    float F;

    static TTovikMatrix Identity() { return {1, 0, 0, 1, 0, 0}; }
    static TTovikMatrix CreateTranslate(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
    static TTovikMatrix CreateScale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static TTovikMatrix CreateRotate(float angle);
    // A rotation about the point (cx, cy).
    static TTovikMatrix CreateRotateAt(float angle, float cx, float cy);
    // C is the tangent of angleX and B that of angleY.
    static TTovikMatrix CreateSkew(float angleX, float angleY);

    // This matrix times m: applying the result applies m first and this matrix second.
    TTovikMatrix Multiply(const TTovikMatrix& m) const;
    void Apply(float x, float y, float& outX, float& outY) const;
    // Sets inverse and gives true; gives false and leaves inverse untouched when the determinant's
    // magnitude is below 1e-9 or the determinant is not finite.
    bool Invert(TTovikMatrix& inverse) const;
};
