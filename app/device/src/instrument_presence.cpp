// Presence of the instrument's models, from udev's hidraw nodes.
#include "instrument_presence.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "linux/hidraw_syscalls.h"
#include "sim/scenario.h"

namespace {

// Keeps only the low 16 bits and writes them as four lowercase hex digits, zero-padded, so 0x201
// gives "0201"; eight chars hold the four digits and the terminator.
std::string Hex4(unsigned value) {
  char text[8];
  snprintf(text, sizeof(text), "%04x", value & 0xffff);
  return text;
}

// The models of the instrument's vendor that are attached now.
std::vector<std::string> AttachedModels() {
  std::vector<std::string> models;
  // A non-empty VORLIX_HID_SIM names a scenario whose instruments take the place of the hidraw
  // nodes; a scenario that fails to load gives no models at all.
  const char* scenario = getenv("VORLIX_HID_SIM");
  if (scenario != nullptr && *scenario != '\0') {
    hidlink::sim::Scenario parsed;
    std::string error;
    if (hidlink::sim::LoadScenario(scenario, &parsed, &error)) {
      for (const auto& instrument : parsed.instruments) {
        if (instrument.vendorId == InstrumentPresence::kVendorId) models.push_back(Hex4(instrument.productId));
      }
    }
  } else {
    std::vector<hidlink::HidrawNode> nodes;
    // A nonzero result from enumerate leaves the list empty, which reads as nothing attached.
    if (hidlink::Syscalls().enumerate(&nodes) == 0) {
      for (const hidlink::HidrawNode& node : nodes) {
        if (node.vendorId == InstrumentPresence::kVendorId) models.push_back(Hex4(node.productId));
      }
    }
  }
  // Sorting then removing neighbours makes two nodes of one model count once, and makes the list
  // independent of enumeration order, so Refresh can compare lists with ==.
  std::sort(models.begin(), models.end());
  models.erase(std::unique(models.begin(), models.end()), models.end());
  return models;
}

}  // namespace

// Example: {"0101", "0201", "0301"} gives "Instruments 0101, 0201 and 0301 attached"; only the
// last pair is joined by "and".
std::string InstrumentPresence::Text(const std::vector<std::string>& models) {
  if (models.empty()) return "No instrument attached";
  if (models.size() == 1) return "Instrument " + models[0] + " attached";
  std::string text = "Instruments ";
  for (size_t i = 0; i < models.size(); ++i) {
    if (i > 0) text += i + 1 == models.size() ? " and " : ", ";
    text += models[i];
  }
  return text + " attached";
}

std::vector<std::string> InstrumentPresence::Models() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_models;
}

// With always false an unchanged list returns without calling m_changed; the call is made after
// the lock is released, so the handler can call Models() without deadlocking on the non-recursive
// mutex.
void InstrumentPresence::Refresh(bool always) {
  std::vector<std::string> models = AttachedModels();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!always && models == m_models) return;
    m_models = models;
  }
  if (m_changed) m_changed(models);
}

bool InstrumentPresence::Start() {
  // A running watch thread means Start already succeeded, so a second call changes nothing.
  if (m_thread.joinable()) return true;
  const char* scenario = getenv("VORLIX_HID_SIM");
  const bool simulated = scenario != nullptr && *scenario != '\0';
  // Watch first, then list: a node that appears in between is reported by the watch.
  if (!simulated) {
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The watch is opened only when the eventfd exists, since Watch needs both descriptors.
    if (m_stopFd >= 0) m_watchFd = hidlink::Syscalls().watch(&m_watch);
  }
  Refresh(true);
  // A scenario is read once: no watch, no thread, no later refreshes.
  if (simulated) return true;
  if (m_watchFd < 0) {
    // Stop releases whichever of the eventfd and watch were obtained before reporting failure.
    Stop();
    return false;
  }
  m_thread = std::thread(&InstrumentPresence::Watch, this);
  return true;
}

void InstrumentPresence::Stop() {
  if (m_thread.joinable()) {
    uint64_t one = 1;
    // Writing 1 to the eventfd makes it readable, which wakes the poll in Watch so join does not
    // wait forever.
    ssize_t ignored = write(m_stopFd, &one, sizeof(one));
    (void)ignored;
    m_thread.join();
  }
  if (m_watch != nullptr || m_watchFd >= 0) hidlink::Syscalls().unwatch(m_watch);
  m_watch = nullptr;
  m_watchFd = -1;
  if (m_stopFd >= 0) close(m_stopFd);
  m_stopFd = -1;
}

void InstrumentPresence::Watch() {
  for (;;) {
    // Timeout -1 blocks until either the watch or the stop eventfd has something.
    pollfd p[2] = {{m_watchFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    int n = poll(p, 2, -1);
    // A poll interrupted by a signal is retried; any other failure ends the thread.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || p[1].revents != 0) return;
    // An error or hangup on the watch ends the thread, since polling it again would return at
    // once.
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    if (p[0].revents & POLLIN) {
      // Pending events are drained before refreshing so they do not wake the next poll again.
      hidlink::Syscalls().drainWatch(m_watch);
      Refresh(false);
    }
  }
}
