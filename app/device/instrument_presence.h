// InstrumentPresence: which instrument models are attached, followed as udev reports hidraw
// nodes coming and going.
//
// Start lists the hidraw nodes of the instrument's vendor (c242) and reports their models
// ("0201", "0101"; four lower-case hex digits, ascending), then a watch thread waits for udev's
// hidraw events and reports the models again whenever they changed. With VORLIX_HID_SIM naming a
// scenario file, the models are the simulated instruments of that file, taken once. The udev
// calls go through the hidraw backend's replaceable call table (hidlink/src/linux/
// hidraw_syscalls.h), so a test can plug and unplug a fake node.
//
// Threading: Start, Stop and destruction from one controlling thread (the window thread). The
// change function runs on the watch thread (and once on the caller's thread in Start); the
// window hands it over to its own thread before touching a widget. Models() may be called from
// any thread. Reading is not started here: the user still asks for it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class InstrumentPresence {
 public:
  using Changed = std::function<void(const std::vector<std::string>& models)>;

  static constexpr unsigned kVendorId = 0xc242;

  explicit InstrumentPresence(Changed changed) : m_changed(std::move(changed)) {}
  ~InstrumentPresence() { Stop(); }
  InstrumentPresence(const InstrumentPresence&) = delete;
  InstrumentPresence& operator=(const InstrumentPresence&) = delete;

  // Reports the attached models and starts watching. False when udev cannot watch: the models
  // were then listed once and are not followed. Calling Start while watching does nothing.
  bool Start();
  // Ends the watch and joins its thread.
  void Stop();

  std::vector<std::string> Models() const;

  // "No instrument attached", "Instrument 0201 attached", "Instruments 0101 and 0201 attached".
  static std::string Text(const std::vector<std::string>& models);

 private:
  void Watch();
  // Lists the models and reports them when they differ from the last report (or `always`).
  void Refresh(bool always);

  Changed m_changed;
  mutable std::mutex m_lock;
  std::vector<std::string> m_models;  // guarded by m_lock
  std::thread m_thread;
  void* m_watch = nullptr;  // the call table's watch state
  int m_watchFd = -1;
  int m_stopFd = -1;        // eventfd that ends the watch thread
};
