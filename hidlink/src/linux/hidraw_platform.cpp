// HID through Linux hidraw.
//
// Enumeration: libudev, subsystem "hidraw"; vendor and product come from the HID parent's HID_ID,
// the device strings from the USB device above it. A node is opened read/write and non-blocking.
// Transfers: HIDIOCSOUTPUT for an output report over the control channel, write() for the data
// pipe, and poll() + read() for input reports, so a read that times out has never started and
// leaves nothing pending. An eventfd lets Cancel wake a poll running in another thread.
//
// hidraw delivers unnumbered reports without a report number byte; reads put a 0 in front so
// every frame has the shape of the HID class interface (report number first).
#include "linux/hidraw_platform.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "linux/report_descriptor.h"

namespace hidlink {

namespace {

// The largest report the hidraw ioctls can carry (their size field has 14 bits).
constexpr int kMaxReport = (1 << 14) - 1;

bool ValidNode(const std::string& node) {
  if (node.size() <= 6 || node.compare(0, 6, "hidraw") != 0) return false;
  for (size_t i = 6; i < node.size(); ++i) {
    if (node[i] < '0' || node[i] > '9') return false;
  }
  return true;
}

// Milliseconds left until `deadline`, at least 0.
int Remaining(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

class HidrawDevice : public PlatformDevice {
 public:
  HidrawDevice(int fd, int cancelFd) : fd_(fd), cancelFd_(cancelFd) {
    uint32_t size = 0;
    if (ioctl(fd_, HIDIOCGRDESCSIZE, &size) == 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
      hidraw_report_descriptor descriptor;
      memset(&descriptor, 0, sizeof(descriptor));
      descriptor.size = size;
      if (ioctl(fd_, HIDIOCGRDESC, &descriptor) == 0) {
        haveLengths_ = ParseReportDescriptor(descriptor.value, descriptor.size, &lengths_);
      }
    }
  }

  ~HidrawDevice() override {
    close(fd_);
    close(cancelFd_);
  }

  bool GetAttributes(DeviceAttributes* out) override {
    hidraw_devinfo info;
    memset(&info, 0, sizeof(info));
    if (ioctl(fd_, HIDIOCGRAWINFO, &info) != 0) return false;
    out->vendorId = static_cast<uint16_t>(info.vendor);
    out->productId = static_cast<uint16_t>(info.product);
    return true;
  }

  bool GetCaps(DeviceCaps* out) override {
    if (!haveLengths_) {
      errno = EIO;
      return false;
    }
    out->inputLength = lengths_.input;
    out->outputLength = lengths_.output;
    out->outputValueCaps = lengths_.outputValues;
    return true;
  }

  bool GetSerialNumber(std::string* out) override { return UsbAttribute("serial", out); }
  bool GetManufacturer(std::string* out) override { return UsbAttribute("manufacturer", out); }
  bool GetProduct(std::string* out) override { return UsbAttribute("product", out); }

  bool SetOutputReport(const uint8_t* data, int length) override {
    if (Cancelled()) return false;
    if (length <= 0 || length > kMaxReport) {
      errno = EINVAL;
      return false;
    }
    // The ioctl may write into its argument; keep the caller's bytes untouched.
    std::vector<uint8_t> report(data, data + length);
    int result = ioctl(fd_, HIDIOCSOUTPUT(length), report.data());
    if (result >= 0) return true;
    if (errno == ENOTTY || errno == EINVAL) {
      // Kernels before 5.11 have no HIDIOCSOUTPUT: write() sends the report on the interrupt
      // pipe or, without one, over the control channel.
      return write(fd_, report.data(), report.size()) == static_cast<ssize_t>(report.size());
    }
    return false;
  }

  int Write(const uint8_t* data, int length, int timeoutMs) override {
    if (Wait(POLLOUT, timeoutMs) <= 0) return -1;
    ssize_t n = write(fd_, data, static_cast<size_t>(length));
    return n < 0 ? -1 : static_cast<int>(n);
  }

  int Read(uint8_t* buffer, int length, int timeoutMs) override {
    if (length <= 0) {
      errno = EINVAL;
      return -1;
    }
    int ready = Wait(POLLIN, timeoutMs);
    if (ready <= 0) return ready;
    uint8_t* target = buffer;
    size_t room = static_cast<size_t>(length);
    if (!lengths_.numbered) {
      // Room for the report number byte that hidraw leaves out.
      if (length < 2) {
        errno = EINVAL;
        return -1;
      }
      target = buffer + 1;
      room -= 1;
    }
    ssize_t n = read(fd_, target, room);
    if (n < 0) return errno == EAGAIN ? (errno = ETIMEDOUT, 0) : -1;
    if (!lengths_.numbered) {
      buffer[0] = 0;
      return static_cast<int>(n) + 1;
    }
    return static_cast<int>(n);
  }

  void Cancel() override {
    uint64_t one = 1;
    ssize_t ignored = write(cancelFd_, &one, sizeof(one));
    (void)ignored;
  }

 private:
  bool Cancelled() {
    pollfd p = {cancelFd_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      errno = ECANCELED;
      return true;
    }
    return false;
  }

  // Waits for `events` on the node. 1 when ready, 0 on time-out (errno ETIMEDOUT), -1 when
  // cancelled or the device is gone (errno set).
  int Wait(short events, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
      pollfd p[2] = {{fd_, events, 0}, {cancelFd_, POLLIN, 0}};
      int n = poll(p, 2, Remaining(deadline));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (p[1].revents != 0) {
        errno = ECANCELED;
        return -1;
      }
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        errno = ENODEV;
        return -1;
      }
      if (p[0].revents & events) return 1;
      if (n == 0) {
        errno = ETIMEDOUT;
        return 0;
      }
    }
  }

  bool UsbAttribute(const char* name, std::string* out) {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    udev* u = udev_new();
    if (u == nullptr) return false;
    bool found = false;
    udev_device* dev = udev_device_new_from_devnum(u, 'c', st.st_rdev);
    if (dev != nullptr) {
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

  int fd_;
  int cancelFd_;
  ReportLengths lengths_;
  bool haveLengths_ = false;
};

class HidrawPlatform : public Platform {
 public:
  HidrawPlatform() {
    udev* u = udev_new();
    if (u == nullptr) return;
    udev_enumerate* e = udev_enumerate_new(u);
    if (e != nullptr && udev_enumerate_add_match_subsystem(e, "hidraw") >= 0 &&
        udev_enumerate_scan_devices(e) >= 0) {
      valid_ = true;
      udev_list_entry* entry;
      udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        if (dev == nullptr) continue;
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
        const char* id = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
        unsigned bus = 0, vendor = 0, product = 0;
        const char* node = udev_device_get_sysname(dev);
        if (id != nullptr && node != nullptr && sscanf(id, "%x:%x:%x", &bus, &vendor, &product) == 3) {
          paths_.push_back(InterfacePath(static_cast<uint16_t>(vendor), static_cast<uint16_t>(product), node));
        }
        udev_device_unref(dev);
      }
    }
    if (e != nullptr) udev_enumerate_unref(e);
    udev_unref(u);
  }

  bool Valid() const override { return valid_; }
  const std::vector<std::string>& Interfaces() const override { return paths_; }

  std::unique_ptr<PlatformDevice> Open(const std::string& path) override {
    std::string node = NodeOfPath(path);
    if (!ValidNode(node)) {
      errno = ENOENT;
      return nullptr;
    }
    std::string devnode = "/dev/" + node;
    int fd = open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    int cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0) {
      int code = errno;
      close(fd);
      errno = code;
      return nullptr;
    }
    return std::make_unique<HidrawDevice>(fd, cancelFd);
  }

 private:
  bool valid_ = false;
  std::vector<std::string> paths_;
};

}  // namespace

std::unique_ptr<Platform> MakeHidrawPlatform() { return std::make_unique<HidrawPlatform>(); }

}  // namespace hidlink
