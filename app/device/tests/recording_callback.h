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
    // Stores a copy of the record, not the pointer it was given.
    records_.push_back(*record);
    // Wakes WaitRecords and the other waiters.
    changed_.notify_all();
  }
  void OnDeviceInfo(const char* text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing waits on the info or name texts, so these two methods do not notify.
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

  void OnProgress(const char* productId, int index, int total) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The model name is copied into the text during the call.
    progress_.push_back(std::string(productId) + " " + std::to_string(index) + "/" + std::to_string(total));
  }
  void OnReadEnded(const ReadSummary& summary) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The summary is copied, and its model is kept as a string in endModels_.
    ends_.push_back(summary);
    endModels_.emplace_back(summary.productId);
    ends_.back().productId = "";  // the reader's text is gone after the call; see EndModels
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
  // "0201 12/36" per progress event, in order.
  std::vector<std::string> Progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
  }
  std::vector<ReadSummary> Ends() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
  }
  std::vector<std::string> EndModels() {
    std::lock_guard<std::mutex> lock(mutex_);
    return endModels_;
  }
  int Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }

  // Waits until `finished` runs have finished; false if that did not happen within a generous
  // guard time (a hang, not a speed limit).
  bool WaitFinished(int finished, std::chrono::seconds guard = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers runs that finished before the wait began, and spurious wake-ups.
    return changed_.wait_for(lock, guard, [&] { return finished_ >= finished; });
  }
  bool WaitEnded(size_t ends, std::chrono::seconds guard = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts OnReadEnded calls, which also come from runs that end on a fault, unlike OnFinished.
    return changed_.wait_for(lock, guard, [&] { return ends_.size() >= ends; });
  }
  bool WaitRecords(size_t count, std::chrono::seconds guard = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, guard, [&] { return records_.size() >= count; });
  }

 private:
  // Guards every member below, because the readers call in from their own threads.
  std::mutex mutex_;
  // Notified by OnRecord, OnFinished and OnReadEnded, the three events the Wait methods check.
  std::condition_variable changed_;
  std::vector<TestRecord> records_;
  std::vector<std::string> infos_;
  std::vector<std::string> names_;
  std::vector<std::string> progress_;
  std::vector<ReadSummary> ends_;
  std::vector<std::string> endModels_;
  int finished_ = 0;
};
