// Answer frames of the simulated instrument.
#include "sim/instrument.h"

#include <algorithm>
#include <cstring>

namespace hidlink::sim {

namespace {

// Result frame offsets by model: the "0201" instrument shifts sample number, source, type and
// item by one byte and sends no unit; every other product uses the "0101" layout.
struct ResultLayout {
  int sample, source, type, unit, item;  // unit -1: not sent
};
constexpr ResultLayout kModel0101 = {16, 17, 18, 19, 24};
constexpr ResultLayout kModel0201 = {17, 18, 19, -1, 25};

void PutBigEndian16(std::vector<uint8_t>& frame, int at, unsigned value) {
  frame[at] = static_cast<uint8_t>((value >> 8) & 0xff);
  frame[at + 1] = static_cast<uint8_t>(value & 0xff);
}

void PutResult(const Instrument& instrument, const StoredResult& r, std::vector<uint8_t>& frame) {
  PutBigEndian16(frame, 4, r.year);
  frame[6] = r.month;
  frame[7] = r.day;
  frame[8] = r.hour;
  frame[9] = r.minute;
  frame[10] = r.second;
  uint32_t bits;
  static_assert(sizeof(bits) == sizeof(r.value), "IEEE 754 single");
  memcpy(&bits, &r.value, sizeof(bits));
  for (int i = 0; i < 4; ++i) frame[11 + i] = static_cast<uint8_t>(bits >> (8 * i));  // LSB first
  const ResultLayout& layout = instrument.productId == 0x0201 ? kModel0201 : kModel0101;
  frame[layout.sample] = r.sample;
  frame[layout.source] = r.source;
  frame[layout.type] = r.type;
  if (layout.unit >= 0) frame[layout.unit] = r.unit;
  frame[layout.item] = r.item;
  frame[27] = r.flag;
}

}  // namespace

bool AnswerCommand(const Instrument& instrument, const uint8_t* command, int length,
                   std::vector<uint8_t>* answer) {
  answer->clear();
  if (command == nullptr || length < 9 || command[0] != 0) return false;
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) sum += command[i];
  if ((sum & 0xff) != command[8]) return false;

  const int size = instrument.reportSize + 1;  // report number byte + report
  std::vector<uint8_t> frame(static_cast<size_t>(size), 0);
  frame[1] = command[1];
  frame[2] = command[2];
  const int announced =
      instrument.count >= 0 ? instrument.count : static_cast<int>(instrument.results.size());
  switch (command[1]) {
    case 0x03: {  // device information: 24 bytes of text from byte 4
      size_t n = std::min<size_t>(instrument.info.size(), 24);
      memcpy(&frame[4], instrument.info.data(), n);
      break;
    }
    case 0x01: {  // device name: length in byte 2, text from byte 4, before the checksum byte
      size_t n = std::min<size_t>({instrument.name.size(), 255, static_cast<size_t>(size - 5)});
      frame[2] = static_cast<uint8_t>(n);
      memcpy(&frame[4], instrument.name.data(), n);
      break;
    }
    case 0x10:
      PutBigEndian16(frame, 4, static_cast<unsigned>(std::min(announced, 0xffff)));
      break;
    case 0x11:
      PutBigEndian16(frame, 4, instrument.value11);
      break;
    case 0x12:
      PutBigEndian16(frame, 4, instrument.value12);
      break;
    case 0x13: {
      // An index past the stored results (only with an announced count larger than the store)
      // gives an all-zero result.
      size_t index = static_cast<size_t>(command[5]) * 256 + command[6];
      if (index < instrument.results.size()) PutResult(instrument, instrument.results[index], frame);
      break;
    }
    default:
      return false;
  }
  unsigned total = 0;
  for (int i = 0; i < size - 1; ++i) total += frame[i];
  frame[size - 1] = static_cast<uint8_t>(total & 0xff);
  *answer = std::move(frame);
  return true;
}

std::vector<uint8_t> ReportDescriptor(const Instrument& instrument) {
  const unsigned inputBytes = static_cast<unsigned>(instrument.reportSize);
  return {
      0x06, 0x00, 0xff,  // Usage Page (vendor defined 0xff00)
      0x09, 0x01,        // Usage (1)
      0xa1, 0x01,        // Collection (Application)
      0x15, 0x00,        //   Logical Minimum (0)
      0x26, 0xff, 0x00,  //   Logical Maximum (255)
      0x75, 0x08,        //   Report Size (8 bits)
      0x96, static_cast<uint8_t>(inputBytes & 0xff), static_cast<uint8_t>(inputBytes >> 8),
                         //   Report Count (reportSize)
      0x09, 0x01,        //   Usage (1)
      0x81, 0x02,        //   Input (Data, Variable, Absolute)
      0x95, 0x08,        //   Report Count (8)
      0x09, 0x01,        //   Usage (1)
      0x91, 0x02,        //   Output (Data, Variable, Absolute)
      0xc0,              // End Collection
  };
}

}  // namespace hidlink::sim
