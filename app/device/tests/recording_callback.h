// A reader callback that keeps everything it is given, for tests. Safe to call from several
// reader threads at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vorlix/hid_read_callback.h"

class RecordingCallback : public IHidReadCallback {
 public:
  void OnRecord(TestRecord* record) override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(*record);
    changed_.notify_all();
  }
  void OnDeviceInfo(const char* text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    infos_.emplace_back(text);
  }
  void OnDeviceName(const char* text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.emplace_back(text);
  }
  void OnFinished() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }

  std::vector<TestRecord> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  std::vector<std::string> Infos() {
    std::lock_guard<std::mutex> lock(mutex_);
    return infos_;
  }
  std::vector<std::string> Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }
  int Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }

  // Waits until `finished` runs have finished; false if that did not happen within a generous
  // guard time (a hang, not a speed limit).
  bool WaitFinished(int finished, std::chrono::seconds guard = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, guard, [&] { return finished_ >= finished; });
  }
  bool WaitRecords(size_t count, std::chrono::seconds guard = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, guard, [&] { return records_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TestRecord> records_;
  std::vector<std::string> infos_;
  std::vector<std::string> names_;
  int finished_ = 0;
};
