// Hidlink: the device access library. Finds the instrument's HID interface by vendor and product
// identifier, opens it and moves raw report bytes to and from it.
//
// Conventions for every entry:
// - Callers bind the entries by name at run time (libHidlink.so); they are plain C functions.
// - A device is named by an opaque non-zero handle from ConnectDevice. 0 names no device. A
//   handle is never reused within the process, so a stale handle is simply not registered.
//   Every entry ignores a handle that is not registered: WriteToDevice gives false,
//   ReadFromDevice 0, the others do nothing, and no log line is written.
// - Report frames keep the HID shape: a write starts with the report number byte (0 for a device
//   without numbered reports); a read delivers the report number byte first, then the report.
// - Threading: every entry may be called from any thread. The table of open devices is shared
//   and locked; a device itself serves one transfer at a time, so calls for one handle should
//   come from one thread. DisConnectDevice may run while another thread transfers on the same
//   handle: the transfer is woken and fails, and the device is destroyed once it has returned.
// - Ownership: identifier texts and buffers stay the caller's; the library copies what it keeps.
// - Platform: Linux hidraw through libudev. When the environment variable VORLIX_HID_SIM names a
//   scenario file at the time of ConnectDevice, a simulated instrument described by that file
//   stands in for the hardware (see hidlink/sim/README.md).
// - Logging: through the log component ("log"), bound on first use; the tool library ("tool")
//   supplies error texts. Either may be missing: the device functions work regardless.
#pragma once

#include <cstdint>

#include "vorlix/export.h"

// The opaque name of one open device; 0 names none.
typedef uintptr_t HidHandle;

// Transport kinds for ConnectDevice.
enum HidTransportKind : int {
  HidKindDataPipe = 0,        // matches the interface path; writes full output reports on the data pipe
  HidKindControlChannel = 1,  // matches vendor and product numbers; writes over the control channel
};

// Finds and opens the device whose vendor and product identifiers (four hexadecimal digits,
// any case, e.g. "c242" and "0201") match. Returns its handle, or 0 when the kind is unknown, an
// identifier is null or longer than 259 characters, or no matching device can be opened. Every
// call opens a new connection, also for a device that is open already.
VORLIX_EXPORT HidHandle ConnectDevice(int kind, const char* vendorId, const char* productId);

// Sends one report of `length` bytes (report number first). timeoutMs bounds the wait where the
// transport waits. Returns true when the device took the report.
VORLIX_EXPORT bool WriteToDevice(HidHandle handle, const uint8_t* data, int length, int timeoutMs);

// Receives one report into `buffer` (room for `length` bytes), waiting at most timeoutMs. Returns
// as soon as the report is there. Returns the number of bytes received, 0 when nothing arrived
// in time or the read failed. A read that times out is over when the call returns: nothing is
// written into `buffer` afterwards.
VORLIX_EXPORT int ReadFromDevice(HidHandle handle, uint8_t* buffer, int length, int timeoutMs);

// Closes and destroys the device; afterwards the handle is no longer registered.
VORLIX_EXPORT void DisConnectDevice(HidHandle handle);

// Switches the per-transfer traffic lines of one device on or off (off after ConnectDevice).
VORLIX_EXPORT void EnableDeviceLog(HidHandle handle, bool enable);
