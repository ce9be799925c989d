// The five exports and the process-wide table of open devices.
//
// The table maps handles (a counter, never reused) to shared device entries. Look-ups copy the
// entry's shared pointer under the table lock and transfer outside it, so the two reader threads
// and the window thread never wait for each other's transfers. Each entry has its own lock that
// serialises transfers and Close: DisConnectDevice erases the entry, wakes a transfer still
// running on it, closes the device once that transfer has left, and the last holder destroys it.
#include "hidlink.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "hid_log.h"
#include "log_texts.h"
#include "transport.h"
#include "vorlix/log_table.h"

namespace {

struct DeviceEntry {
  std::unique_ptr<hidlink::BaseHidlink> transport;
  std::mutex io;        // one transfer at a time; Close waits for it
  bool closed = false;  // guarded by io; set by DisConnectDevice
};

class DeviceTable {
 public:
  HidHandle Insert(std::unique_ptr<hidlink::BaseHidlink> transport) {
    auto entry = std::make_shared<DeviceEntry>();
    entry->transport = std::move(transport);
    std::lock_guard<std::mutex> lock(mutex_);
    HidHandle handle = ++lastHandle_;
    devices_.emplace(handle, std::move(entry));
    return handle;
  }

  std::shared_ptr<DeviceEntry> Find(HidHandle handle) {
    if (handle == 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(handle);
    return it == devices_.end() ? nullptr : it->second;
  }

  std::shared_ptr<DeviceEntry> Remove(HidHandle handle) {
    if (handle == 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(handle);
    if (it == devices_.end()) return nullptr;
    std::shared_ptr<DeviceEntry> entry = std::move(it->second);
    devices_.erase(it);
    return entry;
  }

 private:
  std::mutex mutex_;
  HidHandle lastHandle_ = 0;
  // Devices still registered when the library is unloaded are closed with the table.
  std::map<HidHandle, std::shared_ptr<DeviceEntry>> devices_;
};

DeviceTable& Devices() {
  static DeviceTable table;
  return table;
}

}  // namespace

HidHandle ConnectDevice(int kind, const char* vendorId, const char* productId) {
  std::unique_ptr<hidlink::BaseHidlink> transport = hidlink::MakeTransport(kind, vendorId, productId);
  if (transport == nullptr) return 0;
  if (!transport->Open()) return 0;
  return Devices().Insert(std::move(transport));
}

bool WriteToDevice(HidHandle handle, const uint8_t* data, int length, int timeoutMs) {
  std::shared_ptr<DeviceEntry> entry = Devices().Find(handle);
  if (entry == nullptr) return false;
  if (length < 0 || (data == nullptr && length > 0)) return false;
  char head[64];
  snprintf(head, sizeof(head), hidlink::texts::kSendFormat, hidlink::texts::kWriteToDevice,
           hidlink::texts::kSendLine);
  hidlink::WriteDumpLines(head, hidlink::HexDump(data, length), head);
  bool sent = false;
  int code = ENODEV;
  {
    std::lock_guard<std::mutex> lock(entry->io);
    if (!entry->closed) {
      sent = entry->transport->WritePipe(data, length, timeoutMs);
      code = entry->transport->LastError();
    }
  }
  namespace texts = hidlink::texts;
  if (sent) {
    WriteLog(vorlix::LogInfo, "%s %d %s", texts::kWriteToDevice, texts::kSentLine,
             hidlink::Narrow(texts::kSent).c_str());
  } else {
    WriteLog(vorlix::LogInfo, "%s %d %s %s", texts::kWriteToDevice, texts::kNotSentLine,
             hidlink::Narrow(texts::kNotSent).c_str(), hidlink::ErrorText(code).c_str());
  }
  return sent;
}

int ReadFromDevice(HidHandle handle, uint8_t* buffer, int length, int timeoutMs) {
  std::shared_ptr<DeviceEntry> entry = Devices().Find(handle);
  if (entry == nullptr || buffer == nullptr || length <= 0) return 0;
  std::lock_guard<std::mutex> lock(entry->io);
  if (entry->closed) return 0;
  return entry->transport->ReadPipe(buffer, length, timeoutMs);
}

void DisConnectDevice(HidHandle handle) {
  std::shared_ptr<DeviceEntry> entry = Devices().Remove(handle);
  if (entry == nullptr) return;
  entry->transport->Cancel();
  std::lock_guard<std::mutex> lock(entry->io);
  entry->transport->Close();
  entry->closed = true;
}

void EnableDeviceLog(HidHandle handle, bool enable) {
  std::shared_ptr<DeviceEntry> entry = Devices().Find(handle);
  if (entry != nullptr) entry->transport->SetLogEnabled(enable);
}
