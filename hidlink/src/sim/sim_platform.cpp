// Simulated HID devices that answer as the instrument does.
//
// A command sent with SetOutputReport or Write is answered at once into the connection's queue,
// marked ready `delay` ms later; Read waits on a condition variable for the front answer to be
// ready, so it returns the moment the answer is there. Faults: a bad checksum or no answer for
// chosen command numbers, a stall (nothing answered from a chosen command on), and an unplug at
// a chosen command's write or while its answer is awaited (every transfer then fails with
// ENODEV). The instrument's memory outlives a connection: the count announced may grow from one
// connection to the next (count_by_read), as results are added between two readings.
#include "sim/sim_platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "linux/report_descriptor.h"
#include "log_texts.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "vorlix/log_table.h"

namespace hidlink {

namespace {

using Clock = std::chrono::steady_clock;

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// One connection to a simulated instrument: the state that both pipe names of a node share.
class Connection {
 public:
  explicit Connection(const sim::Instrument& instrument) : instrument_(instrument) {}

  const sim::Instrument& instrument() const { return instrument_; }

  // The instrument receives one command frame. Returns 0, or the error code of the failure.
  int Take(const uint8_t* data, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) return ECANCELED;
    ++commands_;
    if ((instrument_.unplugAt > 0 && commands_ >= instrument_.unplugAt) || UnplugDue(Clock::now())) {
      Unplug();
    }
    if (unplugged_) return ENODEV;
    if (data == nullptr || length < 9) return EINVAL;
    if (commands_ == instrument_.unplugInReadAt) {
      // Taken, never answered: the device goes away while the reader waits for the answer.
      unplugTime_ = Clock::now() + kUnplugInRead;
      changed_.notify_all();
      return 0;
    }
    if (Contains(instrument_.noAnswer, commands_)) return 0;
    if (instrument_.stallAt > 0 && commands_ >= instrument_.stallAt) return 0;
    std::vector<uint8_t> frame;
    if (!sim::AnswerCommand(instrument_, data, length, &frame)) return 0;  // ignored
    if (Contains(instrument_.badChecksum, commands_)) frame.back() ^= 0x5a;
    answers_.push_back({Clock::now() + std::chrono::milliseconds(instrument_.delayMs), std::move(frame)});
    changed_.notify_all();
    return 0;
  }

  // Returns the bytes stored, 0 on time-out or -1, with the error code in *error.
  int Read(uint8_t* buffer, int length, int timeoutMs, int* error) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      if (cancelled_) {
        *error = ECANCELED;
        return -1;
      }
      Clock::time_point now = Clock::now();
      if (UnplugDue(now)) Unplug();
      if (unplugged_) {
        *error = ENODEV;
        return -1;
      }
      if (!answers_.empty() && answers_.front().ready <= now) break;
      if (now >= deadline) {
        *error = ETIMEDOUT;
        return 0;
      }
      Clock::time_point wake = deadline;
      if (!answers_.empty()) wake = std::min(wake, answers_.front().ready);
      if (unplugTime_) wake = std::min(wake, *unplugTime_);
      changed_.wait_until(lock, wake);
    }
    std::vector<uint8_t> frame = std::move(answers_.front().frame);
    answers_.pop_front();
    int n = std::min(length, static_cast<int>(frame.size()));
    std::copy(frame.begin(), frame.begin() + n, buffer);
    return n;
  }

  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }

 private:
  struct Answer {
    Clock::time_point ready;
    std::vector<uint8_t> frame;
  };

  // How long after the command an unplug_in_read unplug happens: long enough for the reader to
  // be waiting in its read.
  static constexpr std::chrono::milliseconds kUnplugInRead{50};

  bool UnplugDue(Clock::time_point now) const { return unplugTime_ && now >= *unplugTime_; }
  void Unplug() {
    unplugged_ = true;
    answers_.clear();
    changed_.notify_all();
  }

  const sim::Instrument instrument_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Answer> answers_;  // guarded by mutex_
  int commands_ = 0;            // commands received on this connection
  bool unplugged_ = false;
  std::optional<Clock::time_point> unplugTime_;  // a pending unplug_in_read
  bool cancelled_ = false;
};

// One open pipe of a connection.
class SimDevice : public PlatformDevice {
 public:
  explicit SimDevice(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

  // The lengths the instrument's report descriptor states, as the hidraw backend reads them.
  bool GetCaps(DeviceCaps* out) override {
    const std::vector<uint8_t> descriptor = sim::ReportDescriptor(instrument());
    ReportLengths lengths;
    if (!ParseReportDescriptor(descriptor.data(), descriptor.size(), &lengths)) return Fail(EIO, false);
    out->inputLength = lengths.input;
    out->outputLength = lengths.output;
    out->outputValueCaps = lengths.outputValues;
    return true;
  }

  bool GetSerialNumber(std::string* out) override { return Text(instrument().serial, out); }
  bool GetManufacturer(std::string* out) override { return Text(instrument().manufacturer, out); }
  bool GetProduct(std::string* out) override { return Text(instrument().product, out); }

  bool SetOutputReport(const uint8_t* data, int length) override {
    const int error = connection_->Take(data, length);
    return error == 0 ? true : Fail(error, false);
  }
  int Write(const uint8_t* data, int length, int timeoutMs) override {
    const int error = connection_->Take(data, length);
    return error == 0 ? length : Fail(error, -1);
  }
  int Read(uint8_t* buffer, int length, int timeoutMs) override {
    int error = 0;
    const int n = connection_->Read(buffer, length, timeoutMs, &error);
    return n > 0 ? n : Fail(error, n);
  }
  void Cancel() override { connection_->Cancel(); }

 private:
  const sim::Instrument& instrument() const { return connection_->instrument(); }

  static bool Text(const std::string& text, std::string* out) {
    if (text.empty()) return false;
    *out = text;
    return true;
  }

  std::shared_ptr<Connection> connection_;
};

// Connections made so far per scenario file and instrument, for the whole process: the n-th
// connection reads the instrument's memory as it is at its n-th reading.
int NextReading(const std::string& key) {
  static std::mutex mutex;
  static std::map<std::string, int> readings;
  std::lock_guard<std::mutex> lock(mutex);
  return readings[key]++;
}

class SimPlatform : public Platform {
 public:
  explicit SimPlatform(const std::string& scenarioPath) : scenarioPath_(scenarioPath) {
    std::string error;
    if (!sim::LoadScenario(scenarioPath, &scenario_, &error)) {
      WriteLog(vorlix::LogError, "%s %s: %s", texts::kSimScenario, scenarioPath.c_str(), error.c_str());
      error_ = ENOENT;
      return;
    }
    for (size_t i = 0; i < scenario_.instruments.size(); ++i) {
      const sim::Instrument& instrument = scenario_.instruments[i];
      const std::string node = "sim" + std::to_string(i);
      devices_.push_back({instrument.vendorId, instrument.productId, node,
                          InterfacePath(instrument.vendorId, instrument.productId, node)});
    }
  }

  int Error() const override { return error_; }
  const std::vector<DeviceInfo>& Devices() const override { return devices_; }

  std::unique_ptr<PlatformDevice> Open(const DeviceInfo& device, int* error) override {
    for (size_t i = 0; i < devices_.size(); ++i) {
      if (devices_[i].node == device.node) {
        std::shared_ptr<Connection>& connection = connections_[i];
        if (connection == nullptr) connection = std::make_shared<Connection>(ForThisReading(i));
        return std::make_unique<SimDevice>(connection);
      }
    }
    *error = ENOENT;
    return nullptr;
  }

 private:
  // The instrument as a new connection finds it.
  sim::Instrument ForThisReading(size_t index) const {
    sim::Instrument instrument = scenario_.instruments[index];
    if (!instrument.countByRead.empty()) {
      const size_t reading = static_cast<size_t>(NextReading(scenarioPath_ + "#" + std::to_string(index)));
      instrument.count = instrument.countByRead[std::min(reading, instrument.countByRead.size() - 1)];
    }
    return instrument;
  }

  std::string scenarioPath_;
  sim::Scenario scenario_;
  int error_ = 0;
  // One connection per node for the life of this list, so both pipes reach one instrument.
  std::map<size_t, std::shared_ptr<Connection>> connections_;
  std::vector<DeviceInfo> devices_;
};

}  // namespace

std::unique_ptr<Platform> MakeSimPlatform(const std::string& scenarioPath) {
  return std::make_unique<SimPlatform>(scenarioPath);
}

}  // namespace hidlink
