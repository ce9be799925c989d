// The HID platform interface: what the transports need from the operating system.
//
// Two implementations: Linux hidraw through libudev (linux/) and the simulated instrument
// (sim/), chosen per ConnectDevice by CurrentPlatform(). Enumeration lists the present HID
// interfaces with their vendor and product numbers; a transport picks one and opens it by its
// node. The interface path text ("hid#vid_vvvv&pid_pppp#<node name>") exists only for the
// transport kind that matches on it.
//
// Errors: every failing call records the system's error code where the caller can ask for it
// (Platform::Error, the `error` argument of Open, PlatformDevice::LastError); nothing relies on
// errno after the call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hidlink {

// One present HID interface.
struct DeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string node;           // what Open takes: "/dev/hidraw3", or a simulated node's name
  std::string interfacePath;  // "hid#vid_vvvv&pid_pppp#hidraw3", lower case
};

// Report lengths in bytes, the report number byte included (0 when the device has no report of
// that direction).
struct DeviceCaps {
  uint16_t inputLength = 0;
  uint16_t outputLength = 0;
  uint16_t outputValueCaps = 0;  // number of output value fields; reported, not used
};

// One open device node. Transfers come from one thread at a time; Cancel may be called from any
// thread while a transfer runs. Destruction closes the node.
class PlatformDevice {
 public:
  virtual ~PlatformDevice() = default;

  virtual bool GetCaps(DeviceCaps* out) = 0;
  // The device's serial number, manufacturer and product strings; false when absent.
  virtual bool GetSerialNumber(std::string* out) = 0;
  virtual bool GetManufacturer(std::string* out) = 0;
  virtual bool GetProduct(std::string* out) = 0;

  // Sends one output report (report number first) over the control channel and returns when it
  // is done.
  virtual bool SetOutputReport(const uint8_t* data, int length) = 0;
  // Writes one output report on the data pipe, waiting at most timeoutMs for the device to take
  // it. Returns the bytes written, or -1.
  virtual int Write(const uint8_t* data, int length, int timeoutMs) = 0;
  // Reads one input report (report number byte first) into buffer, waiting at most timeoutMs and
  // returning as soon as a report is there. Returns the bytes stored, 0 on time-out, -1 on
  // failure. Nothing is stored into buffer after the call returns.
  virtual int Read(uint8_t* buffer, int length, int timeoutMs) = 0;

  // Wakes a Read or Write waiting in another thread and makes every later transfer fail.
  virtual void Cancel() = 0;

  // The system's error code of this device's last failed call (ETIMEDOUT for a read that timed
  // out); 0 before any failure.
  int LastError() const { return lastError_; }

 protected:
  // Records `code` as the last error and returns `result`.
  template <typename T>
  T Fail(int code, T result) {
    lastError_ = code;
    return result;
  }

 private:
  int lastError_ = 0;
};

// The list of present HID interfaces, taken when the platform object is made and kept until it
// is destroyed.
class Platform {
 public:
  virtual ~Platform() = default;
  // 0 when the list of interfaces was obtained, else the system's error code.
  virtual int Error() const = 0;
  // The interfaces in enumeration order.
  virtual const std::vector<DeviceInfo>& Devices() const = 0;
  // Opens an enumerated interface. nullptr, with the system's error code in *error, on failure.
  virtual std::unique_ptr<PlatformDevice> Open(const DeviceInfo& device, int* error) = 0;
};

// The simulated instrument when VORLIX_HID_SIM names a scenario file, else Linux hidraw.
std::unique_ptr<Platform> CurrentPlatform();

// The interface path for a device: "hid#vid_vvvv&pid_pppp#<node name>", lower case.
std::string InterfacePath(uint16_t vendorId, uint16_t productId, const std::string& nodeName);

}  // namespace hidlink
