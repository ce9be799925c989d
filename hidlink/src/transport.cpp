// BaseHidlink, HidUSBDDK and HidUsbWin32.
#include "transport.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hid_log.h"
#include "vorlix/log_table.h"

namespace hidlink {

namespace {

std::string Lower(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* ResultWord(bool ok) { return ok ? "成功" : "失败"; }

// A traffic line "<function> <number> <verb> <result> 长度<n>，数据 <dump>", in the process code
// page, split when the dump is longer than a log line.
void TrafficLine(const char* function, int number, const char* verb, bool ok, int length,
                 const uint8_t* data, int dumpLength) {
  char head[256];
  snprintf(head, sizeof(head), "%s %d %s %s 长度%d，数据 ", function, number, verb, ResultWord(ok),
           length);
  char more[128];
  snprintf(more, sizeof(more), "%s %d ", function, number);
  WriteDumpLines(Narrow(head), HexDump(data, dumpLength), more);
}

// Scans for a four-character tag such as "vid_"; returns the position after it, or npos. A
// character that breaks the sequence is consumed and the scan goes on after it.
size_t FindTag(const std::string& s, size_t pos, const char* tag) {
  while (pos < s.size()) {
    if (s[pos++] != tag[0]) continue;
    size_t k = 1;
    while (k < 4) {
      if (pos >= s.size()) return std::string::npos;
      if (s[pos++] != tag[k]) break;
      ++k;
    }
    if (k == 4) return pos;
  }
  return std::string::npos;
}

// After a tag: the next four characters equal the first four of `id`, and one more follows.
bool IdFollows(const std::string& s, size_t* pos, const std::string& id) {
  if (*pos == std::string::npos || id.size() < 4 || *pos + 4 > s.size()) return false;
  if (s.compare(*pos, 4, id, 0, 4) != 0) return false;
  *pos += 4;
  return *pos < s.size();
}

// ---------------------------------------------------------------------------------------------

class HidUSBDDK : public BaseHidlink {
 public:
  using BaseHidlink::BaseHidlink;

  bool Open() override;
  bool WritePipe(const uint8_t* data, int length, int timeoutMs) override;
  int ReadPipe(uint8_t* buffer, int length, int timeoutMs) override;
  // Always false, as callers of this transport expect; nobody reads it.
  bool Close() override;
  void Cancel() override;

 private:
  std::unique_ptr<PlatformDevice> device_;  // none before Open and after Close
  uint16_t inputLength_ = 0;                // kept, not otherwise used
  uint16_t outputLength_ = 0;               // kept, not otherwise used
  std::string spare_;                       // stays empty
  std::string serialNumber_;
  std::string manufacturer_;
  std::string product_;
};

bool HidUSBDDK::Open() {
  std::unique_ptr<Platform> platform = CurrentPlatform();
  if (!platform->Valid()) return false;
  for (const std::string& path : platform->Interfaces()) {
    std::unique_ptr<PlatformDevice> device = platform->Open(path);
    if (!device) continue;
    DeviceAttributes attributes;
    if (!device->GetAttributes(&attributes)) continue;
    char vendor[8];
    char product[8];
    snprintf(vendor, sizeof(vendor), "%04x", attributes.vendorId);
    snprintf(product, sizeof(product), "%04x", attributes.productId);
    WriteLog(vorlix::LogInfo, "src pid=%s vid=%s tag pid=%s vid=%s", productId_.c_str(),
             vendorId_.c_str(), product, vendor);
    if (vendorId_ != vendor || productId_ != product) continue;
    DeviceCaps caps;
    if (device->GetCaps(&caps)) {
      inputLength_ = caps.inputLength;
      outputLength_ = caps.outputLength;
    }
    WriteLog(vorlix::LogInfo, "%s", Narrow("加载到正确的设备").c_str());
    std::string text;
    if (device->GetSerialNumber(&text)) serialNumber_ = text;
    if (device->GetManufacturer(&text)) manufacturer_ = text;
    if (device->GetProduct(&text)) product_ = text;
    device_ = std::move(device);
    return true;
  }
  return false;
}

bool HidUSBDDK::WritePipe(const uint8_t* data, int length, int timeoutMs) {
  bool sent = false;
  if (device_ == nullptr) {
    lastError_ = ENODEV;
  } else if (data == nullptr || length <= 0) {
    lastError_ = EINVAL;
  } else {
    sent = device_->SetOutputReport(data, length);
    if (!sent) lastError_ = errno;
  }
  if (LogEnabled()) {
    TrafficLine("HidUSBDDK::WritePipe", 198, "发送", sent, length, data, data ? length : 0);
  }
  return sent;
}

int HidUSBDDK::ReadPipe(uint8_t* buffer, int length, int timeoutMs) {
  int received = 0;
  bool ok = false;
  if (device_ == nullptr) {
    lastError_ = ENODEV;
  } else if (buffer == nullptr || length <= 0) {
    lastError_ = EINVAL;
  } else {
    int n = device_->Read(buffer, length, timeoutMs);
    if (n > 0) {
      received = n;
      ok = true;
    } else {
      lastError_ = n == 0 ? ETIMEDOUT : errno;
    }
  }
  if (LogEnabled()) {
    TrafficLine("HidUSBDDK::ReadPipe", 182, "读取", ok, length, buffer, buffer ? length : 0);
  }
  return received;
}

bool HidUSBDDK::Close() {
  device_.reset();
  return false;
}

void HidUSBDDK::Cancel() {
  if (device_ != nullptr) device_->Cancel();
}

// ---------------------------------------------------------------------------------------------

class HidUsbWin32 : public BaseHidlink {
 public:
  using BaseHidlink::BaseHidlink;

  bool Open() override;
  bool WritePipe(const uint8_t* data, int length, int timeoutMs) override;
  int ReadPipe(uint8_t* buffer, int length, int timeoutMs) override;
  bool Close() override;
  void Cancel() override;

 private:
  // An Error line with the system's text for `code` and the message.
  void ErrorReport(int code, const char* message);

  std::unique_ptr<Platform> deviceList_;      // kept from Open until Close
  std::unique_ptr<PlatformDevice> readPipe_;  // "pipe_00"
  std::unique_ptr<PlatformDevice> writePipe_; // "pipe_01"
  uint16_t inputLength_ = 0;                  // input report length of the read pipe
  uint16_t outputLength_ = 0;                 // output report length of the write pipe
};

void HidUsbWin32::ErrorReport(int code, const char* message) {
  WriteLog(vorlix::LogError, "%s %d %s--%s", "HidUsbWin32::ErrorReport", 43, ErrorText(code).c_str(),
           message);
}

bool HidUsbWin32::Open() {
  deviceList_ = CurrentPlatform();
  if (!deviceList_->Valid()) {
    ErrorReport(errno, "Failed to open device handle!");
    return false;
  }
  std::string found;
  for (const std::string& path : deviceList_->Interfaces()) {
    if (path.size() > kMaxTextLength) {
      // Refused rather than cut: a cut path could name another device.
      ErrorReport(ENAMETOOLONG, "Device information reallocation failed!");
      break;
    }
    if (PathMatches(path, vendorId_, productId_)) {
      found = path;
      break;
    }
  }
  if (found.empty()) {
    ErrorReport(errno, "Cannot find a device during enumeration!");
    deviceList_.reset();
    return false;
  }
  const std::string readName = found + "/pipe_00";
  const std::string writeName = found + "/pipe_01";
  if (readName.size() > kMaxTextLength || writeName.size() > kMaxTextLength) {
    ErrorReport(ENAMETOOLONG, "Port open failed!");
    return false;
  }
  readPipe_ = deviceList_->Open(readName);
  if (readPipe_ != nullptr) writePipe_ = deviceList_->Open(writeName);
  if (readPipe_ == nullptr || writePipe_ == nullptr) {
    ErrorReport(errno, "Port open failed!");
    return false;
  }
  DeviceCaps caps;
  if (!readPipe_->GetCaps(&caps)) {
    ErrorReport(errno, "Failed to get capabilities for read!");
    return false;
  }
  inputLength_ = caps.inputLength;
  if (!writePipe_->GetCaps(&caps)) {
    ErrorReport(errno, "Failed to get capabilities for write!");
    return false;
  }
  outputLength_ = caps.outputLength;
  return true;
}

bool HidUsbWin32::WritePipe(const uint8_t* data, int length, int timeoutMs) {
  if (length > outputLength_ || length < 0 || (data == nullptr && length > 0)) return false;
  // The device takes whole output reports: a shorter frame is padded with zeros, never read
  // beyond the caller's buffer.
  std::vector<uint8_t> report(outputLength_, 0);
  if (length > 0) memcpy(report.data(), data, static_cast<size_t>(length));
  int written = -1;
  int code = ENODEV;
  if (writePipe_ != nullptr && outputLength_ > 0) {
    written = writePipe_->Write(report.data(), outputLength_, timeoutMs);
    code = errno;
  }
  bool sent = written == outputLength_;
  if (!sent) {
    lastError_ = written > 0 ? EIO : code;
    ErrorReport(lastError_, "WriteFile fail");
  }
  if (LogEnabled()) {
    int count = written > 0 ? written : 0;
    TrafficLine("HidUsbWin32::WritePipe", 430, "读取数据", sent, count, report.data(), count);
  }
  return sent;
}

int HidUsbWin32::ReadPipe(uint8_t* buffer, int length, int timeoutMs) {
  int received = 0;
  bool ok = false;
  if (buffer != nullptr && length >= inputLength_) {
    int n = -1;
    int code = ENODEV;
    if (readPipe_ != nullptr && inputLength_ > 0) {
      n = readPipe_->Read(buffer, inputLength_, timeoutMs);
      code = n == 0 ? ETIMEDOUT : errno;
    }
    received = n > 0 ? n : 0;
    ok = n == inputLength_;
    if (!ok) {
      lastError_ = n > 0 ? EIO : code;
      ErrorReport(lastError_, "ReadPipe fail");
    }
  }
  if (LogEnabled()) {
    TrafficLine("HidUsbWin32::ReadPipe", 480, "读取数据", ok, received, buffer, received);
  }
  return received;
}

bool HidUsbWin32::Close() {
  deviceList_.reset();
  readPipe_.reset();
  writePipe_.reset();
  return true;
}

void HidUsbWin32::Cancel() {
  if (readPipe_ != nullptr) readPipe_->Cancel();
  if (writePipe_ != nullptr) writePipe_->Cancel();
}

}  // namespace

BaseHidlink::BaseHidlink(const char* vendorId, const char* productId)
    : vendorId_(Lower(vendorId)), productId_(Lower(productId)) {}

std::unique_ptr<BaseHidlink> MakeTransport(int kind, const char* vendorId, const char* productId) {
  if (vendorId == nullptr || productId == nullptr) return nullptr;
  if (strnlen(vendorId, kMaxTextLength + 1) > kMaxTextLength ||
      strnlen(productId, kMaxTextLength + 1) > kMaxTextLength) {
    return nullptr;
  }
  switch (kind) {
    case 0: return std::make_unique<HidUsbWin32>(vendorId, productId);
    case 1: return std::make_unique<HidUSBDDK>(vendorId, productId);
    default: return nullptr;
  }
}

bool PathMatches(const std::string& path, const std::string& vendorId, const std::string& productId) {
  size_t pos = FindTag(path, 0, "vid_");
  if (!IdFollows(path, &pos, vendorId)) return false;
  pos = FindTag(path, pos, "pid_");
  return IdFollows(path, &pos, productId);
}

}  // namespace hidlink
