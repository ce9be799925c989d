// The shared string table (SST) of a book.
//
// Strings are kept back to back in one arena, in the form the file stores them (8-bit characters
// when every character fits, else 16-bit), with their formatting runs and phonetic data, so that
// a large table costs about what it costs in the file. Writing rebuilds SST, its CONTINUE records
// and the EXTSST index from the strings still in use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "biff.h"

namespace xls {

class StringTable {
 public:
  void Clear();
  uint32_t Count() const { return uint32_t(offsets_.size()); }
  size_t ArenaSize() const { return arena_.size(); }

  // Reads an SST record with its CONTINUE payloads. Strings beyond what the data holds, and
  // strings whose data is cut short, fail the parse.
  bool Parse(biff::ContinuedReader& in, std::string* error);

  // The index of a plain string with these characters, added when there is none yet. False when
  // the table is full (the file format's 32-bit limits, or the arena size).
  bool Intern(const std::u16string& chars, uint32_t* index);

  // Appends a string read from a cell record that stores its text inline (LABEL, RSTRING).
  bool AddInline(const std::u16string& chars, const uint8_t* runs, uint32_t runCount,
                 uint32_t* index);

  // The characters of entry `index` (appended to out).
  void Chars(uint32_t index, std::u16string* out) const;

  // Writes SST (+ CONTINUE) and EXTSST for the entries `order` (indexes into this table), with
  // `total` as the number of cell references. streamBase is the stream position of w's start,
  // so the EXTSST positions are absolute.
  void Write(biff::ByteWriter& w, size_t streamBase, const std::vector<uint32_t>& order,
             uint32_t total) const;

 private:
  // Entry layout in the arena: u32 cch, u8 flags (1 wide, 4 phonetic, 8 rich), u16 cRun,
  // u32 cbExt, characters, cRun 4-byte runs, cbExt bytes of phonetic data.
  static constexpr size_t kHeader = 11;
  bool Append(const std::u16string& chars, const uint8_t* runs, uint32_t runCount,
              const uint8_t* ext, uint32_t extSize, uint32_t* index);
  uint64_t Hash(const uint8_t* chars, size_t bytes, bool wide) const;
  void BuildIndex();
  void IndexInsert(uint32_t index);

  std::vector<uint8_t> arena_;
  std::vector<uint32_t> offsets_;
  std::vector<uint32_t> slots_;  // open addressing over plain entries: index + 1, 0 when empty
  size_t indexed_ = 0;           // entries [0, indexed_) have been considered for slots_
  size_t slotsUsed_ = 0;
};

}  // namespace xls
