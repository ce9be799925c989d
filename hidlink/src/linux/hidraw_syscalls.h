// The system calls of the hidraw backend, in one table of replaceable entries.
//
// Every call the backend makes to the kernel or to udev goes through Syscalls(): open and close
// of the node, the hidraw ioctls (report descriptor size and contents, raw info, output report),
// read, write, poll, the udev enumeration of hidraw nodes, the USB strings above a node, and the
// udev monitor that reports hidraw nodes coming and going (used by the program's presence
// watch, which compiles this table in as well). A
// test replaces entries (ScopedSyscalls) to stand a fake hidraw node there; the rest of the
// backend then runs as it does on hardware. The eventfd that wakes a waiting transfer is the
// backend's own and is not part of the table: a replaced poll receives it among its descriptors
// and must honour it.
//
// Replace entries only while no device of this backend is open; the table is not locked.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hidlink {

// One hidraw node as udev lists it, with the numbers of its HID parent.
struct HidrawNode {
  std::string devnode;  // "/dev/hidraw3"
  std::string sysname;  // "hidraw3"
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

struct HidrawSyscalls {
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*poll)(pollfd* fds, nfds_t count, int timeoutMs);
  // The present hidraw nodes. Returns 0, or the error code when udev cannot list them.
  int (*enumerate)(std::vector<HidrawNode>* out);
  // A sysfs attribute ("serial", "manufacturer", "product") of the USB device above the node
  // open as fd; false when there is none.
  bool (*usbAttribute)(int fd, const char* name, std::string* out);
  // Starts watching hidraw nodes come and go. Returns a descriptor that becomes readable when
  // something changed, with the watch's state in *watch; -1 when udev cannot watch.
  int (*watch)(void** watch);
  // Takes the pending changes, after the descriptor became readable.
  void (*drainWatch)(void* watch);
  // Ends the watch and closes its descriptor.
  void (*unwatch)(void* watch);
};

// The table in use; the system's calls unless a test replaced entries.
HidrawSyscalls& Syscalls();
// The system's calls.
HidrawSyscalls SystemSyscalls();

// Puts a table in place for the life of the object and restores the previous one.
class ScopedSyscalls {
 public:
  explicit ScopedSyscalls(const HidrawSyscalls& replacement) : saved_(Syscalls()) {
    Syscalls() = replacement;
  }
  ~ScopedSyscalls() { Syscalls() = saved_; }
  ScopedSyscalls(const ScopedSyscalls&) = delete;
  ScopedSyscalls& operator=(const ScopedSyscalls&) = delete;

 private:
  HidrawSyscalls saved_;
};

}  // namespace hidlink
