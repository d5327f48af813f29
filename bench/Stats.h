// Samples of one figure, summed up as the benchmarks print them: the minimum and the median.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <vector>

namespace bench {

// The CPU time of the whole process (all threads) so far, in milliseconds.
inline double CpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Stats {
    std::vector<double> samples;
    void add(double value) { samples.push_back(value); }
    double min() const { return *std::min_element(samples.begin(), samples.end()); }
    double median() const {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

} // namespace bench
