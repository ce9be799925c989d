// BaseHidlink, ControlChannelLink and DataPipeLink.
#include "transport.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hid_log.h"
#include "hidlink.h"
#include "log_texts.h"
#include "vorlix/log_table.h"

namespace hidlink {

namespace {

// Copies the text and lowers each character through an unsigned char cast, so bytes above 0x7f
// never reach tolower as negative values; for example "C242" becomes "c242", which makes later
// comparisons case-insensitive.
std::string Lower(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* ResultWord(bool ok) { return ok ? texts::kSucceeded : texts::kFailed; }

// A traffic line "<function> <number> <verb> <result> 长度<n>，数据 <dump>", in the process code
// page, split when the dump is longer than a log line.
void TrafficLine(const char* function, int number, const char* verb, bool ok, int length,
                 const uint8_t* data, int dumpLength) {
  // The head line is cut to 256 bytes by snprintf; the "<function> <number> " text in `more` goes
  // to WriteDumpLines with the head and the dump of dumpLength bytes.
  char head[256];
  snprintf(head, sizeof(head), texts::kTrafficFormat, function, number, verb, ResultWord(ok), length);
  char more[128];
  snprintf(more, sizeof(more), "%s %d ", function, number);
  WriteDumpLines(Narrow(head), HexDump(data, dumpLength), more);
}

// Scans for a four-character tag such as "vid_"; returns the position after it, or npos. A
// character that breaks the sequence is consumed and the scan goes on after it.
size_t FindTag(const std::string& s, size_t pos, const char* tag) {
  // Example: in "vvid_0201" the first 'v' starts a match, the second 'v' breaks it and is
  // consumed, and the scan resumes at 'i', so no "vid_" is found.
  while (pos < s.size()) {
    if (s[pos++] != tag[0]) continue;
    size_t k = 1;
    while (k < 4) {
      // Running out of text partway through a tag ends the search at once.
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
  // A npos position fails here, so PathMatches can pass FindTag's result on unchecked; an id
  // shorter than four characters never matches, and only its first four are compared, so "c2421"
  // matches like "c242".
  if (*pos == std::string::npos || id.size() < 4 || *pos + 4 > s.size()) return false;
  if (s.compare(*pos, 4, id, 0, 4) != 0) return false;
  *pos += 4;
  // The position is left on the required extra character, not past it.
  return *pos < s.size();
}

// ---------------------------------------------------------------------------------------------

class ControlChannelLink : public BaseHidlink {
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
  std::string serialNumber_;                // kept, not otherwise used
  std::string manufacturer_;
  std::string product_;
};

bool ControlChannelLink::Open() {
  // Each Open enumerates afresh through a local platform object; only the opened device outlives
  // this call, in device_.
  std::unique_ptr<Platform> platform = CurrentPlatform();
  // A platform that failed to enumerate ends Open without touching lastError_.
  if (platform->Error() != 0) return false;
  // A malformed identifier gives -1; the loop still runs and logs every interface it examines.
  const int vendor = IdentifierNumber(vendorId_);
  const int product = IdentifierNumber(productId_);
  for (const DeviceInfo& info : platform->Devices()) {
    char vendorText[8];
    char productText[8];
    snprintf(vendorText, sizeof(vendorText), "%04x", info.vendorId);
    snprintf(productText, sizeof(productText), "%04x", info.productId);
    // Logged before the comparison, with the requested product and vendor first and the
    // interface's own numbers after.
    WriteLog(vorlix::LogInfo, texts::kExamined, productId_.c_str(), vendorId_.c_str(), productText,
             vendorText);
    if (info.vendorId != vendor || info.productId != product) continue;
    int error = 0;
    std::unique_ptr<PlatformDevice> device = platform->Open(info, &error);
    if (device == nullptr) {
      // When every matching interface fails to open, Open returns false with the error of the last
      // attempt.
      lastError_ = error;
      continue;  // another interface of the same identifiers may open
    }
    DeviceCaps caps;
    // Capabilities are optional here; if they are missing, both lengths stay 0.
    if (device->GetCaps(&caps)) {
      inputLength_ = caps.inputLength;
      outputLength_ = caps.outputLength;
    }
    WriteLog(vorlix::LogInfo, "%s", Narrow(texts::kMatched).c_str());
    std::string text;
    // The same text is reused, and each member is set only when its query succeeds.
    if (device->GetSerialNumber(&text)) serialNumber_ = text;
    if (device->GetManufacturer(&text)) manufacturer_ = text;
    if (device->GetProduct(&text)) product_ = text;
    device_ = std::move(device);
    return true;
  }
  return false;
}

bool ControlChannelLink::WritePipe(const uint8_t* data, int length, int timeoutMs) {
  bool sent = false;
  // A missing device is reported as ENODEV before the arguments are checked.
  if (device_ == nullptr) {
    lastError_ = ENODEV;
  } else if (data == nullptr || length <= 0) {
    lastError_ = EINVAL;
  } else {
    sent = device_->SetOutputReport(data, length);
    if (!sent) lastError_ = device_->LastError();
  }
  // The line is written whether or not the report went out, and it dumps the requested length
  // whenever data is not null.
  if (LogEnabled()) {
    TrafficLine(texts::kControlWrite, texts::kControlWriteLine, texts::kVerbSend, sent, length, data,
                data ? length : 0);
  }
  return sent;
}

int ControlChannelLink::ReadPipe(uint8_t* buffer, int length, int timeoutMs) {
  int received = 0;
  bool ok = false;
  if (device_ == nullptr) {
    lastError_ = ENODEV;
  } else if (buffer == nullptr || length <= 0) {
    lastError_ = EINVAL;
  } else {
    // Zero and negative results both count as failure and return 0, with the device's error kept.
    int n = device_->Read(buffer, length, timeoutMs);
    if (n > 0) {
      received = n;
      ok = true;
    } else {
      lastError_ = device_->LastError();
    }
  }
  if (LogEnabled()) {
    // The dump covers the whole buffer, not only the bytes received, so a failed read of 4096
    // bytes still dumps 4096 bytes.
    TrafficLine(texts::kControlRead, texts::kControlReadLine, texts::kVerbRead, ok, length, buffer,
                buffer ? length : 0);
  }
  return received;
}

bool ControlChannelLink::Close() {
  device_.reset();
  return false;
}

void ControlChannelLink::Cancel() {
  if (device_ != nullptr) device_->Cancel();
}

// ---------------------------------------------------------------------------------------------

class DataPipeLink : public BaseHidlink {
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
  std::unique_ptr<PlatformDevice> readPipe_;
  std::unique_ptr<PlatformDevice> writePipe_;
  uint16_t inputLength_ = 0;                  // input report length of the read pipe
  uint16_t outputLength_ = 0;                 // output report length of the write pipe
};

// lastError_ is set before the line is logged, so each failure that passes through here keeps its
// code.
void DataPipeLink::ErrorReport(int code, const char* message) {
  lastError_ = code;
  WriteLog(vorlix::LogError, texts::kErrorFormat, texts::kErrorReport, texts::kErrorReportLine,
           ErrorText(code).c_str(), message);
}

bool DataPipeLink::Open() {
  // The enumeration is kept in a member until Close.
  deviceList_ = CurrentPlatform();
  if (deviceList_->Error() != 0) {
    ErrorReport(deviceList_->Error(), texts::kNoDeviceList);
    return false;
  }
  const DeviceInfo* found = nullptr;
  for (const DeviceInfo& info : deviceList_->Devices()) {
    // The search stops at the first overlong path, so `found` stays null and the not-found report
    // follows as well.
    if (info.interfacePath.size() > kMaxTextLength) {
      // Refused rather than cut: a cut path could name another device.
      ErrorReport(ENAMETOOLONG, texts::kPathTooLong);
      break;
    }
    // The first interface whose path matches wins.
    if (PathMatches(info.interfacePath, vendorId_, productId_)) {
      found = &info;
      break;
    }
  }
  if (found == nullptr) {
    ErrorReport(ENODEV, texts::kNotFound);
    // Only this failure releases the list; later failures leave the list and any pipe already
    // opened to Close or the destructor.
    deviceList_.reset();
    return false;
  }
  // The interface hands out its pipes by name: the path and "/pipe_00" or "/pipe_01".
  if (found->interfacePath.size() + 8 > kMaxTextLength) {
    ErrorReport(ENAMETOOLONG, texts::kOpenFailed);
    return false;
  }
  int error = 0;
  // Both pipes are opened from the same entry. The second is tried only if the first opened, so
  // `error` holds the code of whichever open failed.
  readPipe_ = deviceList_->Open(*found, &error);
  if (readPipe_ != nullptr) writePipe_ = deviceList_->Open(*found, &error);
  if (readPipe_ == nullptr || writePipe_ == nullptr) {
    ErrorReport(error, texts::kOpenFailed);
    return false;
  }
  DeviceCaps caps;
  // The input length comes from the read pipe and the output length from the write pipe.
  if (!readPipe_->GetCaps(&caps)) {
    ErrorReport(readPipe_->LastError(), texts::kNoReadCaps);
    return false;
  }
  inputLength_ = caps.inputLength;
  if (!writePipe_->GetCaps(&caps)) {
    ErrorReport(writePipe_->LastError(), texts::kNoWriteCaps);
    return false;
  }
  outputLength_ = caps.outputLength;
  return true;
}

bool DataPipeLink::WritePipe(const uint8_t* data, int length, int timeoutMs) {
  // Refused silently, with no log line and no error code. Before a successful Open outputLength_
  // is 0, so any positive length fails here, while zero bytes with null data pass.
  if (length > outputLength_ || length < 0 || (data == nullptr && length > 0)) return false;
  // The device takes whole output reports: a shorter frame is padded with zeros, never read
  // beyond the caller's buffer.
  std::vector<uint8_t> report(outputLength_, 0);
  if (length > 0) memcpy(report.data(), data, static_cast<size_t>(length));
  int written = -1;
  int code = ENODEV;
  // Without a pipe or an output length nothing is written, and the failure is reported as ENODEV.
  if (writePipe_ != nullptr && outputLength_ > 0) {
    written = writePipe_->Write(report.data(), outputLength_, timeoutMs);
    code = writePipe_->LastError();
  }
  // Only a whole report counts as sent. For a 9-byte report, writing 5 bytes is reported as EIO,
  // and writing nothing keeps the pipe's own code.
  bool sent = written == outputLength_;
  if (!sent) ErrorReport(written > 0 ? EIO : code, texts::kWriteFailed);
  if (LogEnabled()) {
    // The dump shows the padded report, so a 2-byte frame {00 03} is logged as 9 bytes.
    int count = written > 0 ? written : 0;
    TrafficLine(texts::kPipeWrite, texts::kPipeWriteLine, texts::kVerbPipe, sent, count,
                report.data(), count);
  }
  return sent;
}

int DataPipeLink::ReadPipe(uint8_t* buffer, int length, int timeoutMs) {
  int received = 0;
  bool ok = false;
  // A buffer smaller than one input report is not read and gets no error report, but the traffic
  // line below still appears with length 0. Only inputLength_ bytes are read, however large the
  // buffer is.
  if (buffer != nullptr && length >= inputLength_) {
    int n = -1;
    int code = ENODEV;
    if (readPipe_ != nullptr && inputLength_ > 0) {
      n = readPipe_->Read(buffer, inputLength_, timeoutMs);
      code = readPipe_->LastError();
    }
    received = n > 0 ? n : 0;
    // A short read still returns its byte count but is reported as EIO.
    ok = n == inputLength_;
    if (!ok) ErrorReport(n > 0 ? EIO : code, texts::kReadFailed);
  }
  if (LogEnabled()) {
    // The dump covers only the received bytes, unlike the control channel.
    TrafficLine(texts::kPipeRead, texts::kPipeReadLine, texts::kVerbPipe, ok, received, buffer,
                received);
  }
  return received;
}

bool DataPipeLink::Close() {
  deviceList_.reset();
  readPipe_.reset();
  writePipe_.reset();
  return true;
}

void DataPipeLink::Cancel() {
  // Both pipes are woken, since a transfer may be waiting on either one.
  if (readPipe_ != nullptr) readPipe_->Cancel();
  if (writePipe_ != nullptr) writePipe_->Cancel();
}

}  // namespace

// The lowered copies are what PathMatches compares with interface paths and what IdentifierNumber
// parses.
BaseHidlink::BaseHidlink(const char* vendorId, const char* productId)
    : vendorId_(Lower(vendorId)), productId_(Lower(productId)) {}

std::unique_ptr<BaseHidlink> MakeTransport(int kind, const char* vendorId, const char* productId) {
  if (vendorId == nullptr || productId == nullptr) return nullptr;
  // strnlen stops at kMaxTextLength + 1 bytes, so a long identifier is never scanned to its end; a
  // 260-character identifier is refused.
  if (strnlen(vendorId, kMaxTextLength + 1) > kMaxTextLength ||
      strnlen(productId, kMaxTextLength + 1) > kMaxTextLength) {
    return nullptr;
  }
  switch (kind) {
    case HidKindDataPipe: return std::make_unique<DataPipeLink>(vendorId, productId);
    case HidKindControlChannel: return std::make_unique<ControlChannelLink>(vendorId, productId);
    default: return nullptr;
  }
}

int IdentifierNumber(const std::string& id) {
  if (id.size() != 4) return -1;
  int value = 0;
  for (char c : id) {
    if (!isxdigit(static_cast<unsigned char>(c))) return -1;
    // Example: for "0A01" the value goes 0, 0, 10, 160, then 160*16+1 = 2561, which is 0x0a01.
    value = value * 16 + (isdigit(static_cast<unsigned char>(c)) ? c - '0' : tolower(c) - 'a' + 10);
  }
  return value;
}

bool PathMatches(const std::string& path, const std::string& vendorId, const std::string& productId) {
  size_t pos = FindTag(path, 0, "vid_");
  if (!IdFollows(path, &pos, vendorId)) return false;
  // The "pid_" search starts at the extra character that followed the vendor id.
  pos = FindTag(path, pos, "pid_");
  return IdFollows(path, &pos, productId);
}

}  // namespace hidlink
