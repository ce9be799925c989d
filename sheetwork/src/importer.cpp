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
  Recstore store;
  int result = 0;
  if (n > 1) {
    result = n - 1;
    TestRecord record;
    std::string text;
    for (int row = 1; row < n; ++row) {
      record = TestRecord{};
      struct {
        int column;
        char* field;
        size_t width;
      } const fields[] = {
          {1, record.SampleNum, sizeof record.SampleNum},
          {2, record.Analyte, sizeof record.Analyte},
          {3, record.CheckData, sizeof record.CheckData},
          {4, record.Unit, sizeof record.Unit},
          {5, record.CheckTime, sizeof record.CheckTime},
          {6, record.SampleSource, sizeof record.SampleSource},
          {7, record.SampleType, sizeof record.SampleType},
      };
      for (const auto& f : fields) {
        // A text longer than its field is cut to the field (never inside a character).
        if (reader->CellText(row, f.column, &text)) vorlix::CopyField(f.field, f.width, text.c_str());
      }
      if (store.OperaterData) store.OperaterData(nullptr, &record);
    }
  }
  return result;
}
