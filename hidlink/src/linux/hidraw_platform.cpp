// HID through Linux hidraw.
//
// Enumeration: the hidraw nodes udev lists, with vendor and product from the HID parent. A node
// is opened read/write and non-blocking by its device path, and HIDIOCGRAWINFO confirms that it
// still is the device enumeration found (a node number is reused when a device is unplugged and
// another plugged in). Transfers: HIDIOCSOUTPUT for an output report over the control channel
// (write() on kernels before 5.11), write() for the data pipe, and poll() + read() for input
// reports, so a read that times out has never started and leaves nothing pending. An eventfd
// lets Cancel wake a poll running in another thread. Every call goes through the replaceable
// table of linux/hidraw_syscalls.h.
//
// hidraw leaves out the report number byte of a device without numbered reports, in both
// directions after the first byte of a write; reads put a 0 in front so every frame has the
// shape of the HID class interface (report number first).
#include "linux/hidraw_platform.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "linux/hidraw_syscalls.h"
#include "linux/report_descriptor.h"

namespace hidlink {

namespace {

// The largest report the hidraw ioctls can carry (their size field has 14 bits).
constexpr int kMaxReport = (1 << 14) - 1;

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
    if (Syscalls().ioctl(fd_, HIDIOCGRDESCSIZE, &size) == 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
      hidraw_report_descriptor descriptor;
      memset(&descriptor, 0, sizeof(descriptor));
      descriptor.size = size;
      if (Syscalls().ioctl(fd_, HIDIOCGRDESC, &descriptor) == 0) {
        haveLengths_ = ParseReportDescriptor(descriptor.value, descriptor.size, &lengths_);
      }
    }
  }

  ~HidrawDevice() override {
    Syscalls().close(fd_);
    ::close(cancelFd_);
  }

  // The node's vendor and product numbers from the kernel.
  bool RawInfo(uint16_t* vendor, uint16_t* product) {
    hidraw_devinfo info;
    memset(&info, 0, sizeof(info));
    if (Syscalls().ioctl(fd_, HIDIOCGRAWINFO, &info) != 0) return Fail(errno, false);
    *vendor = static_cast<uint16_t>(info.vendor);
    *product = static_cast<uint16_t>(info.product);
    return true;
  }

  bool GetCaps(DeviceCaps* out) override {
    if (!haveLengths_) return Fail(EIO, false);
    out->inputLength = lengths_.input;
    out->outputLength = lengths_.output;
    out->outputValueCaps = lengths_.outputValues;
    return true;
  }

  bool GetSerialNumber(std::string* out) override { return Syscalls().usbAttribute(fd_, "serial", out); }
  bool GetManufacturer(std::string* out) override { return Syscalls().usbAttribute(fd_, "manufacturer", out); }
  bool GetProduct(std::string* out) override { return Syscalls().usbAttribute(fd_, "product", out); }

  bool SetOutputReport(const uint8_t* data, int length) override {
    if (Cancelled()) return Fail(ECANCELED, false);
    if (length <= 0 || length > kMaxReport) return Fail(EINVAL, false);
    // The ioctl may write into its argument; keep the caller's bytes untouched.
    std::vector<uint8_t> report(data, data + length);
    if (Syscalls().ioctl(fd_, HIDIOCSOUTPUT(length), report.data()) >= 0) return true;
    if (errno != ENOTTY && errno != EINVAL) return Fail(errno, false);
    // Kernels before 5.11 have no HIDIOCSOUTPUT: write() sends the report on the interrupt pipe
    // or, without one, over the control channel.
    ssize_t n = Syscalls().write(fd_, report.data(), report.size());
    if (n == static_cast<ssize_t>(report.size())) return true;
    return Fail(n < 0 ? errno : EIO, false);
  }

  int Write(const uint8_t* data, int length, int timeoutMs) override {
    if (Wait(POLLOUT, timeoutMs) <= 0) return -1;
    ssize_t n = Syscalls().write(fd_, data, static_cast<size_t>(length));
    return n < 0 ? Fail(errno, -1) : static_cast<int>(n);
  }

  int Read(uint8_t* buffer, int length, int timeoutMs) override {
    if (length <= 0) return Fail(EINVAL, -1);
    const int ready = Wait(POLLIN, timeoutMs);
    if (ready <= 0) return ready;
    uint8_t* target = buffer;
    size_t room = static_cast<size_t>(length);
    if (!lengths_.numbered) {
      // Room for the report number byte that hidraw leaves out.
      if (length < 2) return Fail(EINVAL, -1);
      target = buffer + 1;
      room -= 1;
    }
    ssize_t n = Syscalls().read(fd_, target, room);
    if (n < 0) return errno == EAGAIN ? Fail(ETIMEDOUT, 0) : Fail(errno, -1);
    if (!lengths_.numbered) {
      buffer[0] = 0;
      return static_cast<int>(n) + 1;
    }
    return static_cast<int>(n);
  }

  void Cancel() override {
    uint64_t one = 1;
    ssize_t ignored = ::write(cancelFd_, &one, sizeof(one));
    (void)ignored;
  }

 private:
  bool Cancelled() {
    pollfd p = {cancelFd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

  // Waits for `events` on the node. 1 when ready, 0 on time-out, -1 when cancelled or the device
  // is gone; the error code is recorded.
  int Wait(short events, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
      pollfd p[2] = {{fd_, events, 0}, {cancelFd_, POLLIN, 0}};
      int n = Syscalls().poll(p, 2, Remaining(deadline));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(errno, -1);
      }
      if (p[1].revents != 0) return Fail(ECANCELED, -1);
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return Fail(ENODEV, -1);
      if (p[0].revents & events) return 1;
      if (n == 0) return Fail(ETIMEDOUT, 0);
    }
  }

  int fd_;
  int cancelFd_;
  ReportLengths lengths_;
  bool haveLengths_ = false;
};

class HidrawPlatform : public Platform {
 public:
  HidrawPlatform() {
    std::vector<HidrawNode> nodes;
    error_ = Syscalls().enumerate(&nodes);
    if (error_ != 0) return;
    for (const HidrawNode& node : nodes) {
      devices_.push_back({node.vendorId, node.productId, node.devnode,
                          InterfacePath(node.vendorId, node.productId, node.sysname)});
    }
  }

  int Error() const override { return error_; }
  const std::vector<DeviceInfo>& Devices() const override { return devices_; }

  std::unique_ptr<PlatformDevice> Open(const DeviceInfo& device, int* error) override {
    int fd = Syscalls().open(device.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    int cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0) {
      *error = errno;
      Syscalls().close(fd);
      return nullptr;
    }
    auto opened = std::make_unique<HidrawDevice>(fd, cancelFd);
    uint16_t vendor = 0, product = 0;
    if (!opened->RawInfo(&vendor, &product)) {
      *error = opened->LastError();
      return nullptr;
    }
    if (vendor != device.vendorId || product != device.productId) {
      *error = ENODEV;  // the node now belongs to another device
      return nullptr;
    }
    return opened;
  }

 private:
  int error_ = 0;
  std::vector<DeviceInfo> devices_;
};

}  // namespace

std::unique_ptr<Platform> MakeHidrawPlatform() { return std::make_unique<HidrawPlatform>(); }

}  // namespace hidlink
