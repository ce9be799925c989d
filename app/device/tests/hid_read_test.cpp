// Whole reader runs through the real libHidlink.so against the simulated instrument.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hid_read.h"
#include "hid_test_support.h"
#include "program_folder.h"
#include "recording_callback.h"
#include "vorlix/library.h"

namespace {

// Code lists for the items file, in the order Flag, Channel, SampleType, Unit, Item. The expected
// records below take their analyte, sample type and unit texts from the last three lists by index.
// For example, the first 0101 result has type 1, unit 1 and item 3, which gives Plasma, ng/mL and
// SAA.
const char kItems[] =
    "<Items><Device id=\"0\" name=\"Instrument\">"
    "<Flag>Normal;Repeat</Flag><Channel>C1</Channel>"
    "<SampleType>Serum;Plasma;Whole blood</SampleType>"
    "<Unit>mg/L;ng/mL;ug/L</Unit>"
    "<Item>CRP;PCT;IL-6;SAA</Item>"
    "</Device></Items>";

// Both models with three results each; the expected records follow the scenario's rows.
const char kScenario[] =
    "[device 0201]\n"
    "info = VX-2000 FW 2.1.3\n"
    "name = VX-2000\n"
    "result = 2021/03/09 14:05:42  12.5   17  2  1  0  3\n"
    "result = 2021/03/10 08:00:01  0.25   18  1  0  2  0  1\n"
    "result = 2021/12/31 23:59:59  -3     255 0  9  9  9\n"
    "[device 0101]\n"
    "info = VX-1000\n"
    "name = VX-1000\n"
    "value11 = 1200\n"
    "value12 = 35\n"
    "result = 2021/03/09 14:05:42  12.5   17  2  1  1  3\n"
    "result = 2020/01/02 03:04:05  1500   1   3  2  2  1\n"
    "result = 2022/02/28 12:00:00  0.1    2   1  0  0  2\n";

// One expected record as C strings, compared field by field with EXPECT_STREQ. An empty string
// means the reader leaves that field empty.
struct Expected {
  const char *analyte, *sampleNum, *checkData, *unit, *checkTime, *sampleSource, *sampleType,
      *machineType;
};

// The 0201 results never carry a unit, even where the scenario row has a value in that column. The
// third row's indexes of 9 lie past every list's end, so its analyte and sample type come out
// empty. The check value is printed with six decimals, so -3 becomes -3.000000.
const Expected kModel0201[] = {
    {"SAA", "17", "12.500000", "", "2021/03/09 14:05:42", "2", "Plasma", "VX-2000"},
    {"CRP", "18", "0.250000", "", "2021/03/10 08:00:01", "1", "Serum", "VX-2000"},
    {"", "255", "-3.000000", "", "2021/12/31 23:59:59", "0", "", "VX-2000"},
};
// The 0101 rows map their columns to sample number, source, type index, unit index and item index.
// For example, "1 3 2 2 1" gives sample 1, source 3, Whole blood, ug/L and PCT.
const Expected kModel0101[] = {
    {"SAA", "17", "12.500000", "ng/mL", "2021/03/09 14:05:42", "2", "Plasma", "VX-1000"},
    {"PCT", "1", "1500.000000", "ug/L", "2020/01/02 03:04:05", "3", "Whole blood", "VX-1000"},
    {"IL-6", "2", "0.100000", "mg/L", "2022/02/28 12:00:00", "1", "Serum", "VX-1000"},
};

template <size_t N>
void ExpectRecords(const std::vector<TestRecord>& records, const Expected (&expected)[N]) {
  // ASSERT_EQ returns from this helper when the counts differ, so the loop below never indexes
  // past the end of `records`.
  ASSERT_EQ(records.size(), N);
  for (size_t i = 0; i < N; ++i) {
    // A failure then names the index of the record that did not match.
    SCOPED_TRACE(i);
    const TestRecord& r = records[i];
    const Expected& e = expected[i];
    // Every record the reader delivers is expected to leave ID at zero.
    EXPECT_EQ(r.ID, 0);
    EXPECT_STREQ(r.Analyte, e.analyte);
    EXPECT_STREQ(r.SampleNum, e.sampleNum);
    EXPECT_STREQ(r.CheckData, e.checkData);
    EXPECT_STREQ(r.Unit, e.unit);
    EXPECT_STREQ(r.CheckTime, e.checkTime);
    EXPECT_STREQ(r.SampleSource, e.sampleSource);
    EXPECT_STREQ(r.SampleType, e.sampleType);
    EXPECT_STREQ(r.MachineType, e.machineType);
  }
}

// Keeps the records of one machine type in their order of arrival. Two readers that share one
// callback interleave their records, so each model's list is filtered out before it is compared
// with its expected rows.
std::vector<TestRecord> OfModel(const std::vector<TestRecord>& records, const char* machineType) {
  std::vector<TestRecord> out;
  for (const TestRecord& r : records) {
    if (std::string(r.MachineType) == machineType) out.push_back(r);
  }
  return out;
}

// The test's own binding of the library; it is the same loaded instance the readers use, so a
// handle a reader closed is seen as not registered here.
bool HandleIsOpen(HidHandle handle) {
  // Static, so the library is looked up only once per test process; the comment above explains why
  // that loaded instance matters.
  static void* module = vorlix::LoadLibraryByName("Hidlink");
  // Binds WriteToDevice through the symbol looked up at run time, using the declared function type
  // for the cast.
  auto write = reinterpret_cast<decltype(&::WriteToDevice)>(vorlix::LookupSymbol(module, "WriteToDevice"));
  // A frame the instrument ignores (wrong checksum): registered handles take it, others refuse.
  const uint8_t ignored[9] = {0, 0x7f, 0, 0, 0, 0, 0, 0, 0};
  // The frame's last byte is 0, while the bytes before it sum to 0x7f, so the checksum does not
  // match. The result tells only whether the handle is still registered.
  return write(handle, ignored, 9, 100);
}

// Waits (with a guard against hangs) until the log shows `count` lines containing `part`.
bool WaitForLog(const hidtest::LogWatch& log, const std::string& part, size_t count) {
  // At 600 tries with 50 ms between them, the guard gives up after about 30 seconds.
  for (int i = 0; i < 600; ++i) {
    if (log.Matching(part).size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Before each test, SetUp writes the items file into the scratch folder and selects the default
// two-model scenario. TearDown clears VORLIX_HID_SIM, which the demo test sets directly.
class HidReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hidtest::WriteScratchFile("items/items.xml", kItems);
    hidtest::UseScenario(kScenario);
  }
  void TearDown() override { unsetenv("VORLIX_HID_SIM"); }

  RecordingCallback callback_;
};

TEST_F(HidReadTest, FullRunOfEachModelDeliversTheStoredResults) {
  {
    // The first reader lives in its own block, so it is destroyed before the second model's reader
    // starts.
    HidRead reader("0201", &callback_);
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(callback_.WaitFinished(1));
    ExpectRecords(callback_.Records(), kModel0201);
    EXPECT_EQ(callback_.Infos(), std::vector<std::string>{"VX-2000 FW 2.1.3"});
    EXPECT_EQ(callback_.Names(), std::vector<std::string>{"VX-2000"});
  }
  RecordingCallback second;
  HidRead reader("0101", &second);
  // The log watch starts before Start, so it sees every frame of the 0101 run.
  hidtest::LogWatch log;
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(second.WaitFinished(1));
  ExpectRecords(second.Records(), kModel0101);
  EXPECT_TRUE(log.Contains("hid send 00 11 01 00 00 00 00 00 12 "));
  EXPECT_TRUE(log.Contains("hid send 00 12 01 00 00 00 00 00 13 "));
  // Stopping a reader whose run has already finished must not report a second finish.
  reader.Stop();
  EXPECT_EQ(second.Finished(), 1);
}

TEST_F(HidReadTest, CountOfZeroFinishesWithoutRecords) {
  // A scenario with a name but no results gives a count of zero.
  hidtest::UseScenario("[device 0201]\nname = empty\n");
  HidRead reader("0201", &callback_);
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(callback_.WaitFinished(1));
  EXPECT_TRUE(callback_.Records().empty());
  EXPECT_EQ(callback_.Names(), std::vector<std::string>{"empty"});
}

TEST_F(HidReadTest, ModelOneWithOneRecordNeverSendsTheSecondValueCommand) {
  hidtest::UseScenario(
      "[device 0101]\nname = VX-1000\nresult = 2021/03/09 14:05:42 12.5 17 2 1 1 3\n");
  hidtest::LogWatch log;
  HidRead reader("0101", &callback_);
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(callback_.WaitFinished(1));
  reader.Stop();
  // The braced list deduces an array of one element, so N is 1 and exactly one record is expected.
  ExpectRecords(callback_.Records(), {kModel0101[0]});
  EXPECT_TRUE(log.Contains("hid send 00 11 01 "));
  EXPECT_FALSE(log.Contains("hid send 00 12 01 "));
}

// kScenario with `setting` added to the 0201 instrument.
std::string ScenarioWith(const std::string& setting) {
  std::string text = kScenario;
  // "name = VX-2000" appears only in the 0201 section, so the setting line is inserted into that
  // instrument alone.
  return text.insert(text.find("name = VX-2000"), setting + "\n");
}

TEST_F(HidReadTest, ADamagedAnswerIsAskedForAgainAndTheRunCompletes) {
  // Command 5 asks for the second result; its answer is corrupted.
  hidtest::UseScenario(ScenarioWith("bad_checksum = 5"));
  hidtest::LogWatch log;
  HidRead reader("0201", &callback_);
  ASSERT_TRUE(reader.Start());
  // WaitEnded is used because it counts OnReadEnded calls, whatever the outcome of the run.
  ASSERT_TRUE(callback_.WaitEnded(1));
  EXPECT_EQ(log.Matching("490 HidRead::DecodeData Read data  erro").size(), 1u);
  // Byte 6 of this frame is the result index (1, the second result), and its checksum is 0x13 +
  // 0x02 + 0x01 = 0x16. It is logged twice: the first request and the repeat after the damaged
  // answer.
  EXPECT_EQ(log.Matching("hid send 00 13 02 00 00 00 01 00 16 ").size(), 2u);
  ExpectRecords(callback_.Records(), kModel0201);
  EXPECT_EQ(callback_.Ends()[0].end, ReadEnd::Completed);
}

// Each fault ends the run on its own after three failed transfers in a row, with its reason and
// the tally so far; after the instrument is back, the next Start reads everything.
TEST_F(HidReadTest, StallAndUnplugEndTheReaderAndTheNextStartReadsAgain) {
  struct Row {
    const char* setting;
    ReadEnd end;
  } rows[] = {
      {"unplug = 5", ReadEnd::Unplugged},          // the write of result 2's command fails
      {"unplug_in_read = 5", ReadEnd::Unplugged},  // gone while its answer is awaited
      {"stall = 5", ReadEnd::Stalled},             // three reads time out
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    RecordingCallback callback;
    hidtest::UseScenario(ScenarioWith(row.setting));
    hidtest::LogWatch log;
    HidRead reader("0201", &callback);
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(callback.WaitEnded(1));
    // Only result 1 arrived before the fault, so each summary shows 3 in total, with 1 read and 1
    // added.
    std::vector<ReadSummary> ends = callback.Ends();
    EXPECT_EQ(ends[0].end, row.end);
    EXPECT_EQ(ends[0].total, 3);
    EXPECT_EQ(ends[0].read, 1);
    EXPECT_EQ(ends[0].added, 1);
    EXPECT_EQ(callback.EndModels(), std::vector<std::string>{"0201"});
    // A run that ends on a fault reports OnReadEnded but never OnFinished.
    EXPECT_EQ(callback.Finished(), 0);
    EXPECT_EQ(log.Matching("hid send 00 13 02 00 00 00 01 00 16 ").size(),
              static_cast<size_t>(HidRead::kFailuresToEnd)) << "asked again, then given up";
    EXPECT_FALSE(reader.Running());

    // The scenario is reset to the default one, so the instrument answers again for the restart.
    hidtest::UseScenario(kScenario);
    ASSERT_TRUE(reader.Start()) << "an ended reader starts again";
    ASSERT_TRUE(callback.WaitEnded(2));
    EXPECT_EQ(callback.Ends()[1].end, ReadEnd::Completed);
    std::vector<TestRecord> records = callback.Records();
    ASSERT_EQ(records.size(), 4u);
    // The first record came from the run that ended early, so it is skipped. The remaining three
    // must match the whole 0201 list.
    ExpectRecords(std::vector<TestRecord>(records.begin() + 1, records.end()), kModel0201);
  }
}

TEST_F(HidReadTest, ProgressAndEndOfBothModels) {
  // Both readers share one callback and run at once, so their progress events interleave.
  HidRead second("0201", &callback_);
  HidRead first("0101", &callback_);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(callback_.WaitEnded(2));
  std::vector<std::string> of0201, of0101;
  // The events are split by the four-character model prefix of each progress text.
  for (const std::string& p : callback_.Progress()) (p.compare(0, 4, "0201") == 0 ? of0201 : of0101).push_back(p);
  // Three results give four events, one before the first result and one after each result.
  const std::vector<std::string> expected0201 = {"0201 0/3", "0201 1/3", "0201 2/3", "0201 3/3"};
  const std::vector<std::string> expected0101 = {"0101 0/3", "0101 1/3", "0101 2/3", "0101 3/3"};
  EXPECT_EQ(of0201, expected0201);
  EXPECT_EQ(of0101, expected0101);
  // With this callback every result counts as added, so both summaries are expected to have
  // nothing already stored.
  for (const ReadSummary& s : callback_.Ends()) {
    EXPECT_EQ(s.end, ReadEnd::Completed);
    EXPECT_EQ(s.total, 3);
    EXPECT_EQ(s.read, 3);
    EXPECT_EQ(s.added, 3);
    EXPECT_EQ(s.alreadyStored, 0);
  }
  EXPECT_EQ(callback_.Finished(), 2);
}

// A callback that answers every result with a given outcome, in turn.
class OutcomeCallback : public RecordingCallback {
 public:
  // The outcomes to return, used in turn; they repeat from the start when the results outnumber
  // them.
  std::vector<StoreOutcome> outcomes;
  StoreOutcome OnResult(TestRecord* record) override {
    OnRecord(record);
    // OnRecord has already appended this result, so size() - 1 is its zero-based index. The three
    // results each get one of the three outcomes: AlreadyStored, Added, then Failed.
    return outcomes[(Records().size() - 1) % outcomes.size()];
  }
};

TEST_F(HidReadTest, TheSummaryCountsWhatTheProgramMadeOfEachResult) {
  OutcomeCallback callback;
  callback.outcomes = {StoreOutcome::AlreadyStored, StoreOutcome::Added, StoreOutcome::Failed};
  HidRead reader("0201", &callback);
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(callback.WaitEnded(1));
  const ReadSummary s = callback.Ends()[0];
  EXPECT_EQ(s.read, 3);
  EXPECT_EQ(s.added, 1);
  EXPECT_EQ(s.alreadyStored, 1);
  EXPECT_EQ(s.failed, 1);
}

TEST_F(HidReadTest, BothReadersRunAtOnceIntoOneCallback) {
  HidRead second("0201", &callback_);
  HidRead first("0101", &callback_);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(callback_.WaitFinished(2));
  // The records are separated by machine type, since the two readers deliver into one list.
  ExpectRecords(OfModel(callback_.Records(), "VX-2000"), kModel0201);
  ExpectRecords(OfModel(callback_.Records(), "VX-1000"), kModel0101);
}

TEST_F(HidReadTest, OnlyTheAttachedModelStarts) {
  hidtest::UseScenario("[device 0201]\nname = VX-2000\n");
  // The scenario has no 0101 section, so that reader must fail to start and keep a zero handle.
  HidRead absent("0101", &callback_);
  HidRead present("0201", &callback_);
  EXPECT_FALSE(absent.Start());
  EXPECT_EQ(absent.DeviceHandle(), 0u);
  // A product id of 300 characters is rejected: ProductId() comes back empty and Start refuses.
  HidRead overlong(std::string(300, '0').c_str(), &callback_);
  EXPECT_EQ(overlong.ProductId(), "");
  EXPECT_FALSE(overlong.Start());
  EXPECT_TRUE(present.Start());
  ASSERT_TRUE(callback_.WaitFinished(1));
}

TEST_F(HidReadTest, RestartAfterAFinishedRunDeliversEverythingAgainOnAFreshConnection) {
  HidRead reader("0201", &callback_);
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(callback_.WaitFinished(1));
  // The handle of the first run is kept so the test can check later that it has been closed.
  const HidHandle firstHandle = reader.DeviceHandle();
  EXPECT_FALSE(reader.Running());
  ASSERT_TRUE(reader.Start());
  // The new Start must close the previous connection before it opens a fresh one.
  EXPECT_FALSE(HandleIsOpen(firstHandle)) << "the previous connection is closed";
  ASSERT_TRUE(callback_.WaitFinished(2));
  std::vector<TestRecord> records = callback_.Records();
  // Two full runs give six records, three for each run.
  ASSERT_EQ(records.size(), 6u);
  ExpectRecords(std::vector<TestRecord>(records.begin(), records.begin() + 3), kModel0201);
  ExpectRecords(std::vector<TestRecord>(records.begin() + 3, records.end()), kModel0201);
  const HidHandle secondHandle = reader.DeviceHandle();
  reader.Stop();
  EXPECT_FALSE(HandleIsOpen(secondHandle)) << "Stop closes the connection";
  // A Stop after the finished run must not keep the next run from starting.
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(callback_.WaitFinished(3));
}

TEST_F(HidReadTest, StartWhileRunningIsRefusedWithoutASecondConnection) {
  // The delay keeps the first run going while the second Start is attempted.
  hidtest::UseScenario(ScenarioWith("delay = 50"));
  HidRead reader("0201", &callback_);
  ASSERT_TRUE(reader.Start());
  const HidHandle handle = reader.DeviceHandle();
  hidtest::LogWatch log;
  EXPECT_FALSE(reader.Start());
  // A "src pid=" log line would mean another connection had been opened; the refused Start must
  // not open one.
  EXPECT_FALSE(log.Contains("src pid=")) << "no connection attempt";
  EXPECT_EQ(reader.DeviceHandle(), handle);
  ASSERT_TRUE(callback_.WaitFinished(1));
  ExpectRecords(callback_.Records(), kModel0201);
}

TEST_F(HidReadTest, ReaderWithoutCallbackSendsNothing) {
  hidtest::LogWatch log;
  {
    HidRead reader("0201", nullptr);
    ASSERT_TRUE(reader.Start());
    // Polls for up to about 6 seconds (600 × 10 ms) until the reader sets an exit code.
    for (int i = 0; i < 600 && reader.ExitCode() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Without a callback, the run ends with -2 and no frame is ever written.
    EXPECT_EQ(reader.ExitCode(), -2);
  }
  EXPECT_FALSE(log.Contains("hid send"));
}

TEST_F(HidReadTest, DestroyingARunningReaderWaitsForItsThread) {
  hidtest::UseScenario(ScenarioWith("no_answer = 4"));
  hidtest::LogWatch log;
  {
    HidRead reader("0201", &callback_);
    ASSERT_TRUE(reader.Start());
    // This frame asks for the first result (index 0); its checksum is 0x13 + 0x02 = 0x15. The
    // scenario never answers it.
    ASSERT_TRUE(WaitForLog(log, "hid send 00 13 02 00 00 00 00 00 15 ", 1));
    // The thread is inside a read that waits for an answer that never comes; destruction wakes
    // it and waits for the thread.
  }
  // The run is cut short, so it never finishes, and the request for the second result is never
  // sent.
  EXPECT_EQ(callback_.Finished(), 0);
  EXPECT_FALSE(log.Contains("hid send 00 13 02 00 00 00 01 00 16 "));
}

// A callback that stops its reader when the run ends, as a window might.
class StoppingCallback : public RecordingCallback {
 public:
  HidRead* reader = nullptr;
  void OnFinished() override {
    // Stop runs on the reader's own thread, inside its OnFinished event. The base is called
    // afterwards, so WaitFinished wakes only once Stop has returned.
    reader->Stop();
    RecordingCallback::OnFinished();
  }
};

TEST_F(HidReadTest, StopFromACallbackDoesNotDeadlock) {
  StoppingCallback callback;
  HidRead reader("0201", &callback);
  callback.reader = &reader;
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(callback.WaitFinished(1));
  // A reader stopped from its own callback must still be able to start again.
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(callback.WaitFinished(2));
}

TEST_F(HidReadTest, DemoScenarioRunsWithTheShippedCodeLists) {
  ASSERT_TRUE(vorlix::testing::CopyFromDist("items/items.xml"));
  // Points the simulator at the demo scenario and uses the shipped items file instead of the
  // test's own lists.
  setenv("VORLIX_HID_SIM", (vorlix::testing::DistFolder() + "sim/demo.scenario").c_str(), 1);
  HidRead second("0201", &callback_);
  HidRead first("0101", &callback_);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(callback_.WaitFinished(2));
  std::vector<TestRecord> records = callback_.Records();
  EXPECT_GE(OfModel(records, "VX-2000").size(), 24u);
  EXPECT_GE(OfModel(records, "VX-1000").size(), 24u);
  for (const TestRecord& r : records) {
    EXPECT_STRNE(r.Analyte, "") << r.CheckTime;
    EXPECT_STRNE(r.SampleType, "") << r.CheckTime;
    // A record must have a unit exactly when its machine type is VX-1000.
    EXPECT_EQ(r.Unit[0] != '\0', std::string(r.MachineType) == "VX-1000") << r.CheckTime;
  }
}

}  // namespace
