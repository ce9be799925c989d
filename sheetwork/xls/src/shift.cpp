// Inserting rows: moves every row number at or below the insertion point, in cells, row records,
// merged ranges, formulas (their references and shared-formula anchors), hyperlinks, conditional
// formats, validations, notes, page breaks and drawing anchors.
//
// A range that starts above the insertion point and ends at or below it grows, as it does when a
// user inserts rows inside it. Row numbers that would pass the last row stop at it.
#include <algorithm>

#include "book_data.h"

namespace xls {

using namespace biff;

namespace {

struct Shifter {
  int first;
  int count;

  uint16_t Row(uint32_t r) const {
    if (int(r) < first) return uint16_t(r);
    return uint16_t(std::min<int>(int(r) + count, kMaxRows - 1));
  }
  void Range16(uint8_t* rowFirst, uint8_t* rowLast) const {
    uint16_t a = Get16(rowFirst), b = Get16(rowLast);
    if (a >= first) {
      Put16(rowFirst, Row(a));
      Put16(rowLast, Row(b));
    } else if (b >= first) {
      Put16(rowLast, Row(b));
    }
  }

  // References in a parsed formula (rgce). Stops at the first token it does not know, leaving
  // the rest as it is; relative (shared-formula) references are left alone.
  void Rgce(uint8_t* p, size_t size) const {
    size_t i = 0;
    while (i < size) {
      uint8_t ptg = p[i];
      size_t left = size - i - 1;
      uint8_t* d = p + i + 1;
      size_t len;
      if (ptg >= 0x20 && ptg < 0x80) {
        switch (ptg & 0x1F) {
          case 0x00: len = 7; break;           // PtgArray (data after the formula)
          case 0x01: len = 2; break;           // PtgFunc
          case 0x02: len = 3; break;           // PtgFuncVar
          case 0x03: len = 4; break;           // PtgName
          case 0x04:                           // PtgRef
            if (left >= 4) Put16(d, Row(Get16(d)));
            len = 4;
            break;
          case 0x05:                           // PtgArea
            if (left >= 8) Range16(d, d + 2);
            len = 8;
            break;
          case 0x06: case 0x07: case 0x08: len = 6; break;  // PtgMemArea/Err/NoMem
          case 0x09: len = 2; break;           // PtgMemFunc
          case 0x0A: len = 4; break;           // PtgRefErr
          case 0x0B: len = 8; break;           // PtgAreaErr
          case 0x0C: len = 4; break;           // PtgRefN
          case 0x0D: len = 8; break;           // PtgAreaN
          case 0x19: len = 6; break;           // PtgNameX
          case 0x1A: len = 6; break;           // PtgRef3d
          case 0x1B: len = 10; break;          // PtgArea3d
          case 0x1C: len = 6; break;           // PtgRefErr3d
          case 0x1D: len = 10; break;          // PtgAreaErr3d
          default: return;
        }
      } else {
        switch (ptg) {
          case 0x01: case 0x02:                // PtgExp, PtgTbl: the anchor cell
            if (left >= 4) Put16(d, Row(Get16(d)));
            len = 4;
            break;
          case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09:
          case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10:
          case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
            len = 0;
            break;
          case 0x17:                           // PtgStr
            if (left < 2) return;
            len = 2 + size_t(d[0]) * ((d[1] & 1) ? 2 : 1);
            break;
          case 0x19: {                         // PtgAttr
            if (left < 3) return;
            len = 3;
            if (d[0] & 0x04) len += (size_t(Get16(d + 1)) + 1) * 2;  // tAttrChoose jump table
            break;
          }
          case 0x1C: case 0x1D: len = 1; break;  // PtgErr, PtgBool
          case 0x1E: len = 2; break;             // PtgInt
          case 0x1F: len = 8; break;             // PtgNum
          default: return;
        }
      }
      if (len > left) return;
      i += 1 + len;
    }
  }

  void Formula(std::vector<uint8_t>& body) const {
    if (body.size() < 22) return;
    size_t cce = Get16(&body[20]);
    Rgce(&body[22], std::min(cce, body.size() - 22));
  }

  // SHRFMLA, ARRAY and TABLE start with a RefU (rows 2+2 bytes, columns 1+1).
  void SharedRecord(RawRecord& rec) const {
    auto& d = rec.data;
    if (d.size() < 6) return;
    Range16(&d[0], &d[2]);
    if (rec.type == kArray && d.size() >= 14) {
      size_t cce = Get16(&d[12]);
      Rgce(&d[14], std::min(cce, d.size() - 14));
    } else if (rec.type == kTable && d.size() >= 16) {
      Put16(&d[8], Row(Get16(&d[8])));
      Put16(&d[12], Row(Get16(&d[12])));
    }
  }

  // Cell range lists: count, then Ref8U (rows 2+2, columns 2+2) each.
  void SqRef(uint8_t* p, size_t size) const {
    if (size < 2) return;
    size_t n = std::min<size_t>(Get16(p), (size - 2) / 8);
    for (size_t k = 0; k < n; ++k) Range16(p + 2 + 8 * k, p + 4 + 8 * k);
  }

  static bool SkipUnicodeString(const std::vector<uint8_t>& d, size_t* at) {
    if (*at + 3 > d.size()) return false;
    size_t cch = Get16(&d[*at]);
    size_t bytes = cch * ((d[*at + 2] & 1) ? 2 : 1);
    *at += 3 + bytes;
    return *at <= d.size();
  }

  void Dv(std::vector<uint8_t>& d) const {
    size_t at = 4;
    for (int s = 0; s < 4; ++s) {
      if (!SkipUnicodeString(d, &at)) return;
    }
    for (int f = 0; f < 2; ++f) {
      if (at + 4 > d.size()) return;
      size_t cce = Get16(&d[at]);
      at += 4 + cce;
    }
    if (at <= d.size()) SqRef(d.data() + at, d.size() - at);
  }

  // The sheet's drawing (the MSODRAWING payloads read as one OfficeArt stream): the client
  // anchors (0xF010) carry the top and bottom rows of each shape.
  void Drawing(std::vector<Item>& items) const {
    struct Piece {
      uint8_t* data;
      size_t size;
    };
    std::vector<Piece> pieces;
    size_t total = 0;
    for (Item& it : items) {
      if (it.slot == Slot::kRaw && it.rec.type == kMsoDrawing && !it.rec.data.empty()) {
        pieces.push_back({it.rec.data.data(), it.rec.data.size()});
        total += it.rec.data.size();
      }
    }
    if (pieces.empty()) return;
    auto byteAt = [&](size_t pos) -> uint8_t* {
      for (const Piece& p : pieces) {
        if (pos < p.size) return p.data + pos;
        pos -= p.size;
      }
      return nullptr;
    };
    auto get16 = [&](size_t pos) { return uint16_t(*byteAt(pos) | (*byteAt(pos + 1) << 8)); };
    auto put16 = [&](size_t pos, uint16_t v) {
      *byteAt(pos) = uint8_t(v);
      *byteAt(pos + 1) = uint8_t(v >> 8);
    };
    size_t pos = 0;
    while (pos + 8 <= total) {
      uint16_t verInst = get16(pos);
      uint16_t fbt = get16(pos + 2);
      uint32_t len = uint32_t(get16(pos + 4)) | (uint32_t(get16(pos + 6)) << 16);
      if ((verInst & 0x0F) == 0x0F) {  // container: its records follow
        pos += 8;
        continue;
      }
      if (fbt == 0xF010 && len >= 18 && pos + 8 + 18 <= total) {
        size_t a = pos + 8;
        uint16_t top = get16(a + 6), bottom = get16(a + 14);
        if (top >= first) {
          put16(a + 6, Row(top));
          put16(a + 14, Row(bottom));
        } else if (bottom >= first) {
          put16(a + 14, Row(bottom));
        }
      }
      if (len > total - pos - 8) break;
      pos += 8 + len;
    }
  }
};

}  // namespace

void ShiftSheetRows(SheetData* sheet, int first, int count) {
  Shifter s{first, count};
  // Renumber the rows from the last one down: each moves past every row not yet moved, so no
  // two meet. (Only empty rows can be pushed against the last row; they are dropped then.)
  auto& rows = sheet->rows;
  sheet->cursor = rows.end();
  std::vector<uint32_t> moving;
  for (auto it = rows.lower_bound(uint32_t(first)); it != rows.end(); ++it) moving.push_back(it->first);
  for (auto k = moving.rbegin(); k != moving.rend(); ++k) {
    auto node = rows.extract(*k);
    node.key() = s.Row(*k);
    rows.insert(std::move(node));
  }
  for (Formula& f : sheet->formulas) s.Formula(f.body);
  std::map<std::pair<uint16_t, uint16_t>, std::vector<RawRecord>> shared;
  for (auto& [anchor, recs] : sheet->shared) {
    for (RawRecord& rec : recs) s.SharedRecord(rec);
    shared[{s.Row(anchor.first), anchor.second}] = std::move(recs);
  }
  sheet->shared = std::move(shared);
  for (Ref& m : sheet->merges) {
    if (m.rowFirst >= first) {
      m.rowFirst = s.Row(m.rowFirst);
      m.rowLast = s.Row(m.rowLast);
    } else if (m.rowLast >= first) {
      m.rowLast = s.Row(m.rowLast);
    }
  }
  for (Item& it : sheet->items) {
    if (it.slot != Slot::kRaw) continue;
    auto& d = it.rec.data;
    switch (it.rec.type) {
      case kHlink:
        if (d.size() >= 8) s.Range16(&d[0], &d[2]);
        break;
      case kCondFmt:
        if (d.size() >= 12) {
          s.Range16(&d[4], &d[6]);
          s.SqRef(&d[12], d.size() - 12);
        }
        break;
      case kDv:
        s.Dv(d);
        break;
      case kNote:
        if (d.size() >= 2) Put16(&d[0], s.Row(Get16(&d[0])));
        break;
      case kHorizontalPageBreaks:
        if (d.size() >= 2) {
          size_t n = std::min<size_t>(Get16(&d[0]), (d.size() - 2) / 6);
          for (size_t k = 0; k < n; ++k) Put16(&d[2 + 6 * k], s.Row(Get16(&d[2 + 6 * k])));
        }
        break;
      default:
        break;
    }
  }
  s.Drawing(sheet->items);
}

}  // namespace xls
