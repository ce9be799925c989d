// The BIFF8 globals substream: structure in Parse, one decoder per record kind.
#include "globals_parser.h"

namespace xls {

using namespace biff;

namespace {
// Shared with the sheet parsers through kept_, so this bounds the records kept across the whole
// workbook, not just the globals.
constexpr size_t kMaxKeptRecords = 1000000;  // as for sheets
constexpr size_t kMaxSheets = 32767;
}  // namespace

// A null result means the record has no decoder, and Parse keeps it raw in the globals list.
GlobalsParser::Decoder GlobalsParser::DecoderFor(uint16_t type) {
  switch (type) {
    case kFilePass: return &GlobalsParser::DecodeFilePass;
    case kBoundSheet: return &GlobalsParser::DecodeBoundSheet;
    case kFont: return &GlobalsParser::DecodeFont;
    case kXf: return &GlobalsParser::DecodeXf;
    case kXfCrc: return &GlobalsParser::DecodeXfCrc;
    case kSst: return &GlobalsParser::DecodeSst;
    case kExtSst: return &GlobalsParser::DropExtSst;
    default: return nullptr;
  }
}

// Returns false so that callers can write `return Fail(...)`; book_->error only ever holds static
// strings.
bool GlobalsParser::Fail(const char* why) {
  book_->error = why;
  return false;
}

// reader_ and sheetOffsets_ point at this call's reader and the caller's vector, and stay valid
// only while Parse runs; the decoders depend on them.
bool GlobalsParser::Parse(const uint8_t* stream, size_t size, std::vector<uint32_t>* sheetOffsets,
                          size_t* end) {
  RecordReader reader(stream, size);
  reader_ = &reader;
  sheetOffsets_ = sheetOffsets;
  RecordView r;
  // Older versions are read elsewhere (legacy_reader.h).
  if (!reader.Next(&r) || r.type != kBof || r.size < 4) {
    return Fail("workbook stream does not start with BOF");
  }
  if (Get16(r.data) != kBiff8Version) return Fail("unsupported BIFF version");
  if (Get16(r.data + 2) != kBofGlobals) return Fail("workbook stream does not start with globals");
  // The BOF is kept raw as the first globals entry so it is written back as it was read.
  book_->globals.push_back({Slot::kRaw, 0, {r.type, std::vector<uint8_t>(r.data, r.data + r.size)}});

  while (true) {
    // Counted before each read, so every record after the BOF counts against the limit, including
    // the EOF.
    if (++*kept_ > kMaxKeptRecords) return Fail("too many records");
    if (!reader.Next(&r)) {
      if (reader.Bad()) return Fail("globals record runs past the end of the stream");
      return Fail("globals have no EOF");
    }
    if (r.type == kEof) {
      if (!haveSst_) {
        // Cells may need a string table later; it goes before the EOF.
        book_->globals.push_back({Slot::kSst, 0, {}});
      }
      book_->globals.push_back({Slot::kRaw, 0, {r.type, {}}});
      // Checked only after the EOF slot is pushed, so a failed book still holds its collected
      // entries.
      if (!haveXfs_) return Fail("workbook has no XF records");
      *end = reader.Position();
      return true;
    }
    if (Decoder decode = DecoderFor(r.type)) {
      if (!(this->*decode)(r)) return false;
    } else {
      book_->globals.push_back({Slot::kRaw, 0, {r.type, std::vector<uint8_t>(r.data, r.data + r.size)}});
    }
  }
}

bool GlobalsParser::DecodeFilePass(const RecordView&) {
  return Fail("encrypted workbooks are not supported");
}

bool GlobalsParser::DecodeBoundSheet(const RecordView& r) {
  // Stream position (4), hidden state (1), sheet type (1), name (ShortXLUnicodeString).
  if (r.size < 8) return Fail("BOUNDSHEET too short");
  const uint8_t* d = r.data;
  auto sheet = std::make_unique<SheetData>();
  sheet->boundTail.assign(d + 4, d + r.size);
  std::u16string name;
  uint8_t cch = d[6];
  bool wide = d[7] & 1;
  // For example, cch = 5 with the wide flag set needs 8 + 10 = 18 bytes; a shorter record leaves
  // the name empty, but the sheet is still added.
  size_t need = 8 + size_t(cch) * (wide ? 2 : 1);
  if (need <= r.size) {
    for (size_t i = 0; i < cch; ++i) {
      name.push_back(wide ? char16_t(Get16(d + 8 + 2 * i)) : char16_t(d[8 + i]));
    }
  }
  book_->codec.FromUtf16(name.data(), name.size(), &sheet->name);
  // The placeholder's number is the sheet's index, which also matches its entry in *sheetOffsets.
  if (book_->sheets.size() >= kMaxSheets) return Fail("too many sheets");
  book_->globals.push_back({Slot::kBoundSheet, uint32_t(book_->sheets.size()), {}});
  sheetOffsets_->push_back(Get32(d));
  book_->sheets.push_back(std::move(sheet));
  return true;
}

bool GlobalsParser::DecodeFont(const RecordView& r) {
  // Only the first FONT leaves a slot, so all fonts are written back together at that position.
  if (!haveFonts_) book_->globals.push_back({Slot::kFonts, 0, {}});
  haveFonts_ = true;
  book_->fonts.push_back({r.type, std::vector<uint8_t>(r.data, r.data + r.size)});
  return true;
}

bool GlobalsParser::DecodeXf(const RecordView& r) {
  if (r.size < 20) return Fail("XF record too short");
  // Only the first 20 bytes of each XF are kept; any longer tail is lost.
  if (!haveXfs_) book_->globals.push_back({Slot::kXfs, 0, {}});
  haveXfs_ = true;
  book_->xfs.emplace_back();
  std::memcpy(book_->xfs.back().data(), r.data, 20);
  return true;
}

bool GlobalsParser::DecodeXfCrc(const RecordView& r) {
  book_->globals.push_back({Slot::kXfCrc, 0, {r.type, std::vector<uint8_t>(r.data, r.data + r.size)}});
  return true;
}

bool GlobalsParser::DecodeSst(const RecordView& r) {
  if (haveSst_) return Fail("two shared string tables");
  haveSst_ = true;
  ContinuedReader in;
  in.AddSegment(r.data, r.size);
  RecordView c;
  while (reader_->PeekType() == kContinue && reader_->Next(&c)) in.AddSegment(c.data, c.size);
  // sst.Parse sets book_->error itself on failure.
  if (!book_->sst.Parse(in, &book_->error)) return false;
  book_->globals.push_back({Slot::kSst, 0, {}});
  return true;
}

// Leaves no slot, so the record disappears from the globals list.
bool GlobalsParser::DropExtSst(const RecordView&) { return true; }

}  // namespace xls
