// Cutting a run of text so that its head fits a width: the search shared by the text runs of
// inline layout. It measures as little as it can, since every measurement copies a substring and
// asks the host to lay it out, and it cuts only at grapheme-cluster boundaries.
//
// Positions here are 1-based byte positions in the text (position p stands on byte p - 1); a range
// from `from` up to, not including, `to`.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// The measured width of the bytes from 1-based position from up to, not including, position to.
using TTovikMeasureText = std::function<float(int32_t from, int32_t to)>;

// The 1-based position p after a grapheme cluster, from < p <= to, such that the bytes from `from`
// up to p measure at most room (no tolerance); width receives their measured width. The first
// probe is sized by averageAdvance (the text's width per byte); each probe that fits doubles the
// measured prefix's length, and a binary search over the cluster boundaries between the last probe
// that fit and the first that did not finds the cut. When not even one cluster fits, the answer is
// the end of the first cluster: a line always receives at least one. An empty range (to <= from)
// answers from with width 0.
int32_t TovikFitCut(std::string_view text, int32_t from, int32_t to, float& width, float room, float averageAdvance,
                    const TTovikMeasureText& measure);

// The 1-based position after the grapheme cluster that starts at 1-based position, at most to.
int32_t TovikNextClusterPos(std::string_view text, int32_t position, int32_t to);
