// The library's log lines: hex dumps, fixed texts in the process code page, and lines too long
// for the log component's 4096-byte line split over several lines.
#pragma once

#include <cstdint>
#include <string>

namespace hidlink {

// "%02x " for each byte, in order; the empty buffer gives "".
std::string HexDump(const uint8_t* data, int length);

// A fixed UTF-8 text of this source in the narrow code page of the process (unchanged when that
// is UTF-8 or ASCII, or when the text cannot be converted).
std::string Narrow(const std::string& utf8);

// Writes `head` followed by `dump` as one Info line; when that would exceed the log line, the
// dump is cut at byte boundaries and the rest follows in lines that begin with `more`.
void WriteDumpLines(const std::string& head, const std::string& dump, const std::string& more);

// The system's message for an error code (through the tool library), or "".
std::string ErrorText(int code);

}  // namespace hidlink
