// Benchmark support: runs from a scratch program folder and reports ratios of pairs of
// benchmarks measured in the same run.
#pragma once

#include <string>

namespace vorlix::bench {

// After all benchmarks ran, prints "ratio <label>: <ours / baseline>" from the mean real time
// per iteration of the two named benchmarks (names as Google Benchmark prints them).
void ReportRatio(const std::string& label, const std::string& ours, const std::string& baseline);

}  // namespace vorlix::bench
