// The device reader: thread, command queue and answer decoding.
#include "hid_read.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <vector>

#include "vorlix/log_table.h"
#include "vorlix/records.h"

namespace {

// The reader whose thread is the current thread, if any.
thread_local const HidRead* t_currentReader = nullptr;

// Command templates; bytes 2 and 8 are filled by PushCommand.
constexpr uint8_t kDeviceInfoCommand[9] = {0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04};
constexpr uint8_t kDeviceNameCommand[9] = {0x00, 0x01};
constexpr uint8_t kRecordCountCommand[9] = {0x00, 0x10};
constexpr uint8_t kValue11Command[9] = {0x00, 0x11};
constexpr uint8_t kValue12Command[9] = {0x00, 0x12};

constexpr auto kCycle = std::chrono::milliseconds(100);  // stop-signal poll per command
constexpr int kTransferTimeoutMs = 3000;
constexpr int kAnswerBuffer = 4096;

// Result frame offsets that differ between the models.
struct ResultLayout {
  int sampleNum, sampleSource, sampleType, unit, item;  // unit -1: not present
};
constexpr ResultLayout kModel1Layout = {16, 17, 18, 19, 24};
constexpr ResultLayout kModel2Layout = {17, 18, 19, -1, 25};

// The measured value as "%f" would print it in the C locale, whatever the process locale.
void FormatValue(double value, char* out, size_t size) {
  auto [end, ec] = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
  if (ec != std::errc()) end = out;
  *end = '\0';
}

}  // namespace

HidRead::HidRead(const char* productId, IHidReadCallback* callback)
    : m_vendorId(kVendorId), m_callback(callback) {
  if (productId != nullptr && strnlen(productId, kMaxIdLength + 1) <= kMaxIdLength) {
    m_productId = productId;
  }
  try {
    ReadDeviceLists(ItemsFilePath(), &m_lists);
  } catch (const std::exception& e) {
    // The lists read so far remain.
    WriteLog(vorlix::LogInfo, "%d,%s,%s", 120, "HidRead::HidRead", e.what());
  }
}

HidRead::~HidRead() { Stop(); }

int HidRead::ModelCode() const {
  if (m_vendorId != "c242") return 0;
  if (m_productId == "0101") return 1;
  if (m_productId == "0201") return 2;
  if (m_productId == "0301") return 3;
  if (m_productId == "0401") return 4;
  return 0;
}

bool HidRead::OnReaderThread() const { return t_currentReader == this; }

bool HidRead::Running() const { return m_thread.joinable() && !m_ending.load(); }

bool HidRead::Start() {
  if (OnReaderThread()) return false;
  if (m_thread.joinable()) {
    // A stalled or running exchange must be stopped first; a thread that is ending (its run
    // finished, or a callback stopped it) ends at its next wait.
    if (!m_ending.load()) return false;
    m_thread.join();
  }
  ResetValues();
  Disconnect();
  if (m_hidlink->ConnectDevice != nullptr && !m_productId.empty()) {
    m_deviceHandle = m_hidlink->ConnectDevice(m_transportKind, m_vendorId.c_str(), m_productId.c_str());
  }
  if (m_deviceHandle == 0) return false;
  // A stop signalled while no thread ran (Stop after a finished run) must not end the new one.
  m_stopSignal.Reset();
  m_ending.store(false);
  try {
    m_thread = std::thread(&HidRead::ThreadMain, this);
  } catch (const std::system_error&) {
    Disconnect();
    return false;
  }
  return true;
}

void HidRead::Stop() {
  m_stopSignal.Set();
  if (OnReaderThread()) {
    // Asked from a callback: the thread ends at its next wait; the next Start or Stop joins it.
    m_ending.store(true);
    return;
  }
  // Closing the connection first wakes a transfer in progress, so the thread sees the signal
  // at once instead of after its read times out. The thread keeps reading the handle's value
  // until it has ended; it is cleared only after the join.
  if (m_deviceHandle != 0 && m_hidlink->DisConnectDevice != nullptr) m_hidlink->DisConnectDevice(m_deviceHandle);
  if (m_thread.joinable()) m_thread.join();
  m_deviceHandle = 0;
  ResetValues();
}

void HidRead::ResetValues() {
  m_deviceInfo.clear();
  m_deviceName.clear();
  m_total = 0;
  m_value11 = 0;
  m_value12 = 0;
  m_received = 0;
  m_added = 0;
  m_alreadyStored = 0;
  m_failed = 0;
}

void HidRead::Disconnect() {
  if (m_deviceHandle != 0 && m_hidlink->DisConnectDevice != nullptr) m_hidlink->DisConnectDevice(m_deviceHandle);
  m_deviceHandle = 0;
}

void HidRead::PushCommand(const uint8_t* template9, ReadType type) {
  if (template9 == nullptr) return;
  auto command = std::make_unique<DeviceCommand>();
  command->type = type;
  memcpy(command->bytes, template9, sizeof(command->bytes));
  command->bytes[2] = static_cast<uint8_t>(ModelCode());
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) sum += command->bytes[i];
  command->bytes[8] = static_cast<uint8_t>(sum & 0xff);
  std::lock_guard<std::mutex> lock(m_lock);
  m_queue.push_back(std::move(command));
}

size_t HidRead::QueuedCommands() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_queue.size();
}

bool HidRead::QueuedCommand(size_t index, DeviceCommand* out) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (index >= m_queue.size()) return false;
  *out = *m_queue[index];
  return true;
}

void HidRead::ThreadMain() {
  t_currentReader = this;
  if (m_callback == nullptr) {
    m_exitCode.store(-2);
    return;
  }
  PushCommand(kDeviceInfoCommand, ReadType::DeviceInfo);
  DeviceCommand* current = nullptr;  // the queue's front while it is in flight
  std::vector<uint8_t> buffer(kAnswerBuffer);
  int failures = 0;  // transfers in a row without a usable answer
  while (!m_stopSignal.Wait(kCycle)) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (current == nullptr && !m_queue.empty()) current = m_queue.front().get();
    }
    if (current == nullptr || m_hidlink->WriteToDevice == nullptr || m_deviceHandle == 0) continue;
    if (failures > 0) DropWaitingAnswers(buffer.data(), kAnswerBuffer);
    // A command whose transfer fails stays in place and is sent again in the next cycle.
    if (!m_hidlink->WriteToDevice(m_deviceHandle, current->bytes, current->length, kTransferTimeoutMs)) {
      if (++failures >= kFailuresToEnd) EndRun(ReadEnd::Unplugged);
      continue;
    }
    std::fill(buffer.begin(), buffer.end(), 0);
    int n = 0;
    if (m_hidlink->ReadFromDevice != nullptr && m_deviceHandle != 0) {
      n = m_hidlink->ReadFromDevice(m_deviceHandle, buffer.data(), kAnswerBuffer, kTransferTimeoutMs);
    }
    if (n > 0 && Decode(current->type, buffer.data(), n)) {
      failures = 0;
      std::lock_guard<std::mutex> lock(m_lock);
      m_queue.pop_front();
      current = nullptr;
      continue;
    }
    if (++failures >= kFailuresToEnd) EndRun(ReadEnd::Stalled);
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.clear();
  }
  m_exitCode.store(static_cast<int>(syscall(SYS_gettid)));
}

void HidRead::DropWaitingAnswers(uint8_t* buffer, int size) {
  if (m_hidlink->ReadFromDevice == nullptr) return;
  // Bounded: a device that floods the pipe must not keep the reader here.
  for (int i = 0; i < 8 && m_hidlink->ReadFromDevice(m_deviceHandle, buffer, size, 0) > 0; ++i) {
  }
}

void HidRead::EndRun(ReadEnd end) {
  m_stopSignal.Set();
  m_ending.store(true);
  WriteLog(vorlix::LogInfo, "%d %s ended %d after %d of %d", __LINE__, "HidRead::EndRun",
           static_cast<int>(end), m_received, m_total);
  if (m_callback == nullptr) return;
  if (end == ReadEnd::Completed) m_callback->OnFinished();
  ReadSummary summary;
  summary.productId = m_productId.c_str();
  summary.end = end;
  summary.total = m_total;
  summary.read = m_received;
  summary.added = m_added;
  summary.alreadyStored = m_alreadyStored;
  summary.failed = m_failed;
  m_callback->OnReadEnded(summary);
}

bool HidRead::Decode(ReadType type, const uint8_t* bytes, int n) {
  if (bytes == nullptr || n <= 0) return false;
  auto at = [bytes, n](int i) -> uint8_t { return i < n ? bytes[i] : 0; };
  unsigned sum = 0;
  for (int i = 0; i < n - 1; ++i) sum += bytes[i];
  const int checksum = static_cast<int>(sum & 0xff);
  WriteLog(vorlix::LogInfo, "%d %s Read data %d", 351, "HidRead::DecodeData", checksum);
  if (bytes[n - 1] != checksum) {
    WriteLog(vorlix::LogInfo, "%d %s Read data  erro", 490, "HidRead::DecodeData");
    return false;
  }
  WriteLog(vorlix::LogInfo, "%d %s Read type %d", 354, "HidRead::DecodeData", static_cast<int>(type));
  const int model = ModelCode();
  switch (type) {
    case ReadType::DeviceInfo: {
      char text[25] = {};
      for (int i = 0; i < 24; ++i) text[i] = static_cast<char>(at(4 + i));
      if (m_callback != nullptr) m_callback->OnDeviceInfo(text);
      m_deviceInfo = text;
      PushCommand(kDeviceNameCommand, ReadType::DeviceName);
      break;
    }
    case ReadType::DeviceName: {
      const int length = at(2);
      std::string text(static_cast<size_t>(length), '\0');
      for (int i = 0; i < length; ++i) text[static_cast<size_t>(i)] = static_cast<char>(at(4 + i));
      m_deviceName = text.c_str();  // up to the first zero byte
      if (m_callback != nullptr) m_callback->OnDeviceName(m_deviceName.c_str());
      PushCommand(kRecordCountCommand, ReadType::RecordCount);
      break;
    }
    case ReadType::RecordCount:
      m_total = at(4) * 256 + at(5);
      m_received = 0;
      if (m_callback != nullptr) m_callback->OnProgress(m_productId.c_str(), 0, m_total);
      if (model == 1 || model == 4) PushCommand(kValue11Command, ReadType::Value11);
      RequestNext();
      break;
    case ReadType::Value11:
      m_value11 = static_cast<uint16_t>(at(4) * 256 + at(5));
      if (model == 1 || model == 4) PushCommand(kValue12Command, ReadType::Value12);
      break;
    case ReadType::Value12:
      m_value12 = static_cast<uint16_t>(at(4) * 256 + at(5));
      break;
    case ReadType::RecordData: {
      TestRecord record;
      memset(&record, 0, sizeof(record));
      // Every text is cut to its field; none can overflow the record.
      vorlix::CopyField(record.MachineType, m_deviceName.c_str());
      if (model == 1 || model == 2) {
        const ResultLayout& layout = model == 1 ? kModel1Layout : kModel2Layout;
        (void)LookupCode(m_lists[0], at(27));  // list 1 has no use in this system
        uint32_t bits = static_cast<uint32_t>(at(11)) | static_cast<uint32_t>(at(12)) << 8 |
                        static_cast<uint32_t>(at(13)) << 16 | static_cast<uint32_t>(at(14)) << 24;
        float value;
        memcpy(&value, &bits, sizeof(value));
        FormatValue(static_cast<double>(value), record.CheckData, sizeof(record.CheckData));
        snprintf(record.CheckTime, sizeof(record.CheckTime), "%04d/%02d/%02d %02d:%02d:%02d",
                 at(4) * 256 + at(5), at(6), at(7), at(8), at(9), at(10));
        snprintf(record.SampleNum, sizeof(record.SampleNum), "%d", at(layout.sampleNum));
        snprintf(record.SampleSource, sizeof(record.SampleSource), "%d", at(layout.sampleSource));
        vorlix::CopyField(record.Analyte, LookupCode(m_lists[4], at(layout.item)).c_str());
        vorlix::CopyField(record.SampleType, LookupCode(m_lists[2], at(layout.sampleType)).c_str());
        if (layout.unit >= 0) {
          vorlix::CopyField(record.Unit, LookupCode(m_lists[3], at(layout.unit)).c_str());
        }
      }
      ++m_received;
      if (m_callback != nullptr) {
        switch (m_callback->OnResult(&record)) {
          case StoreOutcome::Added: ++m_added; break;
          case StoreOutcome::AlreadyStored: ++m_alreadyStored; break;
          default: ++m_failed; break;
        }
        m_callback->OnProgress(m_productId.c_str(), m_received, m_total);
      }
      RequestNext();
      break;
    }
    default:
      break;
  }
  return true;
}

void HidRead::RequestNext() {
  if (m_received < m_total) {
    uint8_t command[9] = {0x00, 0x13, 0x00, 0x00, 0x00, static_cast<uint8_t>(m_received / 256),
                          static_cast<uint8_t>(m_received % 256), 0x00, 0x00};
    PushCommand(command, ReadType::RecordData);
    return;
  }
  // The run is complete: the thread ends at its next wait and is collected by the next Start
  // or Stop, never left running unowned.
  EndRun(ReadEnd::Completed);
}
