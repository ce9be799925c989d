// DataExporter: test records into a copy of the export template.
#include <string>

#include "sheetwork.h"
#include "xls/xls.h"

namespace {

// Rows 1..count of one sheet: the heading row 0 and 65,535 records at most.
constexpr int kMaxRecords = 65535;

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
      for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
        if (info.sheetColumn < 0) continue;
        sheet->writeStr(row, info.sheetColumn, vorlix::FieldText(r, info.field).c_str(), centred);
      }
    }
  }
  bool saved = book->save(outputPath);
  book->release();
  return saved;
}
