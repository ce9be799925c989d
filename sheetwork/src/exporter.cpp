// DataExporter: test records into a copy of the export template.
#include <string>

#include "sheetwork.h"
#include "xls/xls.h"

namespace {

// Rows 1..count of one sheet: the heading row 0 and 65,535 records at most.
constexpr int kMaxRecords = 65535;

// The seven text columns in the record list's order, after the number in column 0.
const char* TextOf(const TestRecord& r, int column) {
  switch (column) {
    case 1: return r.SampleNum;
    case 2: return r.Analyte;
    case 3: return r.CheckData;
    case 4: return r.Unit;
    case 5: return r.CheckTime;
    case 6: return r.SampleSource;
    default: return r.SampleType;
  }
}

// A record's field is NUL-terminated within its width; a record from a careless caller may not
// be, so the text is cut at the field's end instead of running into the next field.
std::string Field(const char* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(field, n);
}

size_t WidthOf(int column) {
  switch (column) {
    case 1: return sizeof(TestRecord::SampleNum);
    case 2: return sizeof(TestRecord::Analyte);
    case 3: return sizeof(TestRecord::CheckData);
    case 4: return sizeof(TestRecord::Unit);
    case 5: return sizeof(TestRecord::CheckTime);
    case 6: return sizeof(TestRecord::SampleSource);
    default: return sizeof(TestRecord::SampleType);
  }
}

}  // namespace

VORLIX_EXPORT bool DataExporter(const TestRecord* records, int count, const char* templatePath,
                                const char* outputPath) {
  if (!templatePath || !outputPath) return false;
  // More records than a sheet has rows would be cut off while reporting success; a missing
  // array would crash.
  if (count > kMaxRecords || (count > 0 && !records)) return false;
  xls::Book* book = xls::Book::create();
  if (!book) return false;
  if (!book->load(templatePath)) {
    book->release();
    return false;
  }
  if (xls::Sheet* sheet = book->getSheet(0)) {
    xls::Format* centred = book->addFormat();
    if (centred) centred->setAlignH(xls::ALIGNH_CENTER);
    for (int k = 0; k < count; ++k) {
      const TestRecord& r = records[k];
      const int row = k + 1;
      sheet->writeNum(row, 0, k + 1);
      for (int column = 1; column <= 7; ++column) {
        sheet->writeStr(row, column, Field(TextOf(r, column), WidthOf(column)).c_str(), centred);
      }
    }
  }
  bool saved = book->save(outputPath);
  book->release();
  return saved;
}
