// Start-up to the painted main window: the program (copied into the benchmark's scratch program
// folder with the shipped data) against an empty Qt main window, both on the offscreen platform.
// Each iteration is a new process; its time ends when the picture of its first paint appears.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "program_folder.h"

namespace fs = std::filesystem;

namespace {

std::string PrepareProgram() {
  static std::string program;
  if (!program.empty()) return program;
  const fs::path scratch = vorlix::testing::ScratchFolder();
  const fs::path dist = vorlix::testing::DistFolder();
  std::error_code ec;
  for (const char* data : {"items", "templete", "inner", "sim"}) {
    fs::copy(dist / data, scratch / data, fs::copy_options::recursive, ec);
  }
  fs::create_directories(scratch / "db", ec);
  fs::copy_file(dist / "db" / "stand.db", scratch / "db" / "stand.db", ec);
  fs::create_directories(scratch / "runtime", ec);
  fs::permissions(scratch / "runtime", fs::perms::owner_all, ec);
  fs::copy_file(dist / "vorlix", scratch / "vorlix", fs::copy_options::overwrite_existing, ec);
  program = (scratch / "vorlix").string();
  return program;
}

// Starts `program` and returns the seconds until its screenshot file appeared, then waits for
// it to exit; a negative result when it did not exit cleanly with a screenshot.
double RunOnce(const std::string& program) {
  const std::string runtime = vorlix::testing::ScratchFolder() + "runtime";
  const std::string shot = vorlix::testing::ScratchFolder() + "startup.png";
  std::error_code ec;
  fs::remove(shot, ec);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("VORLIX_SCREENSHOT", shot.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double painted = -1;
  int status = 0;
  for (;;) {
    if (painted < 0 && fs::exists(shot, ec)) {
      painted = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (painted < 0 && fs::exists(shot, ec)) painted = 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? painted : -1;
}

// Time from the process start to its painted main window (the screenshot file appearing).
void Run(benchmark::State& state, const std::string& program) {
  RunOnce(program);  // warm-up: file caches, first database creation
  for (auto _ : state) {
    const double seconds = RunOnce(program);
    if (seconds < 0) {
      state.SkipWithError("the program did not start and exit cleanly");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_StartupVorlix(benchmark::State& state) { Run(state, PrepareProgram()); }
void BM_StartupEmptyQtMainWindow(benchmark::State& state) { Run(state, APP_EMPTY_WINDOW); }

BENCHMARK(BM_StartupVorlix)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_StartupEmptyQtMainWindow)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

const bool registered = (vorlix::bench::ReportRatio("start-up to painted main window (target < 1.5)",
                                                    "BM_StartupVorlix", "BM_StartupEmptyQtMainWindow"),
                         true);

}  // namespace
