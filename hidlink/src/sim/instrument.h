// The instrument's side of the protocol: the answer frame to one command frame.
//
// Command frames are 9 bytes: report number 0, command code, model code, 0, 0, record index
// high and low byte (command 0x13), 0, and the sum of bytes 0 to 7 modulo 256. An answer frame
// is the report number byte 0 followed by the input report; its last byte is the sum of all
// earlier bytes modulo 256. Written from the protocol's frame tables, apart from the reader's
// decoder, so that one checks the other.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/scenario.h"

namespace hidlink::sim {

// Fills *answer (reportSize + 1 bytes) for a well-formed command the instrument knows. Returns
// false, with *answer empty, for a short frame, a wrong report number or checksum, or an unknown
// command code: the instrument does not answer those.
bool AnswerCommand(const Instrument& instrument, const uint8_t* command, int length,
                   std::vector<uint8_t>* answer);

// The instrument's HID report descriptor: one vendor-defined application collection with an
// input report of reportSize bytes and an output report of 8 bytes, both without report numbers
// (so every frame carries report number 0).
std::vector<uint8_t> ReportDescriptor(const Instrument& instrument);

}  // namespace hidlink::sim
