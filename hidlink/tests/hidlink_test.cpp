// The device access library through its five exports, loaded by name as the program loads it,
// against the simulated instrument.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hid_test_support.h"
#include "hidlink.h"
#include "vorlix/library.h"

namespace {

// The pointer types come from the exports' own declarations, so a signature change fails to
// compile instead of being called wrongly.
struct Hidlink {
  void* module = nullptr;
  decltype(&::ConnectDevice) Connect = nullptr;
  decltype(&::WriteToDevice) Write = nullptr;
  decltype(&::ReadFromDevice) Read = nullptr;
  decltype(&::DisConnectDevice) Disconnect = nullptr;
  decltype(&::EnableDeviceLog) EnableLog = nullptr;

  Hidlink() {
    // The module may come back null; SetUp asserts on it before any test uses the pointers.
    module = vorlix::LoadLibraryByName("Hidlink");
    const vorlix::EntryName entries[] = {
        {reinterpret_cast<void**>(&Connect), "ConnectDevice"},
        {reinterpret_cast<void**>(&Write), "WriteToDevice"},
        {reinterpret_cast<void**>(&Read), "ReadFromDevice"},
        {reinterpret_cast<void**>(&Disconnect), "DisConnectDevice"},
        {reinterpret_cast<void**>(&EnableLog), "EnableDeviceLog"},
    };
    vorlix::BindEntries(module, entries, 5);
  }
  ~Hidlink() { vorlix::FreeLibrary(module); }
};

Hidlink& Lib() {
  // The library is loaded once, on first use, and shared by all tests; it is freed when static
  // objects are destroyed at exit.
  static Hidlink lib;
  return lib;
}

// A command frame as the reader builds it: report number, code, model, index, checksum.
std::vector<uint8_t> Command(uint8_t code, uint8_t model, int index = 0) {
  // Bytes 5 and 6 hold the index high byte first. Example: Command(0x03, 2) sums to 5, so frame[8]
  // is 0x05, the same frame that WriteLinesCarryTheDumpAndTheResult writes by hand.
  std::vector<uint8_t> frame = {0, code, model, 0, 0, static_cast<uint8_t>(index >> 8),
                                static_cast<uint8_t>(index & 0xff), 0, 0};
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) sum += frame[i];
  frame[8] = static_cast<uint8_t>(sum);
  return frame;
}

bool ChecksumOk(const uint8_t* frame, int n) {
  unsigned sum = 0;
  for (int i = 0; i < n - 1; ++i) sum += frame[i];
  // The last byte must equal the low eight bits of the sum of all the others; n is checked after
  // the loop, which never runs for n = 0 anyway.
  return n > 0 && frame[n - 1] == static_cast<uint8_t>(sum);
}

const char kTwoModels[] =
    "[device 0201]\n"
    "info = VX-2000 FW 2.1\n"
    "name = VX-2000\n"
    "result = 2021/03/09 14:05:42 12.5 17 2 1 0 3\n"
    "[device 0a01]\n"
    "name = other\n";

class HidlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Lib().module, nullptr);
    ASSERT_NE(Lib().Connect, nullptr);
    ASSERT_NE(Lib().EnableLog, nullptr);
    // Every test starts from a freshly written scenario file; TearDown unsets the variable so no
    // scenario leaks into the next test.
    hidtest::UseScenario(kTwoModels);
  }
  void TearDown() override { unsetenv("VORLIX_HID_SIM"); }
};

struct ConnectCase {
  const char* label;
  int kind;
  const char* vendor;
  const char* product;
  bool opens;
};

TEST_F(HidlinkTest, ConnectMatchesIdentifiersPerTransport) {
  const std::string tooLong(260, 'c');
  // "c2421" opens only for the data pipe, because PathMatches compares four characters, whereas
  // the control channel needs exactly four hex digits. A 260-character identifier is refused by
  // MakeTransport before any path is examined.
  const ConnectCase cases[] = {
      {"attribute match", 1, "c242", "0201", true},
      {"identifiers are lowered", 1, "C242", "0A01", true},
      {"whole four-digit texts", 1, "c242", "201", false},
      {"absent model", 1, "c242", "0101", false},
      {"path match", 0, "c242", "0201", true},
      {"path compares four characters", 0, "c2421", "0201", true},
      {"path with other product", 0, "c242", "0101", false},
      {"unknown kind", 2, "c242", "0201", false},
      {"null identifier", 1, nullptr, "0201", false},
      {"identifier too long", 1, tooLong.c_str(), "0201", false},
      {"identifier too long for paths", 0, "c242", tooLong.c_str(), false},
  };
  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c.label);
    HidHandle handle = Lib().Connect(c.kind, c.vendor, c.product);
    EXPECT_EQ(handle != 0, c.opens);
    // Failed cases disconnect handle 0 as well, so disconnecting 0 must do no harm.
    Lib().Disconnect(handle);
  }
}

TEST_F(HidlinkTest, AnswersTheProtocolOnBothTransports) {
  for (int kind : {1, 0}) {
    SCOPED_TRACE(kind);
    HidHandle handle = Lib().Connect(kind, "c242", "0201");
    ASSERT_NE(handle, 0u);
    std::vector<uint8_t> count = Command(0x10, 2);
    ASSERT_TRUE(Lib().Write(handle, count.data(), 9, 3000));
    uint8_t buffer[4096] = {};
    int n = Lib().Read(handle, buffer, sizeof(buffer), 3000);
    // Both transports deliver the same 65-byte answer.
    ASSERT_EQ(n, 65);  // report number byte + 64-byte report
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(ChecksumOk(buffer, n));
    // The big-endian value at bytes 4 and 5 of the answer.
    EXPECT_EQ(buffer[4] * 256 + buffer[5], 1);
    // Nothing asked, nothing answered: the read times out empty.
    EXPECT_EQ(Lib().Read(handle, buffer, sizeof(buffer), 50), 0);
    Lib().Disconnect(handle);
  }
}

TEST_F(HidlinkTest, HandlesAreIndependentAndDieWithDisconnect) {
  HidHandle first = Lib().Connect(1, "c242", "0201");
  HidHandle second = Lib().Connect(1, "c242", "0201");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  Lib().Disconnect(first);

  hidtest::LogWatch log;
  std::vector<uint8_t> info = Command(0x03, 2);
  uint8_t buffer[4096];
  // Once disconnected, the handle fails every operation; none of these calls, nor handle 0, may
  // write a log line.
  EXPECT_FALSE(Lib().Write(first, info.data(), 9, 3000));
  EXPECT_EQ(Lib().Read(first, buffer, sizeof(buffer), 10), 0);
  Lib().EnableLog(first, true);
  Lib().Disconnect(first);
  EXPECT_FALSE(Lib().Write(0, info.data(), 9, 3000));
  EXPECT_TRUE(log.Lines().empty()) << "a handle that is not registered writes no line";

  ASSERT_TRUE(Lib().Write(second, info.data(), 9, 3000));
  int n = Lib().Read(second, buffer, sizeof(buffer), 3000);
  ASSERT_EQ(n, 65);
  // The answer carries the scenario's info text as a NUL-terminated string from byte 4.
  EXPECT_STREQ(reinterpret_cast<char*>(buffer + 4), "VX-2000 FW 2.1");
  Lib().Disconnect(second);
}

TEST_F(HidlinkTest, WriteLinesCarryTheDumpAndTheResult) {
  HidHandle handle = Lib().Connect(1, "c242", "0201");
  ASSERT_NE(handle, 0u);
  hidtest::LogWatch log;
  const uint8_t frame[9] = {0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05};
  ASSERT_TRUE(Lib().Write(handle, frame, 9, 3000));
  // The library's own lines appear without EnableLog; only the transport's traffic lines wait for
  // it.
  EXPECT_TRUE(log.Contains("WriteToDevice 57 hid send 00 03 02 00 00 00 00 00 05 "));
  EXPECT_TRUE(log.Contains("WriteToDevice 60 发送hid 数据成功"));
  EXPECT_FALSE(log.Contains("HidUSBDDK::WritePipe")) << "traffic lines start switched off";

  Lib().EnableLog(handle, true);
  ASSERT_TRUE(Lib().Write(handle, frame, 9, 3000));
  EXPECT_TRUE(log.Contains("HidUSBDDK::WritePipe 198 发送 成功 长度9，数据 00 03 02 00 00 00 00 00 05 "));
  Lib().Disconnect(handle);
}

TEST_F(HidlinkTest, LongReadLineIsSplitIntoLogLines) {
  HidHandle handle = Lib().Connect(1, "c242", "0201");
  ASSERT_NE(handle, 0u);
  Lib().EnableLog(handle, true);
  hidtest::LogWatch log;
  uint8_t buffer[4096] = {};
  // The 20 ms read times out, yet the control channel dumps all 4096 bytes of the buffer.
  EXPECT_EQ(Lib().Read(handle, buffer, sizeof(buffer), 20), 0);
  std::vector<hidtest::LogLine> lines = log.Matching("HidUSBDDK::ReadPipe 182 ");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].text.rfind("HidUSBDDK::ReadPipe 182 读取 失败 长度4096，数据 00 00 ", 0), 0u);
  size_t dumped = 0;
  for (const hidtest::LogLine& line : lines) {
    EXPECT_LT(line.text.size(), 4096u);
    size_t from = line.text.find("数据 ");
    from = from == std::string::npos ? strlen("HidUSBDDK::ReadPipe 182 ") : from + strlen("数据 ");
    // Dump characters are counted after "数据 " on the first line and after the repeated prefix on
    // the others; each byte takes three characters ("00 "), hence 4096 × 3, and the line-length
    // check forces at least three lines.
    dumped += line.text.size() - from;
  }
  EXPECT_EQ(dumped, 4096u * 3) << "every byte of the requested buffer is dumped once";
  Lib().Disconnect(handle);
}

TEST_F(HidlinkTest, Win32TransportRefusesOverlongWrites) {
  HidHandle handle = Lib().Connect(0, "c242", "0201");
  ASSERT_NE(handle, 0u);
  Lib().EnableLog(handle, true);
  hidtest::LogWatch log;
  uint8_t frame[10] = {};
  // Ten bytes exceed the 9-byte output report, so the write is refused before anything is logged.
  EXPECT_FALSE(Lib().Write(handle, frame, 10, 3000));  // the output report is 9 bytes
  EXPECT_FALSE(log.Contains("HidUsbWin32"));
  // A short frame is padded to the whole report.
  const uint8_t shortFrame[2] = {0x00, 0x03};
  EXPECT_TRUE(Lib().Write(handle, shortFrame, 2, 3000));
  EXPECT_TRUE(log.Contains("HidUsbWin32::WritePipe 430 读取数据 成功 长度9，数据 00 03 00 00 00 00 00 00 00 "));
  Lib().Disconnect(handle);
}

TEST_F(HidlinkTest, OpenAndFailureLinesOfBothTransports) {
  hidtest::LogWatch log;
  HidHandle ddk = Lib().Connect(1, "c242", "0a01");
  ASSERT_NE(ddk, 0u);
  // Kind 1 logs each interface it examines, the non-matching 0201 as well as the matching 0a01.
  EXPECT_TRUE(log.Contains("src pid=0a01 vid=c242 tag pid=0201 vid=c242"));
  EXPECT_TRUE(log.Contains("src pid=0a01 vid=c242 tag pid=0a01 vid=c242"));
  EXPECT_TRUE(log.Contains("加载到正确的设备"));
  Lib().Disconnect(ddk);

  EXPECT_EQ(Lib().Connect(0, "c242", "0101"), 0u);
  std::vector<hidtest::LogLine> errors = log.Matching("HidUsbWin32::ErrorReport 43 ");
  // A failed path search on kind 0 gives exactly one error line.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].level, "error");
  EXPECT_NE(errors[0].text.find("--Cannot find a device during enumeration!"), std::string::npos);

  hidtest::UseScenario("[device 0201\n");
  EXPECT_EQ(Lib().Connect(0, "c242", "0201"), 0u);
  EXPECT_TRUE(log.Contains("--Failed to open device handle!"));

  hidtest::UseScenario(kTwoModels);
  HidHandle win32 = Lib().Connect(0, "c242", "0201");
  ASSERT_NE(win32, 0u);
  Lib().EnableLog(win32, true);
  uint8_t buffer[4096];
  // 64 bytes is too small, so nothing is read and no error line is written; the full-size read
  // then times out and logs both the error and an empty dump.
  EXPECT_EQ(Lib().Read(win32, buffer, 64, 10), 0);  // smaller than the 65-byte input report
  EXPECT_FALSE(log.Contains("--ReadPipe fail"));
  EXPECT_EQ(Lib().Read(win32, buffer, sizeof(buffer), 10), 0);
  EXPECT_TRUE(log.Contains("--ReadPipe fail"));
  EXPECT_TRUE(log.Contains("HidUsbWin32::ReadPipe 480 读取数据 失败 长度0，数据 "));
  Lib().Disconnect(win32);
}

TEST_F(HidlinkTest, UnpluggedDeviceFailsWritesWithTheSystemText) {
  hidtest::UseScenario("[device 0201]\nunplug = 2\n");
  HidHandle handle = Lib().Connect(1, "c242", "0201");
  ASSERT_NE(handle, 0u);
  std::vector<uint8_t> info = Command(0x03, 2);
  uint8_t buffer[4096];
  // With this scenario the first exchange is answered; each of the three later writes fails and
  // logs the system's text for ENODEV.
  ASSERT_TRUE(Lib().Write(handle, info.data(), 9, 3000));
  EXPECT_EQ(Lib().Read(handle, buffer, sizeof(buffer), 3000), 65);
  hidtest::LogWatch log;
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_FALSE(Lib().Write(handle, info.data(), 9, 3000));
    EXPECT_EQ(Lib().Read(handle, buffer, sizeof(buffer), 3000), 0);
  }
  std::vector<hidtest::LogLine> failures = log.Matching("WriteToDevice 64 发送hid 数据失败 ");
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].text.find("No such device"), std::string::npos) << failures[0].text;
  Lib().Disconnect(handle);
}

TEST_F(HidlinkTest, FaultsOfTheScenarioReachTheFrames) {
  hidtest::UseScenario("[device 0101]\nbad_checksum = 1\nno_answer = 2\n");
  HidHandle handle = Lib().Connect(1, "c242", "0101");
  ASSERT_NE(handle, 0u);
  std::vector<uint8_t> info = Command(0x03, 1);
  uint8_t buffer[4096];
  // With this scenario the first answer carries a wrong checksum, the second command gets no
  // answer, and later commands are answered correctly.
  ASSERT_TRUE(Lib().Write(handle, info.data(), 9, 3000));
  int n = Lib().Read(handle, buffer, sizeof(buffer), 3000);
  ASSERT_EQ(n, 65);
  EXPECT_FALSE(ChecksumOk(buffer, n));
  ASSERT_TRUE(Lib().Write(handle, info.data(), 9, 3000));
  EXPECT_EQ(Lib().Read(handle, buffer, sizeof(buffer), 100), 0);
  // A frame with a wrong checksum is not a command: no answer.
  std::vector<uint8_t> bad = Command(0x03, 1);
  // Flipping the low bit breaks the checksum; the frame is still written, but the instrument
  // ignores it.
  bad[8] ^= 1;
  ASSERT_TRUE(Lib().Write(handle, bad.data(), 9, 3000));
  EXPECT_EQ(Lib().Read(handle, buffer, sizeof(buffer), 100), 0);
  ASSERT_TRUE(Lib().Write(handle, info.data(), 9, 3000));
  n = Lib().Read(handle, buffer, sizeof(buffer), 3000);
  ASSERT_EQ(n, 65);
  EXPECT_TRUE(ChecksumOk(buffer, n));
  Lib().Disconnect(handle);
}

TEST_F(HidlinkTest, BrokenOrMissingScenarioConnectsNothing) {
  hidtest::UseScenario("[device 0201]\nresult = 2021/03/09 14:05:42 12.5\n");
  hidtest::LogWatch log;
  // A result line with too few fields makes the scenario unusable, so nothing connects, and the
  // parse message names the line.
  EXPECT_EQ(Lib().Connect(1, "c242", "0201"), 0u);
  EXPECT_TRUE(log.Contains("line 2: result needs"));
  setenv("VORLIX_HID_SIM", "/nonexistent/vorlix.scenario", 1);
  EXPECT_EQ(Lib().Connect(0, "c242", "0201"), 0u);
  // Without the simulator the hidraw platform is used; this machine has no such instrument.
  unsetenv("VORLIX_HID_SIM");
  EXPECT_EQ(Lib().Connect(1, "c242", "0201"), 0u);
}

TEST_F(HidlinkTest, DisconnectWakesAReadOnAnotherThread) {
  HidHandle handle = Lib().Connect(1, "c242", "0201");
  ASSERT_NE(handle, 0u);
  std::atomic<int> result{-1};
  std::thread reader([&] {
    uint8_t buffer[4096];
    result = Lib().Read(handle, buffer, sizeof(buffer), 60000);
  });
  // The 50 ms pause lets the reader block first; if Disconnect came first, the read of a dead
  // handle would return 0 anyway.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Lib().Disconnect(handle);
  reader.join();  // would take a minute if the read were not woken
  EXPECT_EQ(result.load(), 0);
}

TEST_F(HidlinkTest, TableIsSafeUnderConcurrentConnectTransferAndDisconnect) {
  std::atomic<bool> stop{false};
  std::atomic<int> answers{0};
  HidHandle shared = Lib().Connect(1, "c242", "0201");
  ASSERT_NE(shared, 0u);
  std::thread transfers([&] {
    std::vector<uint8_t> info = Command(0x03, 2);
    uint8_t buffer[4096];
    while (!stop) {
      if (Lib().Write(shared, info.data(), 9, 3000) && Lib().Read(shared, buffer, sizeof(buffer), 3000) == 65) {
        ++answers;
      }
    }
  });
  std::vector<std::thread> churn;
  for (int t = 0; t < 2; ++t) {
    churn.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        // i % 2 alternates the two transports while the shared handle keeps transferring.
        HidHandle h = Lib().Connect(i % 2, "c242", "0201");
        EXPECT_NE(h, 0u);
        Lib().EnableLog(h, false);
        Lib().Disconnect(h);
        Lib().Disconnect(h);  // a second disconnect is ignored
      }
    });
  }
  for (std::thread& t : churn) t.join();
  // The transfers must overlap the churn and succeed; on a loaded machine the transfer thread
  // may only get going late, so let it show some answers before ending it.
  for (int i = 0; i < 6000 && answers.load() < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop = true;
  transfers.join();
  EXPECT_GE(answers.load(), 20);
  Lib().Disconnect(shared);
}

}  // namespace
