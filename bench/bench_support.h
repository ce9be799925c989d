// Benchmark support: runs from a scratch program folder, reports ratios of pairs of benchmarks
// measured in the same run, and makes the records the export and import benchmarks work on.
#pragma once

#include <string>
#include <vector>

#include "vorlix/records.h"

namespace vorlix::bench {

// After all benchmarks ran, prints "ratio <label>: <ours / baseline>" from the mean real time
// per iteration of the two named benchmarks (names as Google Benchmark prints them); of their
// medians when they ran with repetitions.
void ReportRatio(const std::string& label, const std::string& ours, const std::string& baseline);

// After all benchmarks ran, prints "ratio <label>: <ratio>" for a ratio a benchmark measured
// itself (for example from changes made in turns); a later note of the same label replaces it.
void NoteRatio(const std::string& label, double ratio);

// `count` records as a lab's workbook holds them: twelve items with their units, four results per
// sample, times spread over 2016, nine wards, three sample types, both models.
std::vector<TestRecord> SheetRecords(int count);

// The record the add benchmarks add as their n-th: always the same texts but the sample index
// "B<n>", so every add is a new record with a new lookup value.
TestRecord NewRecord(long n);

}  // namespace vorlix::bench
