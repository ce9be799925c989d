// Excel 2.x to 95 workbook streams: structure in the Parse functions, one decoder per record kind.
//
// Layouts, by version:
//   BIFF2-4 worksheet  BOF(worksheet) formats, XFs, cells ... EOF; one sheet, named "Sheet 1".
//   BIFF4 workbook     BOF(workbook) ... { SHEETHDR BOF(worksheet) ... EOF }... EOF; each sheet
//                      brings its own fonts, number formats and XFs.
//   BIFF5/BIFF7        BOF(globals) ... BOUNDSHEET... EOF, then each sheet's BOF ... EOF at the
//                      position its BOUNDSHEET gives, as in BIFF8.
// BIFF2 cell records carry a 3-byte cell attribute instead of an XF index: its first byte holds
// the XF (63: the one of the last IXFE record), or, in files without XF records, the attribute
// itself describes the format.
#include "legacy_reader.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

#include "cell_records.h"
#include "code_page.h"

namespace xls {

using namespace biff;

namespace {

// Record numbers of BIFF2-BIFF7 (those shared with BIFF8 are in biff.h).
enum : uint16_t {
  kBlank2 = 0x0001,
  kInteger2 = 0x0002,
  kNumber2 = 0x0003,
  kLabel2 = 0x0004,
  kBoolErr2 = 0x0005,
  kString2 = 0x0007,
  kBof2 = 0x0009,
  kFormat2 = 0x001E,
  kArray2 = 0x0021,
  kDateMode = 0x0022,
  kColWidth2 = 0x0024,
  kTable2 = 0x0036,
  kTable2b = 0x0037,
  kXf2 = 0x0043,
  kIxfe2 = 0x0044,
  kSheetHdr = 0x008F,   // BIFF4 workbook: a sheet follows
  kShrFmla5 = 0x00BC,
  kBof3 = 0x0209,
  kFormula3 = 0x0206,
  kFont3 = 0x0231,
  kXf3 = 0x0243,
  kBof4 = 0x0409,
  kFormula4 = 0x0406,
  kFormat4 = 0x041E,    // also BIFF5 and BIFF8
  kXf4 = 0x0443,
};

constexpr uint16_t kBofWorkbook4 = 0x0100;
constexpr uint16_t kFirstOwnFormat = 164;  // BIFF8 ids from here on are the workbook's own
constexpr size_t kMaxSheets = 32767;
// Fonts, formats and XFs each cost the book a fixed overhead besides their bytes; as for BIFF8,
// a crafted file may not have more of them than real workbooks ever do.
constexpr size_t kMaxKeptRecords = 1000000;

struct Bof {
  int version = 0;  // 2, 3, 4 or 5
  uint16_t dt = 0;  // substream type
};

// The BOF of an older version; false for BIFF8 and anything that is not a BOF.
bool ReadBof(const RecordView& r, Bof* bof) {
  if ((r.type & 0xFF) != 0x09 || r.size < 4) return false;
  uint16_t vers = Get16(r.data);
  switch (r.type >> 8) {
    case 0x00: bof->version = 2; break;
    case 0x02: bof->version = 3; break;
    case 0x04: bof->version = 4; break;
    case 0x08:
      // BIFF5 and BIFF7 (Excel 5 and 95); some other programs wrote older versions this way.
      if (vers == 0x0500) bof->version = 5;
      else if (vers == 0x0000 || vers == 0x0007 || vers == 0x0200) bof->version = 2;
      else if (vers == 0x0300) bof->version = 3;
      else if (vers == 0x0400) bof->version = 4;
      else return false;
      break;
    default: return false;
  }
  bof->dt = Get16(r.data + 2);
  return true;
}

bool IsBof(uint16_t type) {
  return (type & 0xFF) == 0x09 && (type >> 8 == 0 || type >> 8 == 2 || type >> 8 == 4 || type >> 8 == 8);
}

// Records that may stand between a FORMULA and the STRING with its text result.
bool KeepsFormulaOpen(uint16_t type) {
  switch (type) {
    case kString2: case kString: case kContinue: case kShrFmla5: case kShrFmla:
    case kArray2: case kArray: case kTable2: case kTable2b: case kTable:
      return true;
    default:
      return false;
  }
}

// Records of which the book keeps something besides cells.
bool KeepsSomething(uint16_t type) {
  switch (type) {
    case kDateMode: case kFont: case kFont3: case kFormat2: case kFormat4: case kXf2: case kXf3:
    case kXf4: case kXf: case kBoundSheet: case kSheetHdr:
      return true;
    default:
      return false;
  }
}

class LegacyReader : private CellSink {
 public:
  LegacyReader(BookData* book, const uint8_t* stream, size_t size)
      : book_(book), stream_(stream), size_(size), reader_(stream, size) {}

  bool Parse();

 private:
  // A decoder returns false when the record makes the workbook unreadable.
  using Decoder = bool (LegacyReader::*)(const RecordView& r);
  static Decoder DecoderFor(uint16_t type);

  bool ParseSingleSheet(const Bof& bof);
  bool ParseWorkbook4();
  bool ParseWorkbook5(const Bof& bof);
  // Reads from the reader's position to the EOF of the substream whose BOF was just read; *end
  // gets the position after it. Without its EOF a sheet ends with the stream; the globals must
  // have theirs. Embedded substreams are skipped.
  bool ReadSubstream(bool eofRequired, size_t* end);
  // A new sheet, named from a byte string.
  SheetData* AddSheet(const uint8_t* name, size_t n, bool worksheet);
  // Starts a new set of fonts, number formats and XFs (each sheet of a BIFF4 workbook has one).
  void NewFormatContext();
  bool Fail(const std::string& why);
  // Counts a record the book keeps something of; false past the limit.
  bool Keep() { return ++kept_ <= kMaxKeptRecords; }

  // Globals and formats.
  bool DecodeFilePass(const RecordView& r);
  bool DecodeCodePage(const RecordView& r);
  bool DecodeDateMode(const RecordView& r);
  bool DecodeFont(const RecordView& r);
  bool DecodeFormat(const RecordView& r);
  bool DecodeXf(const RecordView& r);
  bool DecodeIxfe(const RecordView& r);
  bool DecodeBoundSheet(const RecordView& r);
  bool DecodeSheetHdr(const RecordView& r);
  // Cells.
  bool DecodeBlank2(const RecordView& r);
  bool DecodeInteger2(const RecordView& r);
  bool DecodeNumber2(const RecordView& r);
  bool DecodeLabel2(const RecordView& r);
  bool DecodeBoolErr2(const RecordView& r);
  bool DecodeLabel(const RecordView& r);  // LABEL and RSTRING of BIFF3-7
  bool DecodeFormula(const RecordView& r);
  bool DecodeFormulaString(const RecordView& r);
  bool DecodeColInfo(const RecordView& r);
  bool DecodeColWidth2(const RecordView& r);

  Cell* Put(uint16_t row, uint16_t col, uint16_t xf, uint8_t kind) override;
  // The book's XF for an XF index of the file, in the current format context.
  uint16_t BookXf(uint32_t fileXf) const;
  // The book's XF for a BIFF2 cell attribute.
  uint16_t Biff2Xf(const uint8_t* attr);
  // The book's font index for a font index of the file, in the current context.
  uint16_t BookFont(uint32_t fileFont) const;
  // The BIFF8 number format id for a format key of the file (its id in BIFF5, its position in
  // BIFF2-4), in the current context.
  uint16_t FormatId(uint32_t key) const;
  void AddXf(uint32_t font, uint32_t formatKey, bool locked, bool style, uint8_t align);
  void PutText(uint16_t row, uint16_t col, uint16_t xf, const uint8_t* bytes, size_t n);
  // n bytes from `at` of the record, as far as it holds them.
  std::u16string ByteString(const RecordView& r, size_t at, size_t n);

  BookData* book_;
  const uint8_t* stream_;
  size_t size_;
  RecordReader reader_;
  int version_ = 0;
  bool workbook4_ = false;
  SheetData* sheet_ = nullptr;  // the sheet being read; null in the globals
  ByteStringCodec codec_;
  std::u16string text_;  // scratch

  // BIFF5 sheets: stream position and the sheet, in BOUNDSHEET order.
  std::vector<std::pair<uint32_t, SheetData*>> bound_;

  // The current format context.
  size_t xfBase_ = 0, fontBase_ = 0;
  uint32_t xfCount_ = 0, fontCount_ = 0, formatCount_ = 0;
  std::map<uint32_t, uint16_t> formatIds_;  // format key -> BIFF8 id
  std::map<uint32_t, uint16_t> attrXfs_;    // BIFF2 cell attribute -> book XF
  uint16_t ixfe_ = 0;
  uint32_t nextFormatId_ = kFirstOwnFormat;

  int lastFormula_ = -1;  // formulas index of the last FORMULA, while its STRING may follow
  size_t kept_ = 0;
};

LegacyReader::Decoder LegacyReader::DecoderFor(uint16_t type) {
  switch (type) {
    case kFilePass: return &LegacyReader::DecodeFilePass;
    case kCodePage: return &LegacyReader::DecodeCodePage;
    case kDateMode: return &LegacyReader::DecodeDateMode;
    case kFont:
    case kFont3: return &LegacyReader::DecodeFont;
    case kFormat2:
    case kFormat4: return &LegacyReader::DecodeFormat;
    case kXf2:
    case kXf3:
    case kXf4:
    case kXf: return &LegacyReader::DecodeXf;
    case kIxfe2: return &LegacyReader::DecodeIxfe;
    case kBoundSheet: return &LegacyReader::DecodeBoundSheet;
    case kSheetHdr: return &LegacyReader::DecodeSheetHdr;
    case kBlank2: return &LegacyReader::DecodeBlank2;
    case kInteger2: return &LegacyReader::DecodeInteger2;
    case kNumber2: return &LegacyReader::DecodeNumber2;
    case kLabel2: return &LegacyReader::DecodeLabel2;
    case kBoolErr2: return &LegacyReader::DecodeBoolErr2;
    case kLabel:
    case kRString: return &LegacyReader::DecodeLabel;
    case kFormula:
    case kFormula3:
    case kFormula4: return &LegacyReader::DecodeFormula;
    case kString2:
    case kString: return &LegacyReader::DecodeFormulaString;
    case kColInfo: return &LegacyReader::DecodeColInfo;
    case kColWidth2: return &LegacyReader::DecodeColWidth2;
    default: return nullptr;
  }
}

bool LegacyReader::Fail(const std::string& why) {
  book_->error = "BIFF" + std::to_string(version_) + " workbook: " + why;
  return false;
}

bool LegacyReader::Parse() {
  RecordView r;
  Bof bof;
  if (!reader_.Next(&r) || !ReadBof(r, &bof)) return Fail("does not start with BOF");
  version_ = bof.version;
  book_->readOnly = true;
  if (version_ == 5) return ParseWorkbook5(bof);
  if (version_ == 4 && bof.dt == kBofWorkbook4) return ParseWorkbook4();
  return ParseSingleSheet(bof);
}

bool LegacyReader::ParseSingleSheet(const Bof& bof) {
  if (bof.dt != kBofWorksheet) return Fail("the stream is not a worksheet");
  static const uint8_t kName[] = "Sheet 1";
  sheet_ = AddSheet(kName, sizeof kName - 1, true);
  size_t end;
  return ReadSubstream(false, &end);
}

bool LegacyReader::ParseWorkbook4() {
  // The sheets are read where their SHEETHDR records stand, inside the globals.
  workbook4_ = true;
  size_t end;
  if (!ReadSubstream(true, &end)) return false;
  if (book_->sheets.empty()) return Fail("no sheet");
  return true;
}

bool LegacyReader::ParseWorkbook5(const Bof& bof) {
  if (bof.dt != kBofGlobals) return Fail("the stream does not start with globals");
  size_t end;
  if (!ReadSubstream(true, &end)) return false;
  if (book_->sheets.empty()) return Fail("no sheet");
  // Each byte is read once at most: the sheets, in stream order, follow the globals and each
  // other without overlapping.
  std::vector<size_t> order(bound_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return bound_[a].first < bound_[b].first; });
  size_t free = end;
  for (size_t i : order) {
    auto [at, sheet] = bound_[i];
    if (at >= size_) return Fail("sheet position outside the stream");
    if (at < free) return Fail("sheets overlap");
    reader_ = RecordReader(stream_, size_, at);
    RecordView r;
    Bof sheetBof;
    if (!reader_.Next(&r) || !ReadBof(r, &sheetBof) || sheetBof.version != 5) {
      return Fail("sheet does not start with BOF");
    }
    sheet->worksheet = sheetBof.dt == kBofWorksheet;
    sheet_ = sheet;
    lastFormula_ = -1;
    if (!ReadSubstream(false, &free)) return false;
  }
  sheet_ = nullptr;
  return true;
}

bool LegacyReader::ReadSubstream(bool eofRequired, size_t* end) {
  int depth = 0;
  RecordView r;
  while (reader_.Next(&r)) {
    if (IsBof(r.type)) {
      ++depth;
      continue;
    }
    if (r.type == kEof) {
      if (depth == 0) {
        *end = reader_.Position();
        return true;
      }
      --depth;
      continue;
    }
    // Embedded substreams and sheets that are not worksheets (charts, modules) hold nothing to
    // read.
    if (depth > 0 || (sheet_ && !sheet_->worksheet)) continue;
    if (!KeepsFormulaOpen(r.type)) lastFormula_ = -1;
    if (sheet_) {
      if (CellDecoder decodeCell = version_ >= 3 ? SharedCellDecoderFor(r.type) : nullptr) {
        decodeCell(r, this);
        continue;
      }
    }
    if (Decoder decode = DecoderFor(r.type)) {
      if (KeepsSomething(r.type) && !Keep()) return Fail("too many records");
      if (!(this->*decode)(r)) return false;
    }
  }
  if (reader_.Bad()) return Fail("a record runs past the end of the stream");
  if (eofRequired) return Fail("the globals have no EOF");
  *end = size_;
  return true;
}

SheetData* LegacyReader::AddSheet(const uint8_t* name, size_t n, bool worksheet) {
  if (book_->sheets.size() >= kMaxSheets) return nullptr;
  auto sheet = std::make_unique<SheetData>();
  sheet->worksheet = worksheet;
  text_.clear();
  codec_.Decode(name, n, &text_);
  book_->codec.FromUtf16(text_.data(), text_.size(), &sheet->name);
  book_->sheets.push_back(std::move(sheet));
  return book_->sheets.back().get();
}

void LegacyReader::NewFormatContext() {
  xfBase_ = book_->xfs.size();
  fontBase_ = book_->fonts.size();
  xfCount_ = fontCount_ = formatCount_ = 0;
  formatIds_.clear();
  attrXfs_.clear();
  ixfe_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Globals and formats

bool LegacyReader::DecodeFilePass(const RecordView&) { return Fail("encrypted workbooks are not supported"); }

bool LegacyReader::DecodeCodePage(const RecordView& r) {
  if (r.size >= 2) codec_.SetCodePage(Get16(r.data));
  return true;
}

bool LegacyReader::DecodeDateMode(const RecordView& r) {
  // Kept among the globals, where date1904() finds it.
  if (r.size >= 2) book_->globals.push_back({Slot::kRaw, 0, {kDateMode, {r.data, r.data + 2}}});
  return true;
}

bool LegacyReader::DecodeFont(const RecordView& r) {
  // BIFF2: height, options, name. BIFF3-4: height, options, colour, name. BIFF5: as BIFF8
  // up to the name, which is a byte string. The book keeps BIFF8 FONT records.
  const uint8_t* d = r.data;
  size_t nameAt = version_ == 2 ? 4 : version_ <= 4 ? 6 : 14;
  if (r.size < nameAt + 1) return true;
  uint16_t options = Get16(d + 2);
  uint16_t colour = version_ == 2 ? 0x7FFF : Get16(d + 4);
  uint16_t weight = version_ == 5 ? Get16(d + 6) : (options & 0x0001) ? 700 : 400;
  uint8_t underline = version_ == 5 ? d[10] : (options & 0x0004) ? 1 : 0;
  std::u16string name = ByteString(r, nameAt + 1, d[nameAt]);
  std::vector<uint8_t> font(16);
  Put16(&font[0], Get16(d));                 // height in twips
  Put16(&font[2], options & 0x003A);         // italic, struck out, outline, shadow
  Put16(&font[4], colour);
  Put16(&font[6], weight);
  font[10] = underline;
  if (version_ == 5) {
    std::copy(d + 8, d + 10, &font[8]);  // escapement
    font[11] = d[11];                    // family
    font[12] = d[12];                    // character set
  }
  font[14] = uint8_t(name.size());
  font[15] = 1;                              // UTF-16 characters
  for (char16_t c : name) {
    font.push_back(uint8_t(c));
    font.push_back(uint8_t(c >> 8));
  }
  book_->fonts.push_back({kFont, std::move(font)});
  ++fontCount_;
  return true;
}

bool LegacyReader::DecodeFormat(const RecordView& r) {
  // BIFF2-3: the format code. BIFF4: two unused bytes, the code. BIFF5: the format's id, the
  // code. Before BIFF5 a format's key is its position.
  size_t at = r.type == kFormat2 ? 0 : 2;
  if (r.size < at + 1) return true;
  uint32_t key = version_ == 5 ? Get16(r.data) : formatCount_;
  ++formatCount_;
  if (nextFormatId_ > 0xFFFF) return true;
  std::u16string code = ByteString(r, at + 1, r.data[at]);
  uint16_t id = uint16_t(nextFormatId_++);
  std::vector<uint8_t> rec(5);
  Put16(&rec[0], id);
  Put16(&rec[2], uint32_t(code.size()));
  rec[4] = 1;
  for (char16_t c : code) {
    rec.push_back(uint8_t(c));
    rec.push_back(uint8_t(c >> 8));
  }
  book_->globals.push_back({Slot::kRaw, 0, {kFormat4, std::move(rec)}});
  formatIds_[key] = id;
  return true;
}

bool LegacyReader::DecodeXf(const RecordView& r) {
  const uint8_t* d = r.data;
  switch (r.type) {
    case kXf2:  // font, -, number format and protection, alignment and borders
      if (r.size >= 4) AddXf(d[0], d[2] & 0x3F, d[2] & 0x40, false, d[3] & 0x07);
      break;
    case kXf3:  // font, number format, type and protection, -, alignment with parent
      if (r.size >= 6) AddXf(d[0], d[1], d[2] & 0x01, d[2] & 0x04, d[4] & 0x0F);
      break;
    case kXf4:  // font, number format, type and protection with parent, alignment
      if (r.size >= 5) AddXf(d[0], d[1], d[2] & 0x01, d[2] & 0x04, d[4] & 0x3F);
      break;
    default:    // BIFF5: font, number format, type and protection with parent, alignment
      if (version_ == 5 && r.size >= 7) AddXf(Get16(d), Get16(d + 2), d[4] & 0x01, d[4] & 0x04, d[6] & 0x7F);
      break;
  }
  return true;
}

void LegacyReader::AddXf(uint32_t font, uint32_t formatKey, bool locked, bool style, uint8_t align) {
  // align: horizontal in bits 0-2, wrap in bit 3, vertical from bit 4 (bottom before BIFF4).
  std::array<uint8_t, 20> xf{};
  Put16(&xf[0], BookFont(font));
  Put16(&xf[2], FormatId(formatKey));
  Put16(&xf[4], (locked ? 0x0001 : 0) | (style ? 0xFFF4 : 0));
  xf[6] = version_ <= 3 ? uint8_t((align & 0x0F) | 0x20) : align;
  Put16(&xf[18], 0x20C0);  // automatic pattern colours
  book_->xfs.push_back(xf);
  ++xfCount_;
}

bool LegacyReader::DecodeIxfe(const RecordView& r) {
  if (r.size >= 2) ixfe_ = Get16(r.data);
  return true;
}

bool LegacyReader::DecodeBoundSheet(const RecordView& r) {
  // BIFF5: stream position (4), hidden state, sheet type, name. A BIFF4 workbook's BOUNDSHEETs
  // only repeat the names its SHEETHDRs give.
  if (version_ != 5 || sheet_) return true;
  if (r.size < 7) return Fail("BOUNDSHEET too short");
  size_t n = std::min<size_t>(r.data[6], r.size - 7);
  SheetData* sheet = AddSheet(r.data + 7, n, false);
  if (!sheet) return Fail("too many sheets");
  bound_.push_back({Get32(r.data), sheet});
  return true;
}

bool LegacyReader::DecodeSheetHdr(const RecordView& r) {
  // Size of the sheet's substream (4), name; the sheet's BOF comes next.
  if (!workbook4_ || sheet_) return true;
  if (r.size < 5) return Fail("SHEETHDR too short");
  size_t bofAt = reader_.Position();
  size_t next = std::min<size_t>(size_, bofAt + Get32(r.data));
  RecordView b;
  Bof bof;
  if (!reader_.Next(&b) || !ReadBof(b, &bof)) return Fail("sheet does not start with BOF");
  size_t n = std::min<size_t>(r.data[4], r.size - 5);
  sheet_ = AddSheet(r.data + 5, n, bof.dt == kBofWorksheet);
  if (!sheet_) return Fail("too many sheets");
  NewFormatContext();
  size_t end;
  bool ok = ReadSubstream(false, &end);
  sheet_ = nullptr;
  lastFormula_ = -1;
  // On after the sheet's EOF, or where its size says when that is further on.
  reader_ = RecordReader(stream_, size_, std::max(end, next));
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Cells

Cell* LegacyReader::Put(uint16_t row, uint16_t col, uint16_t xf, uint8_t kind) {
  return sheet_ ? sheet_->PlaceCell(row, col, BookXf(xf), kind) : nullptr;
}

uint16_t LegacyReader::BookXf(uint32_t fileXf) const {
  // An index past what the book holds reads as a cell without a format.
  return uint16_t(std::min<size_t>(xfBase_ + fileXf, 0xFFFF));
}

uint16_t LegacyReader::BookFont(uint32_t fileFont) const {
  // Font index 4 does not exist in any version: index i >= 4 is the context's record i - 1.
  uint32_t record = fileFont < 4 ? fileFont : fileFont - 1;
  size_t book = fontBase_ + record;
  return uint16_t(std::min<size_t>(book < 4 ? book : book + 1, 0xFFFF));
}

uint16_t LegacyReader::FormatId(uint32_t key) const {
  auto found = formatIds_.find(key);
  if (found != formatIds_.end()) return found->second;
  // BIFF5 leaves out FORMAT records of built-in formats; before BIFF5 there are none.
  return version_ == 5 && key < kFirstOwnFormat ? uint16_t(key) : 0;
}

uint16_t LegacyReader::Biff2Xf(const uint8_t* attr) {
  if (xfCount_ > 0) {
    uint32_t xf = attr[0] & 0x3F;
    return BookXf(xf == 63 ? ixfe_ : xf);
  }
  // A file without XF records: the attribute holds the number format (bits 0-5 of the second
  // byte), the font (bits 6-7) and the alignment (bits 0-2 of the third byte).
  uint32_t key = uint32_t(attr[1]) | (uint32_t(attr[2]) << 8);
  auto found = attrXfs_.find(key);
  if (found != attrXfs_.end()) return found->second;
  size_t index = book_->xfs.size();
  if (index > 0xFFFF) return 0xFFFF;
  uint32_t saved = xfCount_;
  AddXf(attr[1] >> 6, attr[1] & 0x3F, attr[0] & 0x40, false, attr[2] & 0x07);
  xfCount_ = saved;  // still a file without XF records
  attrXfs_[key] = uint16_t(index);
  return uint16_t(index);
}

std::u16string LegacyReader::ByteString(const RecordView& r, size_t at, size_t n) {
  std::u16string out;
  if (at < r.size) codec_.Decode(r.data + at, std::min(n, r.size - at), &out);
  return out;
}

void LegacyReader::PutText(uint16_t row, uint16_t col, uint16_t xf, const uint8_t* bytes, size_t n) {
  text_.clear();
  codec_.Decode(bytes, n, &text_);
  uint32_t index;
  if (!book_->sst.Intern(text_, &index)) return;
  if (Cell* c = sheet_ ? sheet_->PlaceCell(row, col, xf, kCellString) : nullptr) c->lo = index;
}

// BIFF2 cell records: row, column, the 3-byte cell attribute, the value.
bool LegacyReader::DecodeBlank2(const RecordView& r) {
  if (r.size >= 7 && sheet_) sheet_->PlaceCell(Get16(r.data), Get16(r.data + 2), Biff2Xf(r.data + 4), kCellBlank);
  return true;
}

bool LegacyReader::DecodeInteger2(const RecordView& r) {
  if (r.size < 9 || !sheet_) return true;
  if (Cell* c = sheet_->PlaceCell(Get16(r.data), Get16(r.data + 2), Biff2Xf(r.data + 4), kCellNumber)) {
    c->SetNum(Get16(r.data + 7));
  }
  return true;
}

bool LegacyReader::DecodeNumber2(const RecordView& r) {
  if (r.size < 15 || !sheet_) return true;
  if (Cell* c = sheet_->PlaceCell(Get16(r.data), Get16(r.data + 2), Biff2Xf(r.data + 4), kCellNumber)) {
    c->SetNum(GetDouble(r.data + 7));
  }
  return true;
}

bool LegacyReader::DecodeLabel2(const RecordView& r) {
  // Length (1) and characters after the attribute.
  if (r.size < 8 || !sheet_) return true;
  size_t n = std::min<size_t>(r.data[7], r.size - 8);
  PutText(Get16(r.data), Get16(r.data + 2), Biff2Xf(r.data + 4), r.data + 8, n);
  return true;
}

bool LegacyReader::DecodeBoolErr2(const RecordView& r) {
  if (r.size < 9 || !sheet_) return true;
  if (Cell* c = sheet_->PlaceCell(Get16(r.data), Get16(r.data + 2), Biff2Xf(r.data + 4), kCellBoolErr)) {
    c->lo = r.data[7];
    c->hi = r.data[8] ? 1 : 0;
  }
  return true;
}

bool LegacyReader::DecodeLabel(const RecordView& r) {
  // Row, column, XF, length (2), characters; RSTRING's formatting runs follow and are left out.
  if (r.size < 8 || !sheet_) return true;
  CellHeader h = HeaderOf(r.data);
  size_t n = std::min<size_t>(Get16(r.data + 6), r.size - 8);
  PutText(h.row, h.col, BookXf(h.xf), r.data + 8, n);
  return true;
}

bool LegacyReader::DecodeFormula(const RecordView& r) {
  // Row, column, XF (BIFF2: the cell attribute), then the cached result (8 bytes). The book
  // keeps it as a BIFF8 FORMULA with the result and no parsed formula.
  if (!sheet_) return true;
  const uint8_t* d = r.data;
  size_t resultAt = version_ == 2 ? 7 : 6;
  if (r.size < resultAt + 8) return true;
  uint16_t xf = version_ == 2 ? Biff2Xf(d + 4) : BookXf(Get16(d + 4));
  Cell* c = sheet_->PlaceCell(Get16(d), Get16(d + 2), xf, kCellFormula);
  if (!c) return true;
  Formula f;
  f.body.assign(22, 0);
  std::copy(d, d + 4, f.body.begin());
  Put16(&f.body[4], xf);
  std::copy(d + resultAt, d + resultAt + 8, f.body.begin() + 6);
  c->lo = uint32_t(sheet_->formulas.size());
  sheet_->formulas.push_back(std::move(f));
  lastFormula_ = int(c->lo);
  return true;
}

bool LegacyReader::DecodeFormulaString(const RecordView& r) {
  // The text result of the formula before it: length (1 byte in BIFF2, else 2), characters,
  // which may run on in CONTINUE records. The length counts characters, so a double-byte code
  // page's text takes the whole record, and CONTINUEs while characters are missing. Kept as a
  // BIFF8 STRING record.
  if (lastFormula_ < 0) return true;
  size_t at = r.type == kString2 ? 1 : 2;
  if (r.size < at) return true;
  size_t want = at == 1 ? r.data[0] : Get16(r.data);
  std::vector<uint8_t> bytes(r.data + at, r.data + r.size);
  text_.clear();
  codec_.Decode(bytes.data(), bytes.size(), &text_);
  RecordView c;
  while (text_.size() < want && reader_.PeekType() == kContinue && reader_.Next(&c)) {
    bytes.insert(bytes.end(), c.data, c.data + c.size);
    text_.clear();
    codec_.Decode(bytes.data(), bytes.size(), &text_);
  }
  if (text_.size() > want) text_.resize(want);
  std::vector<uint8_t> rec(3);
  Put16(&rec[0], uint32_t(text_.size()));
  rec[2] = 1;
  for (char16_t ch : text_) {
    rec.push_back(uint8_t(ch));
    rec.push_back(uint8_t(ch >> 8));
  }
  sheet_->formulas[size_t(lastFormula_)].stringRecs = {{kString, std::move(rec)}};
  lastFormula_ = -1;
  return true;
}

bool LegacyReader::DecodeColInfo(const RecordView& r) {
  if (sheet_) ApplyColInfo(r, sheet_);
  return true;
}

bool LegacyReader::DecodeColWidth2(const RecordView& r) {
  // BIFF2: first and last column (1 byte each), width in 1/256 characters.
  if (r.size < 4 || !sheet_ || r.data[0] > r.data[1]) return true;
  ColInfo info;
  info.width = Get16(r.data + 2);
  info.xf = BookXf(0);
  sheet_->SetCols(r.data[0], r.data[1], info);
  return true;
}

}  // namespace

int LegacyBiffVersion(const uint8_t* stream, size_t size) {
  RecordReader reader(stream, size);
  RecordView r;
  Bof bof;
  return reader.Next(&r) && ReadBof(r, &bof) ? bof.version : 0;
}

bool ParseLegacyWorkbook(BookData* book, const uint8_t* stream, size_t size) {
  return LegacyReader(book, stream, size).Parse();
}

}  // namespace xls
