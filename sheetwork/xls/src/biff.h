// BIFF8 record numbers, little-endian access and the record reader/writer of the workbook stream.
//
// A workbook stream is a sequence of records: a 2-byte record number, a 2-byte payload size and
// the payload. Writers keep payloads within kMaxRecordData bytes and carry longer data on in
// CONTINUE records.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xls::biff {

// Record numbers used by the engine.
enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kHorizontalPageBreaks = 0x001B,
  kNote = 0x001C,
  kSelection = 0x001D,
  kFilePass = 0x002F,
  kFont = 0x0031,
  kContinue = 0x003C,
  kWindow1 = 0x003D,
  kPane = 0x0041,
  kCodePage = 0x0042,
  kDefColWidth = 0x0055,
  kObj = 0x005D,
  kColInfo = 0x007D,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kMulBlank = 0x00BE,
  kScl = 0x00A0,
  kMergedCells = 0x00E5,
  kRString = 0x00D6,
  kDbCell = 0x00D7,
  kMsoDrawing = 0x00EC,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kExtSst = 0x00FF,
  kXf = 0x00E0,
  kCondFmt = 0x01B0,
  kDval = 0x01B2,
  kHlink = 0x01B8,
  kSupBook = 0x01AE,
  kDv = 0x01BE,
  kDimensions = 0x0200,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRow = 0x0208,
  kIndex = 0x020B,
  kArray = 0x0221,
  kDefaultRowHeight = 0x0225,
  kTable = 0x0236,
  kWindow2 = 0x023E,
  kRk = 0x027E,
  kStyle = 0x0293,
  kShrFmla = 0x04BC,
  kBof = 0x0809,
  kPlv = 0x088B,
  kXfCrc = 0x087C,
  kXfExt = 0x087D,
};

constexpr uint16_t kBiff8Version = 0x0600;
constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofWorksheet = 0x0010;
constexpr size_t kMaxRecordData = 8224;
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
constexpr int kMaxXfs = 4050;

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline double GetDouble(const uint8_t* p) {
  uint64_t bits = uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Decodes an RK number (a compressed double or a 30-bit integer, optionally divided by 100).
double RkToDouble(uint32_t rk);
// Encodes value as an RK number when that is exact; false when it needs a NUMBER record.
bool DoubleToRk(double value, uint32_t* rk);

// One record as read: number and payload (a view into the stream, which outlives it).
struct RecordView {
  uint16_t type = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  size_t offset = 0;  // stream position of the record header
};

// Walks the records of a stream. Next() fails (and Bad() turns true) when a header or payload
// runs past the end of the stream.
class RecordReader {
 public:
  RecordReader(const uint8_t* data, size_t size, size_t start = 0)
      : data_(data), size_(size), pos_(start) {}
  bool AtEnd() const { return pos_ >= size_; }
  bool Bad() const { return bad_; }
  size_t Position() const { return pos_; }
  bool Next(RecordView* out);
  // The next record's number without consuming it; 0 at the end.
  uint16_t PeekType() const;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  bool bad_ = false;
};

// Growing output buffer with record framing.
class ByteWriter {
 public:
  std::vector<uint8_t>& Bytes() { return buf_; }
  size_t Size() const { return buf_.size(); }
  void U8(uint32_t v) { buf_.push_back(uint8_t(v)); }
  void U16(uint32_t v) {
    uint8_t b[2];
    Put16(b, v);
    buf_.insert(buf_.end(), b, b + 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    Put32(b, v);
    buf_.insert(buf_.end(), b, b + 4);
  }
  void Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(uint32_t(bits));
    U32(uint32_t(bits >> 32));
  }
  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  void Zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
  // A complete record with the given payload.
  void Record(uint16_t type, const void* data, size_t size) {
    U16(type);
    U16(uint32_t(size));
    Raw(data, size);
  }
  // Starts a record whose size is patched by End(); returns its header position.
  size_t Begin(uint16_t type) {
    size_t at = buf_.size();
    U16(type);
    U16(0);
    return at;
  }
  void End(size_t at) { Put16(&buf_[at + 2], uint32_t(buf_.size() - at - 4)); }
  void Patch32(size_t at, uint32_t v) { Put32(&buf_[at], v); }

 private:
  std::vector<uint8_t> buf_;
};

// Reads data that a record may carry on in CONTINUE records. For strings, the character array
// resumes after a record boundary with a fresh option byte (bit 0: 16-bit characters), as the
// file format prescribes; all other data simply runs on.
class ContinuedReader {
 public:
  // Adds one payload (the first record's, then each CONTINUE's).
  void AddSegment(const uint8_t* data, size_t size) {
    segs_.push_back({data, size});
    remaining_ += size;
  }
  bool Bytes(void* out, size_t n);
  bool Skip(size_t n);
  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  // Reads cch characters that start in the given width and appends them as UTF-16 units.
  bool Chars(uint32_t cch, bool wide, std::u16string* out);
  // Bytes left in all segments.
  size_t Remaining() const { return remaining_; }
  // Segment index and offset within it of the read position (for stream positions).
  size_t SegmentIndex() const { return seg_; }
  size_t SegmentOffset() const { return pos_; }

 private:
  struct Seg {
    const uint8_t* data;
    size_t size;
  };
  bool Advance();  // moves to the next non-empty segment when the current one is used up
  std::vector<Seg> segs_;
  size_t seg_ = 0;
  size_t pos_ = 0;
  size_t remaining_ = 0;  // bytes after the read position, option bytes included
};

// A copied record kept for writing back unchanged (or adjusted in place).
struct RawRecord {
  uint16_t type;
  std::vector<uint8_t> data;
};

// CRC of the XF checksum record: 32-bit, polynomial 0xAF, most significant bit first.
uint32_t MsoCrc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace xls::biff
