// The float bookkeeping of one block formatting context: the left and right floats placed in it,
// and the questions block and inline layout ask of them — where a line or box may start and end at
// a height, where the next band wide enough lies below the floats, how far clearance pushes a box.
// The answers follow CSS 2.1 §9.5.1 (where a float may go) and §9.5.2 (clearance).
//
// Floats are stored in the frame of the box that established the context (its content box). Boxes
// that lay out inside the context without starting one of their own push their content origin
// while they lay out their content, so CurrentLeft and CurrentTop convert between the caller's
// frame and the stored one; every query takes and answers values in the caller's frame.
#pragma once

#include "Tovik.Types.h"

#include <limits>
#include <map>
#include <vector>

class TTovikRenderItem;

class TTovikFormattingContext {
public:
    TTovikFormattingContext() {
        LineLeftCache.Init();
        LineRightCache.Init();
    }

    // Left and right floats by bottom edge, highest first (equal bottoms in their order of
    // arrival): a query at a height looks only at the floats that end below it, found by a binary
    // search, so a page of thousands of floats answers each question from the few beside it.
    std::vector<TTovikFloatedBox> LeftFloats;
    std::vector<TTovikFloatedBox> RightFloats;
    // The last GetLineLeft query (stored y, the float's right edge or 0).
    TTovikPixelPixelCache LineLeftCache;
    // The last GetLineRight query: stored y and the left edge of the float found; IsDefault is set
    // when no float covered that y.
    TTovikPixelPixelCache LineRightCache;
    float CurrentTop = 0;
    float CurrentLeft = 0;

    void PushPosition(float x, float y) {
        CurrentLeft += x;
        CurrentTop += y;
    }
    void PopPosition(float x, float y) {
        CurrentLeft -= x;
        CurrentTop -= y;
    }

    bool HasFloats() const { return !LeftFloats.empty() || !RightFloats.empty(); }
    // Stores a copy of the float moved into the stored frame; a float of side none is ignored.
    void AddFloat(const TTovikFloatedBox& floatedBox);
    // Drops the floats whose context index is at least context (-1 drops all).
    void ClearFloats(int32_t context);
    // Drops the floats whose box lies inside box.
    void ClearFloatsOf(const TTovikRenderItem* box);

    // With efNone, how far below the caller's origin the lowest float ends; with a side, the lowest
    // top of the floats whose clear value names that side or both (where a new float of that side
    // may start at the earliest).
    float GetFloatsHeight(TTovikElementFloat side) const;
    // The lowest bottom of the left (right) floats, from 0, less CurrentTop.
    float GetLeftFloatsHeight() const;
    float GetRightFloatsHeight() const;

    // Where a line at y starts: the right edge of the left floats there, at least 0.
    float GetLineLeft(float y);
    // Where a line at y ends: defRight, or the left edge of a right float there when smaller; at
    // least 0, except that a y without a right float answers defRight as given.
    float GetLineRight(float y, float defRight);
    void GetLineLeftRight(float y, float defRight, float& left, float& right) {
        left = GetLineLeft(y);
        right = GetLineRight(y, defRight);
    }
    // The same limits for a box from y to y + height: the floats beside any part of it count.
    void GetBandLeftRight(float y, float height, float defRight, float& left, float& right) const;
    // The first height at or below top (a float's top or bottom) where a band at least width wide
    // and height high (a line's height when 0) is free between the floats; top when no float
    // reaches that far down.
    float FindNextLineTop(float top, float width, float defRight, float height = 0);
    // The top of a box with the clear value (or a float of floatSide) that would start at top.
    float GetClearedTop(TTovikElementClear clear, TTovikElementFloat floatSide, float top) const;
    // Moves the floats inside parent down by dy.
    void UpdateFloats(float dy, const TTovikRenderItem* parent);
    // Floats are shifted when they are placed; nothing is left to do for the context.
    void ApplyRelativeShift(const TTovikContainingBlockContext& cb) {}
    // The room the left floats of the context index claim at y, from the caller's left edge; and
    // where the room left by the right floats ends.
    float FindMinLeft(float y, int32_t context) const;
    float FindMinRight(float y, float right, int32_t context) const;

private:
    // What the floats leave free from one height (a float's top or bottom, in the stored frame) down
    // to the next: the furthest right edge of the left floats there and the nearest left edge of
    // the right floats. Above the first height and below the last no float is.
    struct TBand {
        float LeftEdge = 0;
        float RightEdge = 0;
        bool HasLeft = false;
        bool HasRight = false;
    };
    std::map<float, TBand> m_bands;
    // Where earlier searches for a free band (FindNextLineTop) from a height found one. Floats are
    // only added until some are removed or moved (which forgets these), so the bands a search
    // passed over as too narrow stay too narrow, also for a wider box: a page of thousands of
    // floats placed from one height does not walk past the same full bands again for each.
    struct TFitHint {
        float From;
        float DefRight;
        float Left;
        float Width;
        float Found;
    };
    std::vector<TFitHint> m_fitHints;
    // What FindMinLeft and FindMinRight read of each float, by top (equal tops in their order of
    // arrival): the floats covering a height are those ending below it (a suffix of the lists) and
    // those starting at or above it (a prefix of these), and the shorter is searched.
    struct TMinWidthEntry {
        float Top;
        float Bottom;
        float MinWidth;
        int32_t Context;
    };
    std::vector<TMinWidthEntry> m_leftByTop;
    std::vector<TMinWidthEntry> m_rightByTop;
    // The MinWidth sum of the side's floats of context covering the stored height y.
    float CoveringMinWidth(const std::vector<TTovikFloatedBox>& list, const std::vector<TMinWidthEntry>& byTop, float y,
                           int32_t context) const;
    // The band starting at y, split from the one that covered y.
    std::map<float, TBand>::iterator SplitBand(float y);
    void AddToBands(const TTovikFloatedBox& box);
    void RebuildBands();
    // The band covering the stored height y; null where no float is.
    const TBand* BandAt(float y) const;
    // The lowest top of the floats that clear the left (right) side, in the stored frame (lowest
    // float value when none): where a new float of that side may start at the earliest. AddFloat
    // lowers it; removing and moving floats compute it anew.
    float m_clearLeftTop = kNoTop;
    float m_clearRightTop = kNoTop;
    static constexpr float kNoTop = std::numeric_limits<float>::lowest();
    void RecomputeClearTops();
};

// Whether box is a proper ancestor of the float's box.
bool IsFloatInside(const TTovikRenderItem* floatBox, const TTovikRenderItem* box);
