// ImportData: rows of a workbook's first sheet into the record store.
#include <string>

#include "sheetwork.h"
#include "vorlix/recstore_client.h"
#include "workbook_reader.h"

VORLIX_EXPORT int ImportData(const char* path) {
  // Columns 1..7 are read; the number in column 0 plays no part.
  std::unique_ptr<sheetwork::WorkbookReader> reader = sheetwork::WorkbookReader::Open(path, 8);
  if (!reader) return 0;
  const int n = reader->LastRow();
  const vorlix::RecstoreClient store;
  if (n <= 1) return 0;
  std::string text;
  for (int row = 1; row < n; ++row) {
    TestRecord record = {};
    for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
      // A text longer than its field is cut to the field, never inside a character.
      if (info.sheetColumn >= 0 && reader->CellText(row, info.sheetColumn, &text)) {
        vorlix::SetFieldText(record, info.field, text);
      }
    }
    if (store->OperaterData) store->OperaterData(nullptr, &record);
  }
  return n - 1;
}
