// The OLE2 compound file around the workbook stream, through libgsf.
//
// Reading copies the whole tree (storages, streams and class ids) into memory, so that the
// streams the engine does not understand can be written back unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xls {

struct OleEntry {
  std::string name;                     // UTF-8, as libgsf gives it
  bool storage = false;
  std::array<uint8_t, 16> clsid{};      // storages only; zero when unknown
  std::vector<uint8_t> data;            // streams only
  std::vector<std::unique_ptr<OleEntry>> children;  // storages only
};

// Reads a compound file. The root comes back as a storage. False with *error set when the input
// is not a compound file or a stream cannot be read. A stream claiming more bytes than the input
// holds is refused rather than allocated.
bool ReadCompoundFile(const uint8_t* data, size_t size, OleEntry* root, std::string* error);

// Builds a compound file in memory from root's entries, with `workbook` as the stream
// "Workbook" in place of any root stream of that name (compared without case).
bool WriteCompoundFile(const OleEntry& root, const std::vector<uint8_t>& workbook,
                       std::vector<uint8_t>* out, std::string* error);

// Writes the compound file to path through a temporary file in the same folder, which replaces
// path only once it is complete and on disk. False with *error set (and path untouched) on any
// failure.
bool WriteCompoundFileAtomically(const char* path, const OleEntry& root,
                                 const std::vector<uint8_t>& workbook, std::string* error);

}  // namespace xls
