// The instrument link against the pace the protocol sets itself:
// - a device reader reads 100 results from a prompt simulated instrument; the time per record
//   (first to last record, so the three set-up commands do not count) is compared with the bare
//   100 ms cycle of the reader's stop-signal wait, measured in the same run;
// - one command and its answer through libHidlink.so, with the answer ready 20 ms after the
//   command, against a plain 20 ms wait: the read returns when the answer is there, not at a
//   later poll.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "auto_reset_event.h"
#include "bench_support.h"
#include "hid_read.h"
#include "program_folder.h"
#include "vorlix/library.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kResults = 100;

void WriteFile(const std::string& relativePath, const std::string& text) {
  std::string path = vorlix::testing::ScratchFolder() + relativePath;
  std::string folder = path.substr(0, path.rfind('/'));
  vorlix::testing::RunCommand("mkdir -p '" + folder + "'");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void UseScenario(const std::string& name, int delayMs) {
  std::string text = "[device 0201]\nname = VX-2000\ndelay = " + std::to_string(delayMs) + "\n";
  for (int i = 0; i < kResults; ++i) {
    text += "result = 2021/03/09 14:05:" + std::to_string(10 + i % 50) + " " + std::to_string(i) +
            ".5 " + std::to_string(i % 256) + " 1 0 0 " + std::to_string(i % 4) + "\n";
  }
  WriteFile("sim/" + name, text);
  setenv("VORLIX_HID_SIM", (vorlix::testing::ScratchFolder() + "sim/" + name).c_str(), 1);
}

// Notes when the first and the last record arrive.
class TimingCallback : public IHidReadCallback {
 public:
  void OnRecord(TestRecord*) override {
    Clock::time_point now = Clock::now();
    if (count_++ == 0) first_ = now;
    last_ = now;
  }
  void OnFinished() override { done_.Set(); }
  bool Wait() { return done_.Wait(std::chrono::minutes(2)); }
  double PerRecordSeconds() const {
    return std::chrono::duration<double>(last_ - first_).count() / (count_ - 1);
  }
  int Count() const { return count_; }

 private:
  int count_ = 0;  // written on the reader thread; read after OnFinished
  Clock::time_point first_, last_;
  AutoResetEvent done_;
};

void BM_Reader_PerRecord(benchmark::State& state) {
  WriteFile("items/items.xml", "<R><Device><a/><b/><c>Serum</c><d>mg/L</d><e>CRP;PCT;IL-6;SAA</e></Device></R>");
  UseScenario("prompt.scenario", 0);
  for (auto _ : state) {
    TimingCallback callback;
    HidRead reader("0201", &callback);
    if (!reader.Start() || !callback.Wait() || callback.Count() != kResults) {
      state.SkipWithError("the reader did not deliver every result");
      break;
    }
    state.SetIterationTime(callback.PerRecordSeconds());
    reader.Stop();
  }
}

// The reader's cycle alone: one 100 ms wait on its stop signal that times out.
void BM_Baseline_Cycle(benchmark::State& state) {
  AutoResetEvent never;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    never.Wait(std::chrono::milliseconds(100));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

struct Hidlink {
  void* module = vorlix::LoadLibraryByName("Hidlink");
  decltype(&::ConnectDevice) connect =
      reinterpret_cast<decltype(&::ConnectDevice)>(vorlix::LookupSymbol(module, "ConnectDevice"));
  decltype(&::WriteToDevice) write =
      reinterpret_cast<decltype(&::WriteToDevice)>(vorlix::LookupSymbol(module, "WriteToDevice"));
  decltype(&::ReadFromDevice) read =
      reinterpret_cast<decltype(&::ReadFromDevice)>(vorlix::LookupSymbol(module, "ReadFromDevice"));
  decltype(&::DisConnectDevice) disconnect =
      reinterpret_cast<decltype(&::DisConnectDevice)>(vorlix::LookupSymbol(module, "DisConnectDevice"));
};

void BM_Hidlink_DelayedAnswer(benchmark::State& state) {
  static Hidlink lib;
  UseScenario("delayed.scenario", static_cast<int>(state.range(0)));
  HidHandle handle = lib.connect != nullptr ? lib.connect(1, "c242", "0201") : 0;
  if (handle == 0) {
    state.SkipWithError("no simulated instrument");
    return;
  }
  const uint8_t count[9] = {0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12};
  uint8_t buffer[4096];
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (!lib.write(handle, count, 9, 3000) || lib.read(handle, buffer, sizeof(buffer), 3000) <= 0) {
      state.SkipWithError("no answer");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  lib.disconnect(handle);
}

void BM_Baseline_Wait(benchmark::State& state) {
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

BENCHMARK(BM_Reader_PerRecord)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Cycle)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hidlink_DelayedAnswer)->Arg(0)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Wait)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
  vorlix::bench::ReportRatio("reader time per record / 100 ms protocol cycle", "BM_Reader_PerRecord",
                             "BM_Baseline_Cycle");
  vorlix::bench::ReportRatio("command and answer 20 ms late / 20 ms wait", "BM_Hidlink_DelayedAnswer/20",
                             "BM_Baseline_Wait/20");
  return true;
}();

}  // namespace
