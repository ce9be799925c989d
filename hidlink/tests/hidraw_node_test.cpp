// The hidraw backend as it runs on hardware, against a fake hidraw node: the backend's system
// call table is replaced by a node that behaves as the kernel's hidraw driver does for the
// instrument (report descriptor, raw info, output reports by ioctl or write, input reports
// without the report number byte, poll and hang-up) and answers through the simulated
// instrument's protocol engine. Enumeration, descriptor parsing, report numbers, output reports
// and the read path of the library's exports then run unchanged.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hid_test_support.h"
#include "hidlink.h"
#include "linux/hidraw_syscalls.h"
#include "hid_log.h"
#include "log_texts.h"
#include "sim/instrument.h"

namespace {

using hidlink::HidrawNode;

constexpr char kInstrumentNode[] = "/dev/hidraw7";
constexpr char kMouseNode[] = "/dev/hidraw2";

// The fake node. The call table takes plain functions, so they reach the node through Node().
class FakeNode {
 public:
  FakeNode() {
    instrument.productId = 0x0201;
    instrument.info = "VX-2000 FW 2.1.3";
    instrument.name = "VX-2000";
    instrument.serial = "VX2K-0042";
    hidlink::sim::StoredResult r;
    r.year = 2021;
    r.value = 12.5f;
    r.sample = 17;
    instrument.results = {r, r};
    descriptor = hidlink::sim::ReportDescriptor(instrument);
  }

  // Settings a test may change before connecting.
  hidlink::sim::Instrument instrument;
  std::vector<uint8_t> descriptor;
  int enumerateError = 0;
  int openError = 0;             // open of the instrument's node fails with this
  uint16_t rawInfoProduct = 0x0201;  // what HIDIOCGRAWINFO says the node is
  bool oldKernel = false;        // no HIDIOCSOUTPUT (before 5.11)

  void Unplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    unplugged_ = true;
  }

  // The calls the backend made on the node, in order: "open", "ioctl RDESCSIZE", "write 9", ...
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int OpenDescriptors() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(fds_.size());
  }

  // ---- the call table ----

  static int Open(const char* path, int flags);
  static int Close(int fd);
  static int Ioctl(int fd, unsigned long request, void* argument);
  static ssize_t Read(int fd, void* buffer, size_t size);
  static ssize_t Write(int fd, const void* data, size_t size);
  static int Poll(pollfd* fds, nfds_t count, int timeoutMs);
  static int Enumerate(std::vector<HidrawNode>* out);
  static bool UsbAttribute(int fd, const char* name, std::string* out);

  static hidlink::HidrawSyscalls Table() {
    hidlink::HidrawSyscalls table = hidlink::SystemSyscalls();
    table.open = Open;
    table.close = Close;
    table.ioctl = Ioctl;
    table.read = Read;
    table.write = Write;
    table.poll = Poll;
    table.enumerate = Enumerate;
    table.usbAttribute = UsbAttribute;
    return table;
  }

 private:
  bool IsNode(int fd) {
    for (int f : fds_) {
      if (f == fd) return true;
    }
    return false;
  }

  // The device receives an output report as hidraw hands it over: report number first, which
  // for a device without numbered reports must be 0 and is not sent on the wire.
  ssize_t TakeReport(const uint8_t* data, size_t size) {
    if (unplugged_) return errno = ENODEV, -1;
    if (size != 9 || data[0] != 0) return errno = EINVAL, -1;
    std::vector<uint8_t> frame;
    if (hidlink::sim::AnswerCommand(instrument, data, static_cast<int>(size), &frame)) {
      frame.erase(frame.begin());  // hidraw reads carry no report number byte here
      answers_.push_back(std::move(frame));
    }
    return static_cast<ssize_t>(size);
  }

  std::mutex mutex_;
  std::vector<int> fds_;  // open descriptors of the node (real descriptors of /dev/null)
  std::deque<std::vector<uint8_t>> answers_;
  std::vector<std::string> calls_;
  bool unplugged_ = false;

};

FakeNode* g_node = nullptr;
FakeNode& Node() { return *g_node; }

int FakeNode::Open(const char* path, int flags) {
  FakeNode& n = Node();
  std::lock_guard<std::mutex> lock(n.mutex_);
  n.calls_.push_back(std::string("open ") + path);
  if (strcmp(path, kInstrumentNode) != 0) return errno = EACCES, -1;  // never ours to open
  if (n.openError != 0) return errno = n.openError, -1;
  if ((flags & O_ACCMODE) != O_RDWR || (flags & O_NONBLOCK) == 0) return errno = EINVAL, -1;
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  n.fds_.push_back(fd);
  return fd;
}

int FakeNode::Close(int fd) {
  FakeNode& n = Node();
  {
    std::lock_guard<std::mutex> lock(n.mutex_);
    for (size_t i = 0; i < n.fds_.size(); ++i) {
      if (n.fds_[i] == fd) {
        n.fds_.erase(n.fds_.begin() + static_cast<long>(i));
        n.calls_.push_back("close");
        break;
      }
    }
  }
  return ::close(fd);
}

int FakeNode::Ioctl(int fd, unsigned long request, void* argument) {
  FakeNode& n = Node();
  std::lock_guard<std::mutex> lock(n.mutex_);
  if (!n.IsNode(fd)) return errno = ENOTTY, -1;
  if (n.unplugged_) return errno = ENODEV, -1;
  if (request == HIDIOCGRDESCSIZE) {
    n.calls_.push_back("ioctl RDESCSIZE");
    *static_cast<int*>(argument) = static_cast<int>(n.descriptor.size());
    return 0;
  }
  if (request == HIDIOCGRDESC) {
    n.calls_.push_back("ioctl RDESC");
    auto* d = static_cast<hidraw_report_descriptor*>(argument);
    if (d->size > HID_MAX_DESCRIPTOR_SIZE) return errno = EINVAL, -1;
    memcpy(d->value, n.descriptor.data(), std::min<size_t>(d->size, n.descriptor.size()));
    return 0;
  }
  if (request == HIDIOCGRAWINFO) {
    n.calls_.push_back("ioctl RAWINFO");
    auto* info = static_cast<hidraw_devinfo*>(argument);
    info->bustype = BUS_USB;
    info->vendor = static_cast<int16_t>(n.instrument.vendorId);
    info->product = static_cast<int16_t>(n.rawInfoProduct);
    return 0;
  }
  if (_IOC_TYPE(request) == 'H' && _IOC_NR(request) == 0x0B) {  // HIDIOCSOUTPUT(len)
    const size_t size = _IOC_SIZE(request);
    n.calls_.push_back("ioctl SOUTPUT " + std::to_string(size));
    if (n.oldKernel) return errno = ENOTTY, -1;
    return n.TakeReport(static_cast<const uint8_t*>(argument), size) < 0 ? -1 : 0;
  }
  return errno = ENOTTY, -1;
}

ssize_t FakeNode::Read(int fd, void* buffer, size_t size) {
  FakeNode& n = Node();
  std::lock_guard<std::mutex> lock(n.mutex_);
  if (!n.IsNode(fd)) return errno = EBADF, -1;
  if (n.unplugged_) return errno = ENODEV, -1;
  if (n.answers_.empty()) return errno = EAGAIN, -1;
  std::vector<uint8_t> frame = std::move(n.answers_.front());
  n.answers_.pop_front();
  const size_t count = std::min(size, frame.size());  // hidraw cuts a report to the buffer
  memcpy(buffer, frame.data(), count);
  n.calls_.push_back("read " + std::to_string(count));
  return static_cast<ssize_t>(count);
}

ssize_t FakeNode::Write(int fd, const void* data, size_t size) {
  FakeNode& n = Node();
  std::lock_guard<std::mutex> lock(n.mutex_);
  if (!n.IsNode(fd)) return errno = EBADF, -1;
  n.calls_.push_back("write " + std::to_string(size));
  return n.TakeReport(static_cast<const uint8_t*>(data), size);
}

// poll() of hidraw: readable while a report waits, writable always, hang-up once unplugged. The
// other descriptors (the backend's wake-up eventfd) are polled for real.
int FakeNode::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  FakeNode& n = Node();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
      fds[i].revents = 0;
      bool node;
      {
        std::lock_guard<std::mutex> lock(n.mutex_);
        node = n.IsNode(fds[i].fd);
        if (node) {
          if (n.unplugged_) fds[i].revents = POLLHUP;
          else fds[i].revents = static_cast<short>(fds[i].events & (POLLOUT | (n.answers_.empty() ? 0 : POLLIN)));
        }
      }
      if (!node) ::poll(&fds[i], 1, 0);
      if (fds[i].revents != 0) ++ready;
    }
    if (ready > 0) return ready;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int FakeNode::Enumerate(std::vector<HidrawNode>* out) {
  FakeNode& n = Node();
  if (n.enumerateError != 0) return n.enumerateError;
  *out = {{kMouseNode, "hidraw2", 0x046d, 0xc52b},
          {kInstrumentNode, "hidraw7", n.instrument.vendorId, n.instrument.productId}};
  return 0;
}

bool FakeNode::UsbAttribute(int fd, const char* name, std::string* out) {
  FakeNode& n = Node();
  std::lock_guard<std::mutex> lock(n.mutex_);
  if (!n.IsNode(fd)) return false;
  if (strcmp(name, "serial") != 0) return false;
  *out = n.instrument.serial;
  return true;
}

std::vector<uint8_t> Command(uint8_t code, int index = 0) {
  std::vector<uint8_t> frame = {0, code, 2, 0, 0, static_cast<uint8_t>(index >> 8),
                                static_cast<uint8_t>(index & 0xff), 0, 0};
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) sum += frame[i];
  frame[8] = static_cast<uint8_t>(sum);
  return frame;
}

bool ChecksumOk(const uint8_t* frame, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n - 1; ++i) sum += frame[i];
  return n > 0 && frame[n - 1] == static_cast<uint8_t>(sum);
}

std::vector<std::string> Without(std::vector<std::string> calls, const std::string& prefix) {
  std::vector<std::string> kept;
  for (std::string& c : calls) {
    if (c.rfind(prefix, 0) != 0) kept.push_back(std::move(c));
  }
  return kept;
}

class HidrawNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VORLIX_HID_SIM");
    g_node = &node_;
    table_ = std::make_unique<hidlink::ScopedSyscalls>(FakeNode::Table());
  }
  void TearDown() override {
    table_.reset();
    g_node = nullptr;
  }

  FakeNode node_;
  std::unique_ptr<hidlink::ScopedSyscalls> table_;
};

TEST_F(HidrawNodeTest, BothKindsTalkToTheInstrumentAsOnHardware) {
  struct Row {
    int kind;
    bool oldKernel;
    std::vector<std::string> calls;  // on the node, reads left out
  } rows[] = {
      {HidKindControlChannel, false,
       {"open /dev/hidraw7", "ioctl RDESCSIZE", "ioctl RDESC", "ioctl RAWINFO", "ioctl SOUTPUT 9",
        "ioctl SOUTPUT 9", "close"}},
      // Before 5.11 the output report goes out through write().
      {HidKindControlChannel, true,
       {"open /dev/hidraw7", "ioctl RDESCSIZE", "ioctl RDESC", "ioctl RAWINFO", "ioctl SOUTPUT 9",
        "write 9", "ioctl SOUTPUT 9", "write 9", "close"}},
      // Two pipes on one node; full output reports on the write pipe.
      {HidKindDataPipe, false,
       {"open /dev/hidraw7", "ioctl RDESCSIZE", "ioctl RDESC", "ioctl RAWINFO", "open /dev/hidraw7",
        "ioctl RDESCSIZE", "ioctl RDESC", "ioctl RAWINFO", "write 9", "write 9", "close", "close"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind * 10 + row.oldKernel);
    FakeNode node;
    node.oldKernel = row.oldKernel;
    g_node = &node;
    HidHandle handle = ConnectDevice(row.kind, "C242", "0201");
    ASSERT_NE(handle, 0u);
    uint8_t buffer[4096];
    for (uint8_t code : {0x03, 0x10}) {
      std::vector<uint8_t> command = Command(code);
      ASSERT_TRUE(WriteToDevice(handle, command.data(), 9, 3000));
      memset(buffer, 0xee, sizeof(buffer));
      const int n = ReadFromDevice(handle, buffer, sizeof(buffer), 3000);
      ASSERT_EQ(n, 65) << "report number byte put back before the 64-byte report";
      EXPECT_EQ(buffer[0], 0);
      EXPECT_EQ(buffer[1], code);
      EXPECT_TRUE(ChecksumOk(buffer, n));
      if (code == 0x03) EXPECT_STREQ(reinterpret_cast<char*>(buffer + 4), "VX-2000 FW 2.1.3");
      if (code == 0x10) EXPECT_EQ(buffer[4] * 256 + buffer[5], 2);
    }
    EXPECT_EQ(ReadFromDevice(handle, buffer, sizeof(buffer), 20), 0) << "nothing asked, nothing read";
    DisConnectDevice(handle);
    EXPECT_EQ(Without(node.Calls(), "read"), row.calls);
    EXPECT_EQ(node.OpenDescriptors(), 0);
  }
}

TEST_F(HidrawNodeTest, ConnectFailsWithoutTouchingOtherDevices) {
  struct Row {
    const char* label;
    int enumerateError, openError;
    uint16_t rawInfoProduct;
    const char* product;
    const char* dataPipeError;  // the Error line of the data-pipe kind
  } rows[] = {
      {"udev cannot list the nodes", EACCES, 0, 0x0201, "0201", hidlink::texts::kNoDeviceList},
      {"no such product", 0, 0, 0x0201, "0101", hidlink::texts::kNotFound},
      {"node not openable", 0, EACCES, 0x0201, "0201", hidlink::texts::kOpenFailed},
      {"node now belongs to another device", 0, 0, 0x0a01, "0201", hidlink::texts::kOpenFailed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (int kind : {HidKindControlChannel, HidKindDataPipe}) {
      FakeNode node;
      node.enumerateError = row.enumerateError;
      node.openError = row.openError;
      node.rawInfoProduct = row.rawInfoProduct;
      g_node = &node;
      hidtest::LogWatch log;
      EXPECT_EQ(ConnectDevice(kind, "c242", row.product), 0u);
      for (const std::string& call : node.Calls()) EXPECT_NE(call, std::string("open ") + kMouseNode);
      EXPECT_EQ(node.OpenDescriptors(), 0);
      if (kind == HidKindDataPipe) EXPECT_TRUE(log.Contains(row.dataPipeError)) << kind;
    }
  }
}

TEST_F(HidrawNodeTest, UnplugAndDisconnectWakeAWaitingRead) {
  for (bool unplug : {true, false}) {
    SCOPED_TRACE(unplug);
    FakeNode node;
    g_node = &node;
    HidHandle handle = ConnectDevice(HidKindControlChannel, "c242", "0201");
    ASSERT_NE(handle, 0u);
    int received = -1;
    std::thread reader([&] {
      uint8_t buffer[4096];
      received = ReadFromDevice(handle, buffer, sizeof(buffer), 60000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (unplug) {
      node.Unplug();
    } else {
      DisConnectDevice(handle);
    }
    reader.join();  // a read of 60 s would hang the test here
    EXPECT_EQ(received, 0);
    if (unplug) {
      hidtest::LogWatch log;
      std::vector<uint8_t> command = Command(0x10);
      EXPECT_FALSE(WriteToDevice(handle, command.data(), 9, 3000));
      EXPECT_TRUE(log.Contains(hidlink::Narrow(hidlink::texts::kNotSent)));
      DisConnectDevice(handle);
    }
    EXPECT_EQ(node.OpenDescriptors(), 0);
  }
}

}  // namespace
