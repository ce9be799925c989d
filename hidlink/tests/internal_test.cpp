// The library's inner rules that the exports cannot reach with the simulator: interface path
// matching, report descriptor lengths, scenario parsing and the simulated answer frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "linux/report_descriptor.h"
#include "platform.h"
#include "sim/instrument.h"
#include "sim/scenario.h"
#include "transport.h"

namespace {

// One row of the path table: an interface path, the vendor and product texts handed to
// PathMatches, and whether they must match.
struct PathCase {
  const char* path;
  const char* vendor;
  const char* product;
  bool matches;
};

// The rows pin down the scan: only four characters of each identifier are compared (so "c2421"
// still matches), something must follow the product digits, a doubled prefix letter breaks the
// match, and a false start such as "vi_" before the real "vid_" is passed over.
TEST(PathMatching, FollowsTheScanRules) {
  const PathCase cases[] = {
      {"hid#vid_c242&pid_0201#hidraw3", "c242", "0201", true},
      {"hid#vid_c242&pid_0201#", "c2421", "0201", true},   // four characters compared
      {"hid#vid_c242&pid_0201", "c242", "0201", false},    // nothing after the product digits
      {"hid#vid_c242", "c242", "0201", false},
      {"hid#vvid_c242&pid_0201#", "c242", "0201", false},  // breaking 'v' is consumed
      {"hid#vid_c242&ppid_0201#", "c242", "0201", false},
      {"hid#vid_c24&pid_0201#x", "c242", "0201", false},
      {"hid#vid_c242&pid_0201#x", "c24", "0201", false},   // an identifier shorter than four
      {"hid#vi_vid_c242&pid_0201#x", "c242", "0201", true},
      {"", "c242", "0201", false},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(hidlink::PathMatches(c.path, c.vendor, c.product), c.matches) << c.path << " " << c.vendor;
  }
}


// One descriptor with the parse result and lengths expected; numbered says whether report IDs
// appear.
struct DescriptorCase {
  const char* label;
  std::vector<uint8_t> bytes;
  bool ok;
  uint16_t input, output;
  bool numbered;
};

// Worked case: 0x75 0x08 sets 8-bit fields and 0x95 0x40 a count of 64, so the input report is 64
// bytes plus the report number byte, 65; 0x95 0x08 gives output 8 + 1 = 9. With report IDs the
// largest input (32 fields) gives 33. A direction with no items stays 0 rather than 1, and twelve
// 1-bit fields round up to 2 bytes, giving 3.
TEST(ReportDescriptor, LengthsIncludeTheReportNumberByte) {
  const DescriptorCase cases[] = {
      {"vendor page, 64 in, 8 out",
       {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08,
        0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x08, 0x09, 0x01, 0x91, 0x02, 0xc0},
       true, 65, 9, false},
      {"numbered reports: the largest of each direction",
       {0x85, 0x01, 0x75, 0x08, 0x95, 0x10, 0x81, 0x02, 0x85, 0x02, 0x95, 0x20, 0x81, 0x02,
        0x95, 0x04, 0x91, 0x02},
       true, 33, 5, true},
      {"push and pop restore the field size",
       {0x75, 0x08, 0x95, 0x02, 0xa4, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0xb4, 0x81, 0x02},
       true, 4, 0, false},
      {"bits round up to bytes", {0x75, 0x01, 0x95, 0x0c, 0x81, 0x02}, true, 3, 0, false},
      {"long item is skipped", {0xfe, 0x02, 0x10, 0xaa, 0xbb, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, true, 2, 0, false},
      {"truncated item", {0x75, 0x08, 0x96, 0x40}, false, 0, 0, false},
      {"truncated long item", {0xfe, 0x09, 0x10, 0x00}, false, 0, 0, false},
      {"empty", {}, true, 0, 0, false},
  };
  // Failing cases also expect every length 0 and numbered false, so a rejected descriptor leaves
  // nothing half-filled behind.
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.label);
    hidlink::ReportLengths lengths;
    EXPECT_EQ(hidlink::ParseReportDescriptor(c.bytes.data(), c.bytes.size(), &lengths), c.ok);
    EXPECT_EQ(lengths.input, c.input);
    EXPECT_EQ(lengths.output, c.output);
    EXPECT_EQ(lengths.numbered, c.numbered);
  }
  // 0xa4 with no data bytes is a Push item; forty of them in a row must be refused rather than
  // followed.
  std::vector<uint8_t> deep(40, 0xa4);  // Push nested beyond any real descriptor
  hidlink::ReportLengths lengths;
  EXPECT_FALSE(hidlink::ParseReportDescriptor(deep.data(), deep.size(), &lengths));
}

// Values are trimmed ("  VX 2000  " becomes "VX 2000"), product and vendor are read as hex in
// either case, and a result line takes the date, time, value (1e3 is accepted) and then byte
// fields, where the flag after the item may be left out.
TEST(Scenario, ParsesDevicesFaultsAndResults) {
  hidlink::sim::Scenario scenario;
  std::string error;
  ASSERT_TRUE(hidlink::sim::ParseScenario(
      "# comment\n"
      "[device 0201]\n"
      "  name = VX 2000  \n"
      "report_size = 300\n"
      "bad_checksum = 4 7\n"
      "unplug = 9\n"
      "unplug_in_read = 6\n"
      "stall = 8\n"
      "count_by_read = 0 1 5\n"
      "delay = 25\n"
      "result = 2021/03/09 14:05:42  -0.125 17 2 1 0 3\n"
      "[device 0A01]\n"
      "vendor = ABCD\n"
      "count = 5\n"
      "result = 1999/12/31 23:59:59 1e3 255 0 0 0 0 9\n",
      &scenario, &error))
      << error;
  ASSERT_EQ(scenario.instruments.size(), 2u);
  const auto& a = scenario.instruments[0];
  EXPECT_EQ(a.productId, 0x0201);
  // The first section names no vendor, so this checks the default vendor.
  EXPECT_EQ(a.vendorId, 0xc242);
  EXPECT_EQ(a.name, "VX 2000");
  EXPECT_EQ(a.reportSize, 300);
  EXPECT_EQ(a.badChecksum, (std::vector<int>{4, 7}));
  EXPECT_EQ(a.unplugAt, 9);
  EXPECT_EQ(a.unplugInReadAt, 6);
  EXPECT_EQ(a.stallAt, 8);
  EXPECT_EQ(a.countByRead, (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(a.delayMs, 25);
  ASSERT_EQ(a.results.size(), 1u);
  EXPECT_EQ(a.results[0].year, 2021);
  EXPECT_EQ(a.results[0].second, 42);
  EXPECT_EQ(a.results[0].value, -0.125f);
  EXPECT_EQ(a.results[0].item, 3);
  const auto& b = scenario.instruments[1];
  EXPECT_EQ(b.vendorId, 0xabcd);
  EXPECT_EQ(b.count, 5);
  EXPECT_EQ(b.results[0].value, 1000.0f);
  EXPECT_EQ(b.results[0].flag, 9);
}

// Each text breaks a single rule (no device section yet, a product of three digits, an unclosed
// header, an unknown key, a byte above 255, seconds missing, a comma decimal, a report size or
// count of zero, an empty or oversized list, a line without "="), and every error must name its
// line.
TEST(Scenario, RejectsWhatItCannotRead) {
  const char* bad[] = {
      "name = x\n",                                                   // before any device
      "[device 201]\n",                                               // three digits
      "[device 0201\n",
      "[device 0201]\ncolour = red\n",
      "[device 0201]\nresult = 2021/03/09 14:05:42 12.5 256 0 0 0 0\n",  // byte out of range
      "[device 0201]\nresult = 2021/03/09 14:05 12.5 1 0 0 0 0\n",
      "[device 0201]\nresult = 2021/03/09 14:05:42 12,5 1 0 0 0 0\n",
      "[device 0201]\nreport_size = 20\n",
      "[device 0201]\nbad_checksum = 0\n",
      "[device 0201]\nstall = 0\n",
      "[device 0201]\ncount_by_read =\n",
      "[device 0201]\ncount_by_read = 3 70000\n",
      "[device 0201]\njust words\n",
  };
  // A fresh scenario each time, so one failure cannot leave state behind for the next text.
  for (const char* text : bad) {
    hidlink::sim::Scenario scenario;
    std::string error;
    EXPECT_FALSE(hidlink::sim::ParseScenario(text, &scenario, &error)) << text;
    EXPECT_NE(error.find("line "), std::string::npos) << text;
  }
}

// The expected frames below are written from the protocol's frame tables, byte by byte.
class InstrumentFrames : public ::testing::Test {
 protected:
  // Builds a 9-byte command: report number 0, code, 2, the index big-endian in bytes 5 and 6, and
  // byte 8 the low byte of the sum of bytes 0 to 7; for code 0x03 and index 0 that sum is 0 + 3 +
  // 2 = 5. Every answer is then checked for its own checksum and report number.
  std::vector<uint8_t> Answer(const hidlink::sim::Instrument& instrument, uint8_t code, int index = 0) {
    uint8_t command[9] = {0, code, 2, 0, 0, static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index), 0, 0};
    unsigned sum = 0;
    for (int i = 0; i < 8; ++i) sum += command[i];
    command[8] = static_cast<uint8_t>(sum);
    std::vector<uint8_t> answer;
    EXPECT_TRUE(hidlink::sim::AnswerCommand(instrument, command, 9, &answer));
    if (!answer.empty()) {
      unsigned total = 0;
      for (size_t i = 0; i + 1 < answer.size(); ++i) total += answer[i];
      EXPECT_EQ(answer.back(), static_cast<uint8_t>(total)) << "checksum over all earlier bytes";
      EXPECT_EQ(answer[0], 0) << "report number first";
    }
    return answer;
  }

  // An instrument whose info text runs past the 24 bytes an answer carries, with one stored result
  // whose every field differs from the others, so a misplaced byte shows.
  hidlink::sim::Instrument Model(uint16_t product) {
    hidlink::sim::Instrument instrument;
    instrument.productId = product;
    instrument.info = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // longer than the 24 bytes that go out
    instrument.name = "VX-2000";
    instrument.value11 = 0x1234;
    hidlink::sim::StoredResult r;
    r.year = 2021; r.month = 3; r.day = 9; r.hour = 14; r.minute = 5; r.second = 42;
    r.value = 12.5f; r.sample = 17; r.source = 2; r.type = 1; r.unit = 4; r.item = 3; r.flag = 7;
    instrument.results = {r};
    return instrument;
  }
};

// Info is cut to bytes 4 to 27 with byte 28 left zero; the name answer gives its length in byte 2;
// the count (1) and value11 come big-endian in bytes 4 and 5.
TEST_F(InstrumentFrames, TextAndCountAnswers) {
  hidlink::sim::Instrument instrument = Model(0x0201);
  std::vector<uint8_t> info = Answer(instrument, 0x03);
  ASSERT_EQ(info.size(), 65u);
  EXPECT_EQ(std::string(info.begin() + 4, info.begin() + 28), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(info[28], 0);
  std::vector<uint8_t> name = Answer(instrument, 0x01);
  EXPECT_EQ(name[2], 7);
  EXPECT_EQ(std::string(name.begin() + 4, name.begin() + 11), "VX-2000");
  std::vector<uint8_t> count = Answer(instrument, 0x10);
  EXPECT_EQ(count[4], 0x00);
  EXPECT_EQ(count[5], 0x01);
  std::vector<uint8_t> value = Answer(instrument, 0x11);
  EXPECT_EQ(value[4], 0x12);
  EXPECT_EQ(value[5], 0x34);
}

TEST_F(InstrumentFrames, ResultLayoutsOfBothModels) {
  // Year 2021 is 0x07e5 big-endian, then month, day, hour 14 (0x0e), minute 5, second 42 (0x2a),
  // then 12.5f as a little-endian IEEE float, 0x41480000.
  const uint8_t common[] = {0x07, 0xe5, 0x03, 0x09, 0x0e, 0x05, 0x2a, 0x00, 0x00, 0x48, 0x41};
  // The two products share the date and value, but product 0201 moves sample, source and type one
  // byte later than product 0101, and puts the item at 25 (not 24) with the flag at 27.
  std::vector<uint8_t> two = Answer(Model(0x0201), 0x13);
  EXPECT_EQ(memcmp(&two[4], common, sizeof(common)), 0);
  EXPECT_EQ(two[16], 0);
  EXPECT_EQ(two[17], 17);
  EXPECT_EQ(two[18], 2);
  EXPECT_EQ(two[19], 1);
  EXPECT_EQ(two[24], 0);
  EXPECT_EQ(two[25], 3);
  EXPECT_EQ(two[27], 7);
  std::vector<uint8_t> one = Answer(Model(0x0101), 0x13);
  EXPECT_EQ(memcmp(&one[4], common, sizeof(common)), 0);
  EXPECT_EQ(one[16], 17);
  EXPECT_EQ(one[17], 2);
  EXPECT_EQ(one[18], 1);
  EXPECT_EQ(one[19], 4);
  EXPECT_EQ(one[24], 3);
  EXPECT_EQ(one[25], 0);
  // An index past the store: a zero result.
  std::vector<uint8_t> past = Answer(Model(0x0101), 0x13, 1);
  EXPECT_EQ(past[4], 0);
  EXPECT_EQ(past[16], 0);
}

// numbered has a valid checksum (1 + 3 + 2 = 6) and unknown does too (0x42 + 2 = 0x44), so only
// the report number or the code is to blame; the last call offers a valid frame with a length of
// 8.
TEST_F(InstrumentFrames, MalformedCommandsGoUnanswered) {
  hidlink::sim::Instrument instrument = Model(0x0201);
  std::vector<uint8_t> answer;
  const uint8_t badSum[9] = {0, 0x03, 2, 0, 0, 0, 0, 0, 0};
  const uint8_t numbered[9] = {1, 0x03, 2, 0, 0, 0, 0, 0, 6};
  const uint8_t unknown[9] = {0, 0x42, 2, 0, 0, 0, 0, 0, 0x44};
  EXPECT_FALSE(hidlink::sim::AnswerCommand(instrument, badSum, 9, &answer));
  EXPECT_FALSE(hidlink::sim::AnswerCommand(instrument, numbered, 9, &answer));
  EXPECT_FALSE(hidlink::sim::AnswerCommand(instrument, unknown, 9, &answer));
  EXPECT_FALSE(hidlink::sim::AnswerCommand(instrument, unknown, 8, &answer));
  EXPECT_TRUE(answer.empty());
}

// A 65-byte report leaves bytes 4 to 63 for the name, hence 60; with 400-byte reports the length
// still fits in a single byte and stops at 255.
TEST_F(InstrumentFrames, LongNameIsCutToTheReport) {
  hidlink::sim::Instrument instrument = Model(0x0201);
  instrument.name = std::string(300, 'n');
  EXPECT_EQ(Answer(instrument, 0x01)[2], 60);  // bytes 4 to 63, before the checksum byte
  instrument.reportSize = 400;
  EXPECT_EQ(Answer(instrument, 0x01)[2], 255);
}

}  // namespace
