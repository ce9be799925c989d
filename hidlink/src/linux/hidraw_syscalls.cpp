// The system's entries of the hidraw backend's call table.
#include "linux/hidraw_syscalls.h"

#include <fcntl.h>
#include <libudev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace hidlink {

namespace {

int SystemOpen(const char* path, int flags) { return ::open(path, flags); }
int SystemClose(int fd) { return ::close(fd); }
int SystemIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
ssize_t SystemRead(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t SystemWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int SystemPoll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }

// Subsystem "hidraw"; vendor and product from the HID parent's HID_ID ("bus:vendor:product").
int SystemEnumerate(std::vector<HidrawNode>* out) {
  // Cleared first so that every failure, including the ones below, leaves an empty list instead of
  // older nodes.
  out->clear();
  udev* u = udev_new();
  // When udev_new fails without setting errno, ENOMEM is returned, so a failure never comes back
  // as 0.
  if (u == nullptr) return errno != 0 ? errno : ENOMEM;
  int error = 0;
  udev_enumerate* e = udev_enumerate_new(u);
  if (e == nullptr) {
    error = ENOMEM;
  } else if (int r = udev_enumerate_add_match_subsystem(e, "hidraw"); r < 0) {
    // libudev reports failures as negative error codes; negating them gives the positive code the
    // table promises.
    error = -r;
  } else if (int s = udev_enumerate_scan_devices(e); s < 0) {
    error = -s;
  } else {
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
      if (dev == nullptr) continue;
      // The parent belongs to dev and is released by the unref below, so it must not be
      // unreferenced on its own.
      udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
      const char* id = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
      const char* devnode = udev_device_get_devnode(dev);
      const char* sysname = udev_device_get_sysname(dev);
      unsigned bus = 0, vendor = 0, product = 0;
      if (id != nullptr && devnode != nullptr && sysname != nullptr &&
          sscanf(id, "%x:%x:%x", &bus, &vendor, &product) == 3) {
        // A node without a HID parent, device node, sysname or a HID_ID of three fields is skipped
        // without an error.
        out->push_back({devnode, sysname, static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)});
      }
      udev_device_unref(dev);
    }
  }
  if (e != nullptr) udev_enumerate_unref(e);
  udev_unref(u);
  return error;
}

bool SystemUsbAttribute(int fd, const char* name, std::string* out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  udev* u = udev_new();
  if (u == nullptr) return false;
  bool found = false;
  // The device number of the open descriptor finds the hidraw device through udev without knowing
  // its path.
  udev_device* dev = udev_device_new_from_devnum(u, 'c', st.st_rdev);
  if (dev != nullptr) {
    // Only a USB device above the node has these attributes; any other gives false.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    const char* value = usb != nullptr ? udev_device_get_sysattr_value(usb, name) : nullptr;
    if (value != nullptr) {
      *out = value;
      found = true;
    }
    udev_device_unref(dev);
  }
  udev_unref(u);
  return found;
}

int SystemWatch(void** watch) {
  *watch = nullptr;
  udev* u = udev_new();
  if (u == nullptr) return -1;
  udev_monitor* monitor = udev_monitor_new_from_netlink(u, "udev");
  udev_unref(u);  // the monitor keeps its own reference
  if (monitor == nullptr) return -1;
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    udev_monitor_unref(monitor);
    return -1;
  }
  *watch = monitor;
  // The caller polls this descriptor and calls drainWatch once it becomes readable; unwatch
  // releases the monitor.
  return udev_monitor_get_fd(monitor);
}

void SystemDrainWatch(void* watch) {
  auto* monitor = static_cast<udev_monitor*>(watch);
  // The descriptor is non-blocking: receive until nothing is left.
  while (udev_device* dev = udev_monitor_receive_device(monitor)) udev_device_unref(dev);
}

void SystemUnwatch(void* watch) {
  if (watch != nullptr) udev_monitor_unref(static_cast<udev_monitor*>(watch));
}

}  // namespace

HidrawSyscalls SystemSyscalls() {
  return {SystemOpen, SystemClose, SystemIoctl, SystemRead, SystemWrite, SystemPoll,
          SystemEnumerate, SystemUsbAttribute, SystemWatch, SystemDrainWatch, SystemUnwatch};
}

HidrawSyscalls& Syscalls() {
  // Built once on first use; ScopedSyscalls overwrites this same object, so replaced entries take
  // effect for every later call.
  static HidrawSyscalls table = SystemSyscalls();
  return table;
}

}  // namespace hidlink
