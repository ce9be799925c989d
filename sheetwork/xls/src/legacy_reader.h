// Reading workbooks of Excel 2.x to Excel 95: BIFF2, BIFF3 and BIFF4 files (a single worksheet
// stream, or a BIFF4 workbook whose sheets follow each other in one stream) and the BIFF5/BIFF7
// "Book" stream of a compound file.
//
// The records are read into the same in-memory form as a BIFF8 workbook, so that every read
// operation works alike: byte strings are decoded from the workbook's code page (CODEPAGE),
// number formats become BIFF8 FORMAT records with ids of their own, XFs become BIFF8 XFs (font,
// number format, alignment), formulas keep their cached results. The book is read-only: its
// records are not kept for writing back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "book_data.h"

namespace xls {

// The BIFF version (2, 3, 4 or 5; BIFF7 reads as 5) of a stream that starts with the BOF record
// of one of these versions; 0 for anything else, BIFF8 included.
int LegacyBiffVersion(const uint8_t* stream, size_t size);

// Reads such a stream into an empty book, marking it read-only. False with book->error set (it
// names the version) when the stream is encrypted, damaged or holds no sheet.
bool ParseLegacyWorkbook(BookData* book, const uint8_t* stream, size_t size);

}  // namespace xls
