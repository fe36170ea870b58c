#include "Tovik.TextCut.h"

#include "Tovik.Utf8.h"

#include <algorithm>
#include <cstddef>
#include <vector>

int32_t TovikNextClusterPos(std::string_view text, int32_t position, int32_t to) {
    if (position >= to)
        return to;
    // TovikNextCluster counts from 0: 1-based position p is offset p - 1, and the offset it answers
    // is the 1-based position of the byte after the cluster, less one.
    const std::size_t next = TovikNextCluster(text, std::size_t(position - 1));
    const int64_t pos = int64_t(next) + 1;
    return pos <= int64_t(position) ? position + 1 : int32_t(std::min<int64_t>(pos, to));
}

int32_t TovikFitCut(std::string_view text, int32_t from, int32_t to, float& width, float room, float averageAdvance,
                    const TTovikMeasureText& measure) {
    width = 0;
    if (to <= from)
        return from;
    int32_t pos = from;
    int64_t step = 1;
    const float estimate = float(to - from) * averageAdvance;
    if (estimate > room) {
        if (room > 0 && averageAdvance > 0) {
            const double steps = double(room) / double(averageAdvance);
            step = std::max<int64_t>(1, int64_t(std::min(steps, double(to))));
        }
    } else {
        step = to - from;
    }

    // Galloping probes: each measures a longer prefix until one does not fit or the range ends.
    int32_t failed = to;
    while (pos < to) {
        int32_t p = pos;
        do
            p = TovikNextClusterPos(text, p, to);
        while (p < to && int64_t(p) < int64_t(pos) + step);
        const float w = measure(from, p);
        if (w > room) {
            failed = p;
            break;
        }
        pos = p;
        width = w;
        step = 2 * int64_t(p - from);
    }
    if (pos >= to)
        return pos;

    // Binary search over the cluster boundaries strictly between the last fit and the failed probe.
    std::vector<int32_t> boundaries;
    for (int32_t b = TovikNextClusterPos(text, pos, to); b < failed; b = TovikNextClusterPos(text, b, to))
        boundaries.push_back(b);
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = std::ptrdiff_t(boundaries.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        const float w = measure(from, boundaries[std::size_t(mid)]);
        if (w > room) {
            hi = mid - 1;
        } else {
            pos = boundaries[std::size_t(mid)];
            width = w;
            lo = mid + 1;
        }
    }

    if (pos == from) {
        pos = TovikNextClusterPos(text, from, to);
        width = measure(from, pos);
    }
    return pos;
}
