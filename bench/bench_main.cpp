// The benchmark main: runs every benchmark from a scratch program folder, then prints the
// ratios that the benchmarks registered.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "program_folder.h"

namespace vorlix::bench {

namespace {

struct Ratio {
  std::string label, ours, baseline;
};

std::vector<Ratio>& Ratios() {
  static std::vector<Ratio> ratios;
  return ratios;
}

std::vector<std::pair<std::string, double>>& Noted() {
  static std::vector<std::pair<std::string, double>> noted;
  return noted;
}

// Console output as usual, and the time per iteration of every run kept by name.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) {
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of repetitions when the benchmark was repeated, else its only run.
  double TimeOf(const std::string& name) const {
    double first = 0;
    for (const auto& [key, value] : times_) {
      if (key.rfind(name, 0) != 0) continue;
      if (key.size() >= 7 && key.compare(key.size() - 7, 7, "_median") == 0) return value;
      if (first == 0) first = value;
    }
    return first;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

void ReportRatio(const std::string& label, const std::string& ours, const std::string& baseline) {
  Ratios().push_back({label, ours, baseline});
}

void NoteRatio(const std::string& label, double ratio) {
  for (auto& [noted, value] : Noted()) {
    if (noted == label) {
      value = ratio;
      return;
    }
  }
  Noted().emplace_back(label, ratio);
}

}  // namespace vorlix::bench

int main(int argc, char** argv) {
  return vorlix::testing::RunInScratchFolder(argc, argv, [](int n, char** args) {
    benchmark::Initialize(&n, args);
    vorlix::bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& r : vorlix::bench::Ratios()) {
      double ours = reporter.TimeOf(r.ours);
      double base = reporter.TimeOf(r.baseline);
      if (ours > 0 && base > 0) {
        printf("ratio %s: %.2f (%s / %s)\n", r.label.c_str(), ours / base, r.ours.c_str(),
               r.baseline.c_str());
      }
    }
    for (const auto& [label, ratio] : vorlix::bench::Noted()) {
      printf("ratio %s: %.2f\n", label.c_str(), ratio);
    }
    benchmark::Shutdown();
    return 0;
  });
}
