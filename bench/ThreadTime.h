// Timing helpers of the benchmarks that set the engine beside a library in one run: the calling
// thread's processor time, which other work on a shared machine disturbs less than wall-clock time,
// and the median of a series of times.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

// The calling thread's processor time in seconds, kernel time for page faults included.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The middle value (the upper middle one of an even count); 0 for none.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
