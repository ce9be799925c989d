// Auto import as the program runs it: both readers through the real libHidlink.so against the
// simulated instrument, every result stored through the record store's AddDataIfNew on a real
// SQLCipher database, and the status texts the window shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hid_read.h"
#include "hid_test_support.h"
#include "program_folder.h"
#include "read_status.h"
#include "recording_callback.h"
#include "vorlix/recstore_client.h"

namespace {

// The program's side of the readers: stores each result unless it is stored already, and keeps
// the status text.
class StoringCallback : public RecordingCallback {
 public:
  StoreOutcome OnResult(TestRecord* record) override {
    // The base class keeps a copy for Records(); then ID is cleared before the record goes to the
    // store.
    RecordingCallback::OnRecord(record);
    record->ID = 0;
    // A store without AddDataIfNew counts every result as not stored; the returned outcome feeds
    // the new, already stored and not stored counts of the read summary.
    switch (store_->AddDataIfNew != nullptr ? store_->AddDataIfNew(record) : AddFailed) {
      case AddedNew: return StoreOutcome::Added;
      case AlreadyStored: return StoreOutcome::AlreadyStored;
      default: return StoreOutcome::Failed;
    }
  }
  void OnProgress(const char* productId, int index, int total) override {
    status.OnProgress(productId, index, total);
  }
  void OnReadEnded(const ReadSummary& summary) override {
    status.OnReadEnded(summary);
    RecordingCallback::OnReadEnded(summary);
  }

  // Auto import: start both readers; the status names what started.
  void AutoImport(HidRead& a, HidRead& b) {
    std::vector<std::string> started;
    for (HidRead* reader : {&a, &b}) {
      // A reader that fails to start is left out, so the status lists only readers that started.
      if (reader->Start()) started.push_back(reader->ProductId());
    }
    status.ImportStarted(started);
  }

  long StoredRecords() {
    struct Counter : DataCallBack {
      long n = 0;
      void OnRecordFound(TestRecord*) override { ++n; }
    } counter;
    // An early start date with every other criterion zeroed makes the search count every stored
    // result.
    SearchCriteria all = {};
    vorlix::CopyField(all.StartDate, "1900/01/01");
    store_->SearchData(&counter, &all);
    return counter.n;
  }

  ReadStatus status;

 private:
  vorlix::RecstoreClient store_;
};

std::string DemoScenario() {
  return vorlix::testing::ReadFile(vorlix::testing::DistFolder() + "sim/demo.scenario");
}

class HidImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vorlix::testing::CopyFromDist("items/items.xml"));
    ASSERT_FALSE(DemoScenario().empty());
    const std::string db = vorlix::testing::ScratchFolder() + "db/item.db";
    // Removing the database and its WAL and SHM files gives each test an empty store.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
  }
  // Unsetting the variable keeps later tests from reading the scenario.
  void TearDown() override { unsetenv("VORLIX_HID_SIM"); }
};

TEST_F(HidImportTest, TwoImportsOfTheDemoStoreEachResultOnce) {
  hidtest::UseScenario(DemoScenario());
  StoringCallback program;
  HidRead reader0201("0201", &program);
  HidRead reader0101("0101", &program);
  program.AutoImport(reader0201, reader0101);
  // WaitEnded counts endings across imports, so it is 2 after the first import and 4 after the
  // second.
  ASSERT_TRUE(program.WaitEnded(2));
  // 66 is the 36 results of 0201 plus the 30 of 0101.
  EXPECT_EQ(program.StoredRecords(), 66);
  EXPECT_EQ(program.status.Text(),
            "Instrument 0201: 36 results read, 36 new, 0 already stored; "
            "Instrument 0101: 30 results read, 30 new, 0 already stored");

  program.AutoImport(reader0201, reader0101);
  // Right after starting, ImportStarted has replaced the previous end texts with the bare progress
  // texts.
  EXPECT_EQ(program.status.Text(), "Reading instrument 0201; Reading instrument 0101");
  ASSERT_TRUE(program.WaitEnded(4));
  EXPECT_EQ(program.Records().size(), 132u) << "both imports read everything";
  EXPECT_EQ(program.StoredRecords(), 66) << "and stored nothing twice";
  EXPECT_EQ(program.status.Text(),
            "Instrument 0201: 36 results read, 0 new, 36 already stored; "
            "Instrument 0101: 30 results read, 0 new, 30 already stored");
}

TEST_F(HidImportTest, ResultsAddedBetweenTwoReadingsAreTheOnlyNewOnes) {
  std::string scenario = DemoScenario();
  // The new line goes right after the 14-character header "[device 0201]\n", so that device
  // reports 6 results on the first read and 36 on the second.
  scenario.insert(scenario.find("[device 0201]\n") + 14, "count_by_read = 6 36\n");
  hidtest::UseScenario(scenario);
  StoringCallback program;
  HidRead reader0201("0201", &program);
  HidRead reader0101("0101", &program);
  program.AutoImport(reader0201, reader0101);
  ASSERT_TRUE(program.WaitEnded(2));
  EXPECT_EQ(program.status.TextOf("0201"), "Instrument 0201: 6 results read, 6 new, 0 already stored");
  program.AutoImport(reader0201, reader0101);
  ASSERT_TRUE(program.WaitEnded(4));
  // Of 36 results, the 6 stored by the first import are found again, leaving 30 new.
  EXPECT_EQ(program.status.TextOf("0201"), "Instrument 0201: 36 results read, 30 new, 6 already stored");
  EXPECT_EQ(program.StoredRecords(), 66);

  hidtest::UseScenario("# nothing attached\n");
  program.AutoImport(reader0201, reader0101);
  // With nothing attached no reader starts, and the empty start list shows the no-instrument text.
  EXPECT_EQ(program.status.Text(), "No instrument found");
}

}  // namespace
