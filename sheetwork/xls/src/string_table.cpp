// Shared string table: parse, intern, write with CONTINUE splits and EXTSST.
#include "string_table.h"

#include <algorithm>

namespace xls {

using namespace biff;

namespace {
constexpr uint8_t kWide = 0x01;
constexpr uint8_t kPhonetic = 0x04;
constexpr uint8_t kRich = 0x08;
// The arena is capped below 4 GiB so that every entry's start still fits the 32-bit values kept in
// offsets_.
constexpr size_t kMaxArena = 0xF0000000u;
}  // namespace

// Frees the memory as well as emptying the table, and leaves slots_ empty, so the next Intern
// rebuilds the index from scratch.
void StringTable::Clear() {
  arena_.clear();
  arena_.shrink_to_fit();
  offsets_.clear();
  offsets_.shrink_to_fit();
  slots_.clear();
  indexed_ = 0;
  slotsUsed_ = 0;
}

bool StringTable::Append(const std::u16string& chars, const uint8_t* runs, uint32_t runCount,
                         const uint8_t* ext, uint32_t extSize, uint32_t* index) {
  // An entry is stored 8-bit unless some character is above 0xFF. For example "abc" with one run
  // and no phonetic data needs 11 + 3 + 4 = 18 bytes, and "a€" needs 11 + 4.
  bool wide = std::any_of(chars.begin(), chars.end(), [](char16_t c) { return c > 0xFF; });
  size_t need = kHeader + chars.size() * (wide ? 2 : 1) + size_t(runCount) * 4 + extSize;
  // The character and run counts must fit the 16-bit fields Write puts in the file. A refused
  // string leaves the table unchanged.
  if (arena_.size() + need > kMaxArena || offsets_.size() >= 0x7FFFFFFF || chars.size() > 0xFFFF ||
      runCount > 0xFFFF) {
    return false;
  }
  size_t at = arena_.size();
  offsets_.push_back(uint32_t(at));
  arena_.resize(at + need);
  uint8_t* p = arena_.data() + at;
  Put32(p, uint32_t(chars.size()));
  // The phonetic flag follows whether ext is non-null, so an entry can carry it with zero bytes of
  // phonetic data.
  p[4] = uint8_t((wide ? kWide : 0) | (runCount ? kRich : 0) | (ext ? kPhonetic : 0));
  Put16(p + 5, runCount);
  Put32(p + 7, extSize);
  p += kHeader;
  if (wide) {
    for (char16_t c : chars) {
      Put16(p, c);
      p += 2;
    }
  } else {
    for (char16_t c : chars) *p++ = uint8_t(c);
  }
  if (runCount) std::memcpy(p, runs, size_t(runCount) * 4);
  p += size_t(runCount) * 4;
  if (extSize) std::memcpy(p, ext, extSize);
  *index = uint32_t(offsets_.size() - 1);
  return true;
}

// The total reference count is read only to reach the unique count; it is not kept.
bool StringTable::Parse(ContinuedReader& in, std::string* error) {
  uint32_t total, unique;
  if (!in.U32(&total) || !in.U32(&unique)) {
    *error = "shared string table too short";
    return false;
  }
  // The arena holds about what the file does, with a longer header per string: reserving that
  // once avoids a doubling buffer. The count is a claim; the data bounds the reservation.
  size_t data = in.Remaining();
  // Each file string takes at least 3 bytes, so the data size caps the claimed count. For example
  // 3000 bytes claiming a million strings reserves room for 1000 entries, each 8 header bytes
  // longer than in the file.
  size_t strings = std::min<size_t>(unique, data / 3);
  arena_.reserve(arena_.size() + data + strings * (kHeader - 3));
  offsets_.reserve(offsets_.size() + strings);
  std::u16string chars;
  std::vector<uint8_t> runs, ext;
  // The count is only a claim: every string takes at least 3 bytes, so the data bounds it.
  for (uint32_t i = 0; i < unique; ++i) {
    // When fewer than 3 bytes remain, the loop stops without an error and keeps the strings
    // already read.
    if (in.Remaining() < 3) {
      // Some writers overstate the count; the strings that are there are what cells can use.
      break;
    }
    uint16_t cch;
    uint8_t flags;
    uint16_t cRun = 0;
    uint32_t cbExt = 0;
    // The optional fields come in file order, before the characters: cRun only for rich strings,
    // then cbExt only for phonetic ones.
    if (!in.U16(&cch) || !in.U8(&flags) || ((flags & kRich) && !in.U16(&cRun)) ||
        ((flags & kPhonetic) && !in.U32(&cbExt))) {
      *error = "shared string cut short";
      return false;
    }
    chars.clear();
    if (!in.Chars(cch, flags & kWide, &chars)) {
      *error = "shared string characters cut short";
      return false;
    }
    // The sizes are checked against the remaining data before the buffers are resized, so an
    // inflated cbExt fails here instead of allocating. The subtraction cannot wrap because the
    // first test has passed.
    if (size_t(cRun) * 4 > in.Remaining() || cbExt > in.Remaining() - size_t(cRun) * 4) {
      *error = "shared string formatting cut short";
      return false;
    }
    runs.resize(size_t(cRun) * 4);
    ext.resize(cbExt);
    if (!in.Bytes(runs.data(), runs.size()) || !in.Bytes(ext.data(), ext.size())) {
      *error = "shared string formatting cut short";
      return false;
    }
    uint32_t index;
    // Phonetic data is passed only when its flag is set, so Append marks the entry phonetic
    // exactly as the file did.
    if (!Append(chars, runs.data(), cRun, (flags & kPhonetic) ? ext.data() : nullptr, cbExt,
                &index)) {
      *error = "shared string table too large";
      return false;
    }
  }
  return true;
}

bool StringTable::AddInline(const std::u16string& chars, const uint8_t* runs, uint32_t runCount,
                            uint32_t* index) {
  // Inline text without runs is interned, so equal labels share one entry. Rich text is always
  // appended, because the index never holds rich entries.
  if (runCount == 0) return Intern(chars, index);
  return Append(chars, runs, runCount, nullptr, 0, index);
}

void StringTable::Chars(uint32_t index, std::u16string* out) const {
  // An index out of range leaves out untouched.
  if (index >= offsets_.size()) return;
  const uint8_t* p = arena_.data() + offsets_[index];
  uint32_t cch = Get32(p);
  bool wide = p[4] & kWide;
  p += kHeader;
  size_t at = out->size();
  out->resize(at + cch);
  char16_t* dst = out->data() + at;
  if (wide) {
    for (uint32_t i = 0; i < cch; ++i) dst[i] = char16_t(Get16(p + 2 * i));
  } else {
    for (uint32_t i = 0; i < cch; ++i) dst[i] = char16_t(p[i]);
  }
}

// Each stored byte is mixed in by xor and multiply, with a different seed for wide and 8-bit keys.
// The final fold brings high bits into the low bits the slot mask keeps.
uint64_t StringTable::Hash(const uint8_t* chars, size_t bytes, bool wide) const {
  uint64_t h = wide ? 0x9E3779B97F4A7C15ull : 0xCBF29CE484222325ull;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ chars[i]) * 0x100000001B3ull;
  return h ^ (h >> 29);
}

void StringTable::IndexInsert(uint32_t index) {
  const uint8_t* p = arena_.data() + offsets_[index];
  // Rich and phonetic entries are never indexed, so Intern can only return plain entries.
  if (p[4] & (kRich | kPhonetic)) return;
  bool wide = p[4] & kWide;
  size_t bytes = size_t(Get32(p)) * (wide ? 2 : 1);
  size_t mask = slots_.size() - 1;
  // This is linear probing. Among equal plain entries, the earliest one indexed keeps the slot.
  for (size_t s = Hash(p + kHeader, bytes, wide) & mask;; s = (s + 1) & mask) {
    if (slots_[s] == 0) {
      slots_[s] = index + 1;
      ++slotsUsed_;
      return;
    }
    const uint8_t* q = arena_.data() + offsets_[slots_[s] - 1];
    if (q[4] == p[4] && Get32(q) == Get32(p) && std::memcmp(q + kHeader, p + kHeader, bytes) == 0) {
      return;  // an equal earlier entry already answers for these characters
    }
  }
}

void StringTable::BuildIndex() {
  // The slot count is a power of two, at least 1024 and at least twice the entries plus one, so
  // the mask works. For example 3000 entries give 8192 slots.
  size_t want = 1024;
  while (want < (offsets_.size() + 1) * 2) want *= 2;
  // Growing the table clears it and reinserts every entry. Otherwise only the entries appended
  // since the last build are added.
  if (want > slots_.size()) {
    slots_.assign(want, 0);
    slotsUsed_ = 0;
    indexed_ = 0;
  }
  for (; indexed_ < offsets_.size(); ++indexed_) IndexInsert(uint32_t(indexed_));
}

bool StringTable::Intern(const std::u16string& chars, uint32_t* index) {
  // The index is rebuilt when it is empty, when one more entry would fill more than half the
  // slots, or when Parse or a rich AddInline appended entries without indexing them. Keeping the
  // slots at most half full guarantees the probe below reaches an empty slot.
  if (slots_.empty() || (slotsUsed_ + 1) * 2 > slots_.size() || indexed_ < offsets_.size()) {
    BuildIndex();
  }
  bool wide = std::any_of(chars.begin(), chars.end(), [](char16_t c) { return c > 0xFF; });
  // The characters in the arena's form, to hash and compare.
  thread_local std::vector<uint8_t> key;
  key.clear();
  if (wide) {
    key.resize(chars.size() * 2);
    for (size_t i = 0; i < chars.size(); ++i) Put16(&key[2 * i], chars[i]);
  } else {
    key.resize(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) key[i] = uint8_t(chars[i]);
  }
  // A match needs an identical option byte. Since width is chosen from the characters, equal text
  // always has the same width.
  uint8_t flags = wide ? kWide : 0;
  size_t mask = slots_.size() - 1;
  size_t s = Hash(key.data(), key.size(), wide) & mask;
  for (;; s = (s + 1) & mask) {
    if (slots_[s] == 0) break;
    const uint8_t* q = arena_.data() + offsets_[slots_[s] - 1];
    if (q[4] == flags && Get32(q) == chars.size() &&
        std::memcmp(q + kHeader, key.data(), key.size()) == 0) {
      *index = slots_[s] - 1;
      return true;
    }
  }
  if (!Append(chars, nullptr, 0, nullptr, 0, index)) return false;
  // s is the empty slot where the probe stopped. Every earlier entry was indexed above, so after
  // this append all entries are considered.
  slots_[s] = *index + 1;
  ++slotsUsed_;
  indexed_ = offsets_.size();
  return true;
}

void StringTable::Write(ByteWriter& w, size_t streamBase, const std::vector<uint32_t>& order,
                        uint32_t total) const {
  const uint32_t unique = uint32_t(order.size());
  // The number of strings per EXTSST bucket is never below 8. For example 2000 strings give
  // 2000/128 + 1 = 16, and 500 strings give 5, raised to 8.
  const uint32_t dsst = std::max<uint32_t>(unique / 128 + 1, 8);
  struct Bucket {
    uint32_t pos;
    uint16_t offset;
  };
  std::vector<Bucket> buckets;

  size_t rec = w.Begin(kSst);
  w.U32(total);
  w.U32(unique);
  // These are the payload bytes still free in the current record, not counting its 4-byte header
  // at rec.
  auto room = [&] { return kMaxRecordData - (w.Size() - rec - 4); };
  auto nextRecord = [&] {
    w.End(rec);
    rec = w.Begin(kContinue);
  };

  for (uint32_t k = 0; k < unique; ++k) {
    const uint8_t* p = arena_.data() + offsets_[order[k]];
    uint32_t cch = Get32(p);
    uint8_t flags = p[4];
    uint16_t cRun = Get16(p + 5);
    uint32_t cbExt = Get32(p + 7);
    bool wide = flags & kWide;
    size_t width = wide ? 2 : 1;
    const uint8_t* chars = p + kHeader;
    const uint8_t* runs = chars + cch * width;
    const uint8_t* ext = runs + size_t(cRun) * 4;

    size_t header = 3 + ((flags & kRich) ? 2 : 0) + ((flags & kPhonetic) ? 4 : 0);
    // A string header never splits, and at least one character follows it in the same record.
    if (room() < header + (cch ? width : 0)) nextRecord();
    if (k % dsst == 0) {
      // Each bucket records the absolute position of the string's header and its offset from the
      // start of the current record.
      buckets.push_back({uint32_t(streamBase + w.Size()), uint16_t(w.Size() - rec)});
    }
    w.U16(cch);
    w.U8(flags & (kWide | kRich | kPhonetic));
    if (flags & kRich) w.U16(cRun);
    if (flags & kPhonetic) w.U32(cbExt);
    // Characters, split at character boundaries; each continuation repeats the option byte.
    size_t left = cch;
    const uint8_t* c = chars;
    while (left > 0) {
      size_t fit = room() / width;
      // Zero happens when less than one character's width is left, for example 1 byte for a wide
      // string. The new CONTINUE then starts with the width byte only.
      if (fit == 0) {
        nextRecord();
        w.U8(wide ? 1 : 0);
        continue;
      }
      size_t take = std::min(left, fit);
      w.Raw(c, take * width);
      c += take * width;
      left -= take;
    }
    // Formatting runs, whole runs per record.
    for (uint32_t r = 0; r < cRun; ++r) {
      // A run never splits. When it does not fit whole, it opens a CONTINUE with no option byte.
      if (room() < 4) nextRecord();
      w.Raw(runs + 4 * r, 4);
    }
    // Phonetic data runs on byte by byte.
    size_t extLeft = (flags & kPhonetic) ? cbExt : 0;
    const uint8_t* e = ext;
    while (extLeft > 0) {
      if (room() == 0) nextRecord();
      size_t take = std::min(extLeft, room());
      w.Raw(e, take);
      e += take;
      extLeft -= take;
    }
  }
  w.End(rec);

  size_t ext = w.Begin(kExtSst);
  // After the bucket size, each bucket takes 8 bytes: the stream position, the offset within its
  // record, and a zero field.
  w.U16(dsst);
  for (const Bucket& b : buckets) {
    w.U32(b.pos);
    w.U16(b.offset);
    w.U16(0);
  }
  w.End(ext);
}

}  // namespace xls
