// The HID platform interface: what the transports need from the operating system.
//
// Two implementations: Linux hidraw through libudev (linux/) and the simulated instrument
// (sim/), chosen per ConnectDevice by CurrentPlatform(). Interface paths are lower-case texts of
// the form "hid#vid_vvvv&pid_pppp#<node>"; a pipe name (the path followed by "/pipe_00" or
// "/pipe_01", any case) opens the same node as the path itself.
//
// Failures set errno (the system's last error code) before returning; the transports turn it
// into text for their log lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hidlink {

struct DeviceAttributes {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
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

  virtual bool GetAttributes(DeviceAttributes* out) = 0;
  virtual bool GetCaps(DeviceCaps* out) = 0;
  // The device's serial number, manufacturer and product strings; false when absent.
  virtual bool GetSerialNumber(std::string* out) = 0;
  virtual bool GetManufacturer(std::string* out) = 0;
  virtual bool GetProduct(std::string* out) = 0;

  // Sends one output report over the control channel and returns when it is done.
  virtual bool SetOutputReport(const uint8_t* data, int length) = 0;
  // Writes one output report on the data pipe, waiting at most timeoutMs for the device to take
  // it. Returns the bytes written, or -1.
  virtual int Write(const uint8_t* data, int length, int timeoutMs) = 0;
  // Reads one input report (report number byte first) into buffer, waiting at most timeoutMs and
  // returning as soon as a report is there. Returns the bytes stored, 0 on time-out (errno
  // ETIMEDOUT), -1 on failure. Nothing is stored into buffer after the call returns.
  virtual int Read(uint8_t* buffer, int length, int timeoutMs) = 0;

  // Wakes a Read or Write waiting in another thread and makes every later transfer fail.
  virtual void Cancel() = 0;
};

// The list of present HID interfaces, taken when the platform object is made and kept until it
// is destroyed.
class Platform {
 public:
  virtual ~Platform() = default;
  // False when the list of interfaces could not be obtained.
  virtual bool Valid() const = 0;
  // The interface paths in enumeration order.
  virtual const std::vector<std::string>& Interfaces() const = 0;
  // Opens an interface path or one of its pipe names. nullptr (errno set) on failure.
  virtual std::unique_ptr<PlatformDevice> Open(const std::string& path) = 0;
};

// The simulated instrument when VORLIX_HID_SIM names a scenario file, else Linux hidraw.
std::unique_ptr<Platform> CurrentPlatform();

// The interface path for a device: "hid#vid_vvvv&pid_pppp#<node>".
std::string InterfacePath(uint16_t vendorId, uint16_t productId, const std::string& node);

// The node part of an interface path or pipe name (the text after the last '#', without a
// "/pipe_nn" suffix); empty when the text has no node part.
std::string NodeOfPath(const std::string& path);

}  // namespace hidlink
