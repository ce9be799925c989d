// Reading the rows of a workbook for import.
#include "import_rows.h"

#include <cstdio>
#include <memory>

#include "workbook_reader.h"

namespace sheetwork {

namespace {

// Reads `count` digits at text[at..] into *value.
bool Digits(std::string_view text, size_t at, size_t count, int* value) {
  // A read past the end fails before *value is touched; a non-digit leaves a partial value in it.
  if (at + count > text.size()) return false;
  *value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: a year divisible by 100 is a leap year only when divisible by 400.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Accepts "yyyy/MM/dd HH:mm:ss", or ISO 8601 "yyyy-MM-dd HH:mm[:ss]" with ' ' or 'T', checks the
// calendar and writes the stored form; an ISO text without seconds gets ":00", and February 29
// passes only in a leap year.
bool StoredTime(std::string_view text, std::string* stored) {
  // yyyy?MM?dd?HH:mm[:ss], with '/' ' ' for the stored form and '-' (' ' or 'T') for ISO 8601.
  int year, month, day, hour, minute, second = 0;
  // The length alone tells the two forms apart and keeps every index read below in range.
  if (text.size() != 16 && text.size() != 19) return false;
  const char dateSeparator = text[4];
  const bool iso = dateSeparator == '-';
  if (dateSeparator != '/' && !iso) return false;
  if (text[7] != dateSeparator || text[13] != ':') return false;
  if (!(text[10] == ' ' || (iso && text[10] == 'T'))) return false;
  // A 16-character text with '/' is rejected.
  if (!iso && text.size() != 19) return false;  // the stored form always has its seconds
  if (text.size() == 19 && text[16] != ':') return false;
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
      !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) ||
      (text.size() == 19 && !Digits(text, 17, 2, &second))) {
    return false;
  }
  // month is checked first, so short-circuiting keeps a month of 0 or 13 from indexing
  // DaysInMonth's table.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return false;
  }
  char out[32];
  snprintf(out, sizeof out, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute,
           second);
  *stored = out;
  return true;
}

// Resets *rows, then for each data row counts blanks, reports bad times and builds a record from
// the rest. Returns false only when the workbook cannot be opened.
bool ReadImportRows(const char* path, ImportRows* rows) {
  *rows = ImportRows();
  // Columns 1..7 are read; the number in column 0 plays no part.
  std::unique_ptr<WorkbookReader> reader = WorkbookReader::Open(path, 8);
  if (!reader) return false;
  const int last = reader->LastRow();
  // The loop covers rows 1..last-1, so a last of 1 or less means no data row, which is still
  // success.
  if (last <= 1) return true;
  rows->rowsRead = last - 1;
  rows->records.reserve(static_cast<size_t>(rows->rowsRead));
  rows->recordRows.reserve(static_cast<size_t>(rows->rowsRead));
  // Indexed by sheet column 1..7; slot 0 stays unused.
  std::string texts[8];
  std::string time;
  for (int row = 1; row < last; ++row) {
    bool blank = true;
    for (int column = 1; column <= 7; ++column) {
      // A cell that gives no text counts as empty, both for the blank test and for the stored
      // field.
      if (!reader->CellText(row, column, &texts[column])) texts[column].clear();
      blank = blank && texts[column].empty();
    }
    if (blank) {
      ++rows->blank;
      continue;
    }
    const std::string& timeText = texts[vorlix::FieldInfo(vorlix::RecordField::CheckTime).sheetColumn];
    if (!StoredTime(timeText, &time)) {
      // row + 1 gives the number the user sees: index 1 is row 2.
      rows->skipped.push_back({row + 1, ImportSkipBadTime, timeText});
      continue;
    }
    TestRecord record = {};
    for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
      // A text longer than its field is cut to the field, never inside a character.
      if (info.sheetColumn < 0) continue;
      // CheckTime gets the normalised time rather than the cell text, so every stored time has the
      // 19-character form.
      vorlix::SetFieldText(record, info.field,
                           info.field == vorlix::RecordField::CheckTime ? time : texts[info.sheetColumn]);
    }
    rows->records.push_back(record);
    // recordRows stays parallel to records: entry k is the user row of records[k].
    rows->recordRows.push_back(row + 1);
  }
  return true;
}

}  // namespace sheetwork
