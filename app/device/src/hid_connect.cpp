// Binding of the device access library.
#include "hid_connect.h"

#include <cstring>

#include "vorlix/library.h"

HidConnect::HidConnect(const char* productId) : m_vendorId(kVendorId) {
  // strnlen looks at no more than kMaxIdLength + 1 characters, so an over-long id is refused
  // without reading to its end, and m_productId stays empty.
  if (productId != nullptr && strnlen(productId, kMaxIdLength + 1) <= kMaxIdLength) {
    m_productId = productId;
  }
  // When the library cannot be loaded, the entries are left unbound.
  m_library = vorlix::LoadLibraryByName("Hidlink");
  if (m_library == nullptr) return;
  const vorlix::EntryName entries[] = {
      {reinterpret_cast<void**>(&m_ConnectDevice), "ConnectDevice"},
      {reinterpret_cast<void**>(&m_WriteToDevice), "WriteToDevice"},
      {reinterpret_cast<void**>(&m_ReadFromDevice), "ReadFromDevice"},
      {reinterpret_cast<void**>(&m_DisConnectDevice), "DisConnectDevice"},
      {reinterpret_cast<void**>(&m_EnableDeviceLog), "EnableDeviceLog"},
  };
  // The count is taken from the table's size, so it stays right when an entry is added.
  vorlix::BindEntries(m_library, entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])));
}

HidConnect::~HidConnect() {
  // The entries are cleared before the library is freed, so none is left pointing into unloaded
  // code.
  m_ConnectDevice = nullptr;
  m_WriteToDevice = nullptr;
  m_ReadFromDevice = nullptr;
  m_DisConnectDevice = nullptr;
  m_EnableDeviceLog = nullptr;
  vorlix::FreeLibrary(m_library);
  m_library = nullptr;
}
