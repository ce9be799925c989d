// HidConnect: a device reader's binding of the device access library (libHidlink.so).
//
// Construction loads the library by name (the program folder's bin/ first) and looks up its five
// entries; any of them may be missing, and every caller checks before calling. Destruction
// releases the library. Not copyable. Used from the thread that owns the reader, and read (never
// written) by the reader's thread while it runs.
#pragma once

#include <string>

#include "hidlink.h"

class HidConnect {
 public:
  // The vendor identifier of the instrument.
  static constexpr const char* kVendorId = "c242";
  // Identifiers longer than this are refused (the reader then never connects).
  static constexpr size_t kMaxIdLength = 259;

  explicit HidConnect(const char* productId);
  virtual ~HidConnect();
  HidConnect(const HidConnect&) = delete;
  HidConnect& operator=(const HidConnect&) = delete;

  const std::string& ProductId() const { return m_productId; }
  const std::string& VendorId() const { return m_vendorId; }
  HidHandle DeviceHandle() const { return m_deviceHandle; }

 protected:
  void* m_library = nullptr;  // the loaded device access library, or nullptr
  int m_transportKind = HidKindControlChannel;
  HidHandle m_deviceHandle = 0;  // 0 until connected
  std::string m_productId;       // "0201" or "0101" in the program; empty when refused
  std::string m_vendorId;        // always "c242"

  decltype(&::ConnectDevice) m_ConnectDevice = nullptr;
  decltype(&::WriteToDevice) m_WriteToDevice = nullptr;
  decltype(&::ReadFromDevice) m_ReadFromDevice = nullptr;
  decltype(&::DisConnectDevice) m_DisConnectDevice = nullptr;
  decltype(&::EnableDeviceLog) m_EnableDeviceLog = nullptr;
};
