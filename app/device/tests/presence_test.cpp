// The presence watch against a fake udev: the hidraw call table's enumeration and watch entries
// are replaced, so plugging and unplugging are a list change and a wake-up on the watch's
// descriptor, as udev's monitor gives them.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "hid_test_support.h"
#include "instrument_presence.h"
#include "linux/hidraw_syscalls.h"

namespace {

using Models = std::vector<std::string>;

// The fake udev: the present nodes and the monitor's descriptor.
struct FakeUdev {
  // Guards `nodes`, because the enumerate entry reads the list from the watch thread while the
  // test changes it.
  std::mutex mutex;
  std::vector<hidlink::HidrawNode> nodes;
  // An eventfd opened by the watch entry and set back to -1 by unwatch; the test checks this after
  // Stop.
  int monitorFd = -1;
  // When false, the watch entry returns -1 so that opening the watch fails.
  bool canWatch = true;

  // The list is changed, and its lock released, before the wake-up is written. This way the watch
  // thread sees the new list when it enumerates.
  void Plug(const char* sysname, uint16_t vendor, uint16_t product) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      nodes.push_back({std::string("/dev/") + sysname, sysname, vendor, product});
    }
    Event();
  }
  void Unplug(const char* sysname) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (size_t i = 0; i < nodes.size(); ++i) {
        // Removes every node with this sysname.
        if (nodes[i].sysname == sysname) nodes.erase(nodes.begin() + static_cast<long>(i));
      }
    }
    Event();
  }
  // Writing 8 bytes adds 1 to the eventfd's counter, which makes the descriptor readable and wakes
  // the watch thread.
  void Event() {
    uint64_t one = 1;
    ASSERT_EQ(write(monitorFd, &one, sizeof(one)), 8);
  }
};

// The fixture points this at its fake for each test and clears it afterwards. The table's lambdas
// capture nothing, so they reach the fake through this pointer.
FakeUdev* g_udev = nullptr;

hidlink::HidrawSyscalls FakeTable() {
  // Starts from the system table, so only the enumeration and watch entries below are faked.
  hidlink::HidrawSyscalls table = hidlink::SystemSyscalls();
  table.enumerate = [](std::vector<hidlink::HidrawNode>* out) {
    std::lock_guard<std::mutex> lock(g_udev->mutex);
    *out = g_udev->nodes;
    return 0;
  };
  table.watch = [](void** watch) {
    *watch = g_udev;
    if (!g_udev->canWatch) return -1;
    // EFD_NONBLOCK lets the drain read return at once when the counter is already zero.
    g_udev->monitorFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return g_udev->monitorFd;
  };
  table.drainWatch = [](void*) {
    uint64_t count;
    // Reading an eventfd returns its counter and resets it to zero, so several queued events are
    // cleared at once.
    ssize_t ignored = read(g_udev->monitorFd, &count, sizeof(count));
    (void)ignored;
  };
  table.unwatch = [](void*) {
    // Closes the descriptor and marks the watch closed with -1, which the first test checks after
    // Stop.
    if (g_udev->monitorFd >= 0) close(g_udev->monitorFd);
    g_udev->monitorFd = -1;
  };
  return table;
}

// Collects the reports of the watch thread.
struct Reports {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Models> seen;

  // Each report is stored and every waiter is woken.
  InstrumentPresence::Changed Function() {
    return [this](const Models& models) {
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(models);
      changed.notify_all();
    };
  }
  // Waits (guarding against a hang) for report number `n`, counted from 1.
  Models Wait(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() >= n; })) {
      return {"(no report)"};
    }
    // Returns the n-th report. On timeout it returns "(no report)" instead, so the comparison
    // fails and shows that value rather than the test hanging.
    return seen[n - 1];
  }
};

class PresenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the simulator setting, so the presence watch goes through the faked table.
    unsetenv("VORLIX_HID_SIM");
    g_udev = &udev_;
  }
  void TearDown() override { g_udev = nullptr; }

  FakeUdev udev_;
  hidlink::ScopedSyscalls table_{FakeTable()};
};

TEST_F(PresenceTest, FollowsPlugAndUnplugOfTheInstrumentsOnly) {
  // The vendor 0x046d is not an instrument's, so the first report lists no models.
  udev_.nodes = {{"/dev/hidraw0", "hidraw0", 0x046d, 0xc52b}};  // a mouse
  Reports reports;
  InstrumentPresence presence(reports.Function());
  ASSERT_TRUE(presence.Start());
  EXPECT_EQ(reports.Wait(1), Models{});
  EXPECT_EQ(InstrumentPresence::Text(presence.Models()), "No instrument attached");

  udev_.Plug("hidraw3", 0xc242, 0x0201);
  EXPECT_EQ(reports.Wait(2), Models{"0201"});
  udev_.Plug("hidraw4", 0xc242, 0x0101);
  // The models come back sorted, even though 0201 was plugged in first.
  EXPECT_EQ(reports.Wait(3), (Models{"0101", "0201"}));
  EXPECT_EQ(InstrumentPresence::Text(presence.Models()), "Instruments 0101 and 0201 attached");
  udev_.Plug("hidraw5", 0x046d, 0xc077);  // not ours: no report
  udev_.Unplug("hidraw3");
  // Plugging in the non-instrument gave no report, so report 4 comes from unplugging hidraw3.
  EXPECT_EQ(reports.Wait(4), Models{"0101"});
  EXPECT_EQ(InstrumentPresence::Text(presence.Models()), "Instrument 0101 attached");
  presence.Stop();
  EXPECT_EQ(udev_.monitorFd, -1) << "the watch is closed";
  std::lock_guard<std::mutex> lock(reports.mutex);
  // Exactly four reports: the start, the two instrument plugs and the unplug.
  EXPECT_EQ(reports.seen.size(), 4u);
}

TEST_F(PresenceTest, WithoutAWatchTheModelsAreListedOnce) {
  udev_.canWatch = false;
  udev_.nodes = {{"/dev/hidraw3", "hidraw3", 0xc242, 0x0201}};
  Reports reports;
  InstrumentPresence presence(reports.Function());
  // Start returns false when no watch can be opened, but it still reports the present models once.
  EXPECT_FALSE(presence.Start());
  EXPECT_EQ(reports.Wait(1), Models{"0201"});
}

TEST_F(PresenceTest, TheSimulatedInstrumentsArePresent) {
  // The 0a01 section has a different vendor, so only 0101 and 0201 are reported.
  hidtest::UseScenario("[device 0201]\n[device 0101]\n[device 0a01]\nvendor = abcd\n");
  Reports reports;
  InstrumentPresence presence(reports.Function());
  EXPECT_TRUE(presence.Start());
  EXPECT_EQ(reports.Wait(1), (Models{"0101", "0201"}));
  unsetenv("VORLIX_HID_SIM");
}

}  // namespace
