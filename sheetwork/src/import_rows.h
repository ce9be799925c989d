// Turning the rows of a workbook into the records an import stores, and the rows it skips.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheetwork.h"

namespace sheetwork {

struct SkippedRow {
  int row;           // sheet row number as the user sees it (the heading is row 1)
  int reason;        // ImportSkipReason
  std::string text;  // the cell text at fault
};

// A workbook read for import.
struct ImportRows {
  std::vector<TestRecord> records;  // the rows to store, in sheet order
  std::vector<int> recordRows;      // the sheet row number of each record
  std::vector<SkippedRow> skipped;  // rows not stored, in sheet order
  int rowsRead = 0;                 // data rows, blank and skipped ones included
  int blank = 0;                    // blank rows passed over
};

// Reads the first sheet of the workbook at `path`. False when it cannot be read.
bool ReadImportRows(const char* path, ImportRows* rows);

// The stored form "yyyy/MM/dd HH:mm:ss" of a time text: the stored form itself, or ISO 8601
// "yyyy-MM-dd HH:mm[:ss]" (a space or a T between date and time). False for any other text and
// for dates and times that do not exist (month 13, 30 February, hour 24).
bool StoredTime(std::string_view text, std::string* stored);

}  // namespace sheetwork
