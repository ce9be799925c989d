// Answer frame decoding and command queueing, on readers whose thread is not started.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hid_read.h"
#include "hid_test_support.h"
#include "recording_callback.h"

namespace {

// The Device element's children are read by position, so SampleType, Unit and Item are the third,
// fourth and fifth lists; a result's index bytes select entries in them.
const char kItems[] =
    "<Items><Device id=\"0\" name=\"Instrument\">"
    "<Flag>Normal;Repeat</Flag><Channel>C1</Channel>"
    "<SampleType>Serum;Plasma;Whole blood</SampleType>"
    "<Unit>mg/L;ng/mL;ug/L</Unit>"
    "<Item>CRP;PCT;IL-6;SAA</Item>"
    "</Device></Items>";

// An answer frame of n bytes: report number 0, the given bytes, checksum last.
class Frame {
 public:
  // Bytes start as zeros; byte 0 stays 0 as the report number unless a test sets it.
  explicit Frame(int n = 65) : bytes_(static_cast<size_t>(n), 0) {}
  Frame& Set(int at, std::initializer_list<uint8_t> values) {
    // Writes the values to consecutive bytes from at onward.
    for (uint8_t v : values) bytes_[static_cast<size_t>(at++)] = v;
    return *this;
  }
  // The frame with its checksum (or with the checksum off by `skew`).
  const std::vector<uint8_t>& Sealed(int skew = 0) {
    // The checksum is the sum of all bytes but the last, truncated to 8 bits; skew makes it
    // deliberately wrong.
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < bytes_.size(); ++i) sum += bytes_[i];
    bytes_.back() = static_cast<uint8_t>(sum + skew);
    return bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
};

class DecodeTest : public ::testing::Test {
 protected:
  // Runs before each test body builds its reader, so every reader finds kItems unless a test
  // overwrites the file first.
  void SetUp() override { hidtest::WriteScratchFile("items/items.xml", kItems); }

  static void Decode(HidRead& reader, ReadType type, const std::vector<uint8_t>& frame) {
    reader.DecodeData(type, frame.data(), static_cast<int>(frame.size()));
  }

  // The result frame of the examples: 2021/03/09 14:05:42, value 12.5.
  static Frame ResultFrame() {
    Frame frame;
    frame.Set(4, {0x07, 0xe5, 0x03, 0x09, 0x0e, 0x05, 0x2a, 0x00, 0x00, 0x48, 0x41});
    return frame;
  }

  static std::vector<DeviceCommand> Queue(HidRead& reader) {
    std::vector<DeviceCommand> commands;
    DeviceCommand command;
    // QueuedCommand returns false past the last index, which ends the copy.
    for (size_t i = 0; reader.QueuedCommand(i, &command); ++i) commands.push_back(command);
    return commands;
  }

  // Shared by tests that also check the log; others use a local callback.
  RecordingCallback callback_;
};

TEST_F(DecodeTest, ChecksumCoversEveryByteBeforeTheLast) {
  HidRead reader("0201", &callback_);
  hidtest::LogWatch log;
  Frame good;
  good.Set(0, {0x07}).Set(4, {'A', 'B'});
  // The checksum here is 0x07 + 'A' + 'B' = 138, and byte 0 set to 0x07 shows that the
  // report-number byte is summed too.
  Decode(reader, ReadType::DeviceInfo, good.Sealed());
  EXPECT_EQ(callback_.Infos(), std::vector<std::string>{"AB"});
  EXPECT_TRUE(log.Contains("351 HidRead::DecodeData Read data 138"));  // 0x07 + 'A' + 'B'
  EXPECT_TRUE(log.Contains("354 HidRead::DecodeData Read type 0"));

  const size_t queued = reader.QueuedCommands();
  Frame bad;
  bad.Set(4, {'X'});
  // The bytes sum to 'X' = 88 while the sealed checksum is 89, so the frame is refused.
  Decode(reader, ReadType::DeviceInfo, bad.Sealed(1));
  EXPECT_TRUE(log.Contains("351 HidRead::DecodeData Read data 88"));
  EXPECT_TRUE(log.Contains("490 HidRead::DecodeData Read data  erro"));
  EXPECT_EQ(callback_.Infos().size(), 1u);
  EXPECT_EQ(reader.QueuedCommands(), queued) << "a bad frame queues nothing";

  // A one-byte frame sums nothing: it passes when that byte is 0.
  const uint8_t lone[1] = {0};
  // Summing no bytes gives 0, which equals the lone checksum byte, so an info answer is recorded.
  reader.DecodeData(ReadType::DeviceInfo, lone, 1);
  EXPECT_EQ(callback_.Infos().size(), 2u);
}

TEST_F(DecodeTest, ResultFramesFollowTheModelLayouts) {
  struct Case {
    const char* product;
    std::vector<std::pair<int, uint8_t>> bytes;
    const char *analyte, *sampleNum, *sampleSource, *sampleType, *unit;
  };
  const Case cases[] = {
      // 0101: sample 16, source 17, type 18, unit 19, item 24; byte 25 is not read.
      {"0101", {{16, 17}, {17, 2}, {18, 1}, {19, 1}, {24, 3}, {25, 0}, {27, 1}},
       "SAA", "17", "2", "Plasma", "ng/mL"},
      // 0201: byte 16 is not read; sample 17, source 18, type 19, item 25; no unit.
      {"0201", {{16, 99}, {17, 17}, {18, 2}, {19, 2}, {24, 0}, {25, 1}},
       "PCT", "17", "2", "Whole blood", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    RecordingCallback callback;
    HidRead reader(c.product, &callback);
    Frame name;
    // Byte 2 holds the name length (7) and the name starts at byte 4; records take the last
    // decoded name as MachineType.
    name.Set(2, {7}).Set(4, {'V', 'X', '-', '2', '0', '0', '0'});
    Decode(reader, ReadType::DeviceName, name.Sealed());
    Frame result = ResultFrame();
    for (auto [at, value] : c.bytes) result.Set(at, {value});
    Decode(reader, ReadType::RecordData, result.Sealed());
    std::vector<TestRecord> records = callback.Records();
    ASSERT_EQ(records.size(), 1u);
    const TestRecord& r = records[0];
    EXPECT_EQ(r.ID, 0);
    EXPECT_STREQ(r.CheckTime, "2021/03/09 14:05:42");
    // The value appears in printf %f form, with six decimals.
    EXPECT_STREQ(r.CheckData, "12.500000");
    EXPECT_STREQ(r.Analyte, c.analyte);
    EXPECT_STREQ(r.SampleNum, c.sampleNum);
    EXPECT_STREQ(r.SampleSource, c.sampleSource);
    EXPECT_STREQ(r.SampleType, c.sampleType);
    EXPECT_STREQ(r.Unit, c.unit);
    EXPECT_STREQ(r.MachineType, "VX-2000");
  }
}

TEST_F(DecodeTest, ModelsWithoutLayoutFillOnlyTheMachineType) {
  for (const char* product : {"0000", "0301", "0401"}) {
    SCOPED_TRACE(product);
    RecordingCallback callback;
    HidRead reader(product, &callback);
    Frame name;
    name.Set(2, {2}).Set(4, {'M', '3'});
    Decode(reader, ReadType::DeviceName, name.Sealed());
    Frame result = ResultFrame();
    // Bytes 16 to 19 are set to 1, yet the test expects all fields to stay zero, ID included, when
    // the model has no layout.
    result.Set(16, {1, 1, 1, 1});
    Decode(reader, ReadType::RecordData, result.Sealed());
    std::vector<TestRecord> records = callback.Records();
    ASSERT_EQ(records.size(), 1u);
    TestRecord expected;
    memset(&expected, 0, sizeof(expected));
    strcpy(expected.MachineType, "M3");
    EXPECT_EQ(memcmp(&records[0], &expected, sizeof(TestRecord)), 0);
  }
}

TEST_F(DecodeTest, IndicesPastAListGiveEmptyFields) {
  for (uint8_t index : {3, 4, 255}) {
    RecordingCallback callback;
    HidRead reader("0101", &callback);
    Frame result = ResultFrame();
    // For 0101, bytes 18 and 19 index the 3-entry type and unit lists and byte 24 the 4-entry item
    // list, so index 3 still finds "SAA" there while 4 and 255 find nothing.
    result.Set(18, {index, index}).Set(24, {index});  // type (3 entries), unit (3), item (4 entries)
    Decode(reader, ReadType::RecordData, result.Sealed());
    ASSERT_EQ(callback.Records().size(), 1u);
    const TestRecord r = callback.Records()[0];
    EXPECT_STREQ(r.SampleType, "") << int(index);
    EXPECT_STREQ(r.Unit, "") << int(index);
    EXPECT_STREQ(r.Analyte, index == 3 ? "SAA" : "") << int(index);
  }
}

TEST_F(DecodeTest, TextsLongerThanTheirFieldsAreCut) {
  const std::string item(200, 'i'), type(100, 't'), unit(40, 'u'), name(100, 'n');
  hidtest::WriteScratchFile("items/items.xml",
                            "<R><Device><a/><b/><c>" + type + "</c><d>" + unit + "</d><e>" + item +
                                "</e></Device></R>");
  RecordingCallback callback;
  HidRead reader("0101", &callback);
  // A 4096-byte frame leaves room for a 100-byte name after byte 4.
  Frame nameFrame(4096);
  nameFrame.Set(2, {static_cast<uint8_t>(name.size())});
  for (size_t i = 0; i < name.size(); ++i) nameFrame.Set(4 + static_cast<int>(i), {'n'});
  Decode(reader, ReadType::DeviceName, nameFrame.Sealed());
  EXPECT_EQ(reader.DeviceName(), name);
  Frame result = ResultFrame();
  Decode(reader, ReadType::RecordData, result.Sealed());
  ASSERT_EQ(callback.Records().size(), 1u);
  const TestRecord r = callback.Records()[0];
  EXPECT_EQ(std::string(r.Analyte), item.substr(0, 127));
  EXPECT_EQ(std::string(r.SampleType), type.substr(0, 63));
  EXPECT_EQ(std::string(r.Unit), unit.substr(0, 31));
  EXPECT_EQ(std::string(r.MachineType), name.substr(0, 63));
  EXPECT_STREQ(r.CheckTime, "2021/03/09 14:05:42") << "the next field is intact";
}

TEST_F(DecodeTest, TextAnswers) {
  RecordingCallback callback;
  HidRead reader("0201", &callback);
  Frame info;
  for (int i = 0; i < 30; ++i) info.Set(4 + i, {static_cast<uint8_t>('a' + i % 26)});
  Decode(reader, ReadType::DeviceInfo, info.Sealed());
  // An info answer keeps at most 24 bytes starting at byte 4, whatever follows.
  EXPECT_EQ(callback.Infos().at(0), "abcdefghijklmnopqrstuvwx") << "24 bytes, no more";
  Frame emptyName;
  // Length 0 in byte 2 gives an empty name even though byte 4 holds 'X'.
  emptyName.Set(2, {0}).Set(4, {'X'});
  Decode(reader, ReadType::DeviceName, emptyName.Sealed());
  EXPECT_EQ(callback.Names().at(0), "");
  Frame zeroInside;
  // A zero byte inside the declared length ends the name, so "AB" is kept.
  zeroInside.Set(2, {5}).Set(4, {'A', 'B', 0, 'C', 'D'});
  Decode(reader, ReadType::DeviceName, zeroInside.Sealed());
  EXPECT_EQ(callback.Names().at(1), "AB");
  Decode(reader, ReadType::RecordData, ResultFrame().Sealed());
  EXPECT_STREQ(callback.Records().at(0).MachineType, "AB");
}

TEST_F(DecodeTest, ShortFramesReadAsZerosPastTheirEnd) {
  RecordingCallback callback;
  HidRead reader("0101", &callback);
  // Year and month only, then the checksum (read as the day); the rest lies past the frame.
  Frame result(8);
  // The 8-byte frame ends in its checksum 0x07 + 0xe5 + 0x03 = 239, which lands in the day
  // position, while the hour, minute, second and value lie past the frame and decode as zeros.
  result.Set(4, {0x07, 0xe5, 0x03});
  Decode(reader, ReadType::RecordData, result.Sealed());
  Frame name(6);
  // A declared length of 200 in a 6-byte frame reads only zeros, giving an empty name.
  name.Set(2, {200});
  Decode(reader, ReadType::DeviceName, name.Sealed());
  ASSERT_EQ(callback.Records().size(), 1u);
  EXPECT_STREQ(callback.Records()[0].CheckTime, "2021/03/239 00:00:00");
  EXPECT_STREQ(callback.Records()[0].CheckData, "0.000000");
  EXPECT_EQ(callback.Names().at(0), "");
}

TEST_F(DecodeTest, ExchangeQueuesTheNextCommands) {
  RecordingCallback callback;
  HidRead reader("0101", &callback);
  Decode(reader, ReadType::DeviceInfo, Frame().Sealed());
  Decode(reader, ReadType::DeviceName, Frame().Sealed());
  // Bytes 4 and 5 form the count high byte first: 0x01 * 256 + 0x02 = 258.
  Decode(reader, ReadType::RecordCount, Frame().Set(4, {0x01, 0x02}).Sealed());  // 258 results
  EXPECT_EQ(reader.Total(), 258);
  Decode(reader, ReadType::Value11, Frame().Set(4, {0x12, 0x34}).Sealed());
  for (int i = 0; i < 257; ++i) Decode(reader, ReadType::RecordData, ResultFrame().Sealed());
  Decode(reader, ReadType::Value12, Frame().Set(4, {0, 1}).Sealed());

  std::vector<DeviceCommand> queue = Queue(reader);
  // 0x01, 0x10, 0x11, 0x13 #0, 0x12, 0x13 #1 ... #257.
  ASSERT_EQ(queue.size(), 5u + 257u);
  // Each expected command ends in the sum of its first eight bytes, for example 0x13 + 0x01 + 0x01
  // + 0x01 = 0x16 for the last one.
  const uint8_t expectedHead[5][9] = {
      {0x00, 0x01, 0x01, 0, 0, 0, 0, 0, 0x02},
      {0x00, 0x10, 0x01, 0, 0, 0, 0, 0, 0x11},
      {0x00, 0x11, 0x01, 0, 0, 0, 0, 0, 0x12},
      {0x00, 0x13, 0x01, 0, 0, 0x00, 0x00, 0, 0x14},
      {0x00, 0x12, 0x01, 0, 0, 0, 0, 0, 0x13},
  };
  const ReadType expectedTypes[5] = {ReadType::DeviceName, ReadType::RecordCount, ReadType::Value11,
                                     ReadType::RecordData, ReadType::Value12};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(memcmp(queue[i].bytes, expectedHead[i], 9), 0) << i;
    EXPECT_EQ(queue[i].type, expectedTypes[i]) << i;
    EXPECT_EQ(queue[i].length, 9);
  }
  // Bytes 5 and 6 carry the result index high byte first, here 257, the last of 258.
  const uint8_t index257[9] = {0x00, 0x13, 0x01, 0, 0, 0x01, 0x01, 0, 0x16};
  EXPECT_EQ(memcmp(queue.back().bytes, index257, 9), 0);
  EXPECT_EQ(callback.Finished(), 0);
  Decode(reader, ReadType::RecordData, ResultFrame().Sealed());
  EXPECT_EQ(callback.Finished(), 1);
  EXPECT_EQ(Queue(reader).size(), queue.size()) << "nothing after the last result";
}

TEST_F(DecodeTest, CountZeroFinishesAtOnceAndModelTwoSkipsTheValues) {
  RecordingCallback callback;
  HidRead reader("0201", &callback);
  // A zero count finishes the read at once, with no results and nothing queued.
  Decode(reader, ReadType::RecordCount, Frame().Sealed());
  EXPECT_EQ(callback.Finished(), 1);
  EXPECT_TRUE(callback.Records().empty());
  EXPECT_EQ(reader.QueuedCommands(), 0u);
  // A count of 1 in the low byte makes this model ask for result 0 directly, without the value
  // commands the 0101 reader sends, and with 0x02 in byte 2 where that reader's commands carry
  // 0x01.
  Decode(reader, ReadType::RecordCount, Frame().Set(5, {1}).Sealed());
  std::vector<DeviceCommand> queue = Queue(reader);
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].bytes[1], 0x13);
  EXPECT_EQ(queue[0].bytes[2], 0x02);
}

TEST_F(DecodeTest, UnknownTypeOnlyLogs) {
  HidRead reader("0201", &callback_);
  hidtest::LogWatch log;
  // A type outside the handled ones is only logged: nothing is queued and the read does not
  // finish.
  Decode(reader, static_cast<ReadType>(7), Frame().Sealed());
  EXPECT_TRUE(log.Contains("354 HidRead::DecodeData Read type 7"));
  EXPECT_EQ(reader.QueuedCommands(), 0u);
  EXPECT_EQ(callback_.Finished(), 0);
}

TEST_F(DecodeTest, WithoutCallbackResultsAreDropped) {
  HidRead reader("0201", nullptr);
  Decode(reader, ReadType::RecordCount, Frame().Set(5, {1}).Sealed());
  Decode(reader, ReadType::RecordData, ResultFrame().Sealed());
  // With no callback the result is still counted as received.
  EXPECT_EQ(reader.Received(), 1);
}

}  // namespace
