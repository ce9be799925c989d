// The transports: one open HID device each, found by vendor and product identifier.
//
// BaseHidlink is the abstract transport, with two kinds:
// - ControlChannelLink (kind 1, the one the program uses) matches the vendor and product numbers
//   of the enumerated interfaces, opens the first match by its node, and sends each report as an
//   output report over the control channel.
// - DataPipeLink (kind 0) matches the interface path text, opens the node twice (a read pipe and
//   a write pipe), and writes full output reports on the write pipe.
// Both reach the operating system only through the platform interface (platform.h), so the
// simulated instrument and a test's fake hidraw node serve them unchanged.
//
// A transport object is used by one thread at a time and holds no lock of its own; the device
// table serialises transfers and Close. Cancel is the one operation that may run concurrently
// with a transfer. The destructor releases everything still open. Errors are kept per transport
// (LastError), taken from its device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform.h"

namespace hidlink {

// Identifiers and interface paths longer than this are refused (the interface keeps them in
// 260-byte texts).
constexpr size_t kMaxTextLength = 259;

class BaseHidlink {
 public:
  // Identifiers are copied and turned to lower case; the factory has checked their length.
  BaseHidlink(const char* vendorId, const char* productId);
  virtual ~BaseHidlink() = default;
  BaseHidlink(const BaseHidlink&) = delete;
  BaseHidlink& operator=(const BaseHidlink&) = delete;

  // Finds and opens the device. Called once per object.
  virtual bool Open() = 0;
  // Sends one report; data[0] is the report number.
  virtual bool WritePipe(const uint8_t* data, int length, int timeoutMs) = 0;
  // Receives one report into buffer (length bytes of room); returns the bytes received.
  virtual int ReadPipe(uint8_t* buffer, int length, int timeoutMs) = 0;
  virtual bool Close() = 0;
  // Wakes a transfer that runs in another thread; every later transfer fails.
  virtual void Cancel() = 0;

  void SetLogEnabled(bool enable) { logEnabled_.store(enable, std::memory_order_relaxed); }
  bool LogEnabled() const { return logEnabled_.load(std::memory_order_relaxed); }
  // The system's error code of the last failed transfer.
  int LastError() const { return lastError_; }

 protected:
  std::string vendorId_;               // lower case
  std::string productId_;              // lower case
  std::atomic<bool> logEnabled_{false};  // traffic lines, switched by EnableDeviceLog
  int lastError_ = 0;
};

// kind 1: ControlChannelLink, kind 0: DataPipeLink. nullptr for another kind, a null identifier
// or one longer than kMaxTextLength.
std::unique_ptr<BaseHidlink> MakeTransport(int kind, const char* vendorId, const char* productId);

// An identifier as the control-channel kind compares it: exactly four hexadecimal digits (any
// case) give their number; anything else (e.g. "201") matches no device and gives -1.
int IdentifierNumber(const std::string& id);

// The interface path test of the data-pipe kind: "vid_" followed by the first four characters
// of vendorId and at least one more character, then "pid_" with the first four characters of
// productId and at least one more character. A character that breaks a "vid_" or "pid_"
// sequence is consumed, so it does not start a new one.
bool PathMatches(const std::string& path, const std::string& vendorId, const std::string& productId);

}  // namespace hidlink
