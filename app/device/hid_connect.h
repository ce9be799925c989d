// The device reader's view of the device access library (libHidlink.so): its five entries,
// bound by name through the shared binding type. A reader owns one binding; an entry the
// library does not export, or every entry when the library is missing, is null, and every
// caller checks before calling.
#pragma once

#include "hidlink.h"
#include "vorlix/library.h"

#define VORLIX_HIDLINK_ENTRIES(X)                      \
  X(decltype(&::ConnectDevice), ConnectDevice)         \
  X(decltype(&::WriteToDevice), WriteToDevice)         \
  X(decltype(&::ReadFromDevice), ReadFromDevice)       \
  X(decltype(&::DisConnectDevice), DisConnectDevice)   \
  X(decltype(&::EnableDeviceLog), EnableDeviceLog)
VORLIX_ENTRY_TABLE(HidlinkEntries, "Hidlink", VORLIX_HIDLINK_ENTRIES);
