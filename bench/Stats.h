// Samples of one figure, summed up as the benchmarks print them: the minimum and the median.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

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
