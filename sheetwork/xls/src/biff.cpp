// Record framing, RK numbers, CONTINUE-aware reading and the XF checksum.
#include "biff.h"

#include <cmath>
#include <limits>

namespace xls::biff {

// When bit 1 is set, the upper 30 bits are a signed integer, sign-extended by the shift. Otherwise
// those bits, with the two flag bits cleared, are the high 32 bits of a double whose low 32 bits
// are zero. Bit 0 divides the result by 100. For example, 402 (0x192) has bit 1 set and gives 402
// >> 2 = 100.
double RkToDouble(uint32_t rk) {
  double d;
  if (rk & 2) {
    d = double(int32_t(rk) >> 2);
  } else {
    uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&d, &bits, 8);
  }
  if (rk & 1) d /= 100.0;
  return d;
}

// Never produces the divided-by-100 form. Negative zero is left out because the integer form would
// lose its sign.
bool DoubleToRk(double value, uint32_t* rk) {
  // 30-bit signed integers.
  if (value >= -536870912.0 && value <= 536870911.0 && value == std::floor(value) &&
      !(value == 0 && std::signbit(value))) {
    *rk = (uint32_t(int32_t(value)) << 2) | 2u;
    return true;
  }
  // Doubles whose low 34 bits are zero.
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // The 34 bits are the double's low word plus the two flag bits of its high word. For example,
  // 0.5 (0x3FE0000000000000) becomes the RK value 0x3FE00000.
  if ((bits & 0x3FFFFFFFFull) == 0) {
    *rk = uint32_t(bits >> 32);
    return true;
  }
  return false;
}

// Stopping exactly at the end is a clean end. One to three leftover bytes, or a payload that runs
// past the end, set bad_, and every later call then fails.
bool RecordReader::Next(RecordView* out) {
  if (bad_ || pos_ + 4 > size_) {
    if (pos_ < size_) bad_ = true;
    return false;
  }
  uint32_t len = Get16(data_ + pos_ + 2);
  if (pos_ + 4 + len > size_) {
    bad_ = true;
    return false;
  }
  out->type = Get16(data_ + pos_);
  out->size = len;
  out->data = data_ + pos_ + 4;
  out->offset = pos_;
  pos_ += 4 + len;
  return true;
}

uint16_t RecordReader::PeekType() const {
  if (bad_ || pos_ + 4 > size_) return 0;
  return Get16(data_ + pos_);
}

bool ContinuedReader::Advance() {
  while (seg_ < segs_.size() && pos_ >= segs_[seg_].size) {
    ++seg_;
    pos_ = 0;
  }
  return seg_ < segs_.size();
}

// A null out skips the bytes. The data runs across segment boundaries without option bytes. On
// failure, the bytes read before the segments ran out stay consumed.
bool ContinuedReader::Bytes(void* out, size_t n) {
  uint8_t* dst = static_cast<uint8_t*>(out);
  while (n > 0) {
    if (!Advance()) return false;
    size_t take = std::min(n, segs_[seg_].size - pos_);
    if (dst) {
      std::memcpy(dst, segs_[seg_].data + pos_, take);
      dst += take;
    }
    pos_ += take;
    remaining_ -= take;
    n -= take;
  }
  return true;
}

// Checks the length first, so a skip that is too long leaves the position unchanged.
bool ContinuedReader::Skip(size_t n) {
  if (n > Remaining()) return false;
  return Bytes(nullptr, n);
}

bool ContinuedReader::U8(uint8_t* v) { return Bytes(v, 1); }

bool ContinuedReader::U16(uint16_t* v) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  *v = Get16(b);
  return true;
}

bool ContinuedReader::U32(uint32_t* v) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  *v = Get32(b);
  return true;
}

// At each segment boundary, the next segment's first byte selects the character width; that byte
// is consumed and counted against remaining_. A 16-bit character split by a boundary fails.
bool ContinuedReader::Chars(uint32_t cch, bool wide, std::u16string* out) {
  while (cch > 0) {
    if (seg_ < segs_.size() && pos_ >= segs_[seg_].size) {
      // The characters go on in the next record, which starts with its own option byte.
      ++seg_;
      pos_ = 0;
      if (seg_ >= segs_.size() || segs_[seg_].size == 0) return false;
      wide = (segs_[seg_].data[0] & 1) != 0;
      pos_ = 1;
      remaining_ -= 1;
    }
    if (seg_ >= segs_.size()) return false;
    const Seg& s = segs_[seg_];
    size_t width = wide ? 2 : 1;
    size_t avail = (s.size - pos_) / width;
    if (avail == 0) return false;  // half a character before the boundary
    size_t take = std::min<size_t>(cch, avail);
    const uint8_t* p = s.data + pos_;
    if (wide) {
      for (size_t i = 0; i < take; ++i) out->push_back(char16_t(Get16(p + 2 * i)));
    } else {
      for (size_t i = 0; i < take; ++i) out->push_back(char16_t(p[i]));
    }
    pos_ += take * width;
    remaining_ -= take * width;
    cch -= uint32_t(take);
  }
  return true;
}

// The 256-entry table is built once on first use. The caller passes the running crc, so data can
// be checksummed in several pieces.
uint32_t MsoCrc32(uint32_t crc, const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i << 24;
      for (int bit = 0; bit < 8; ++bit) v = (v & 0x80000000u) ? (v << 1) ^ 0xAFu : (v << 1);
      t[i] = v;
    }
    return t;
  }();
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

}  // namespace xls::biff
