// Reading the first sheet of a workbook as texts, for import and for the inner-data table.
//
// The format is chosen by the file's content, not its name: an OLE2 compound file or a bare
// Excel 2.x-4.0 record stream is read as .xls with the xls engine, a zip archive as .xlsx
// (Office Open XML). Cells give texts the way
// a user sees them: text cells as they are, numbers in their shortest exact form ("12.5",
// "3"), numbers formatted as dates or times as "yyyy/MM/dd HH:mm:ss", booleans as "TRUE" or
// "FALSE"; empty and error cells give no text. Texts are in the process code page.
#pragma once

#include <memory>
#include <string>

namespace sheetwork {

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;

  // Opens the workbook and its first sheet, keeping the cells of columns below maxCols. Null
  // when the file is missing, unreadable, of neither format, damaged, or has no first sheet.
  static std::unique_ptr<WorkbookReader> Open(const char* path, int maxCols);

  // The index of the row after the last row with a cell (formatted empty cells count); 0 for
  // an empty sheet.
  virtual int LastRow() = 0;

  // The cell's text into *out; false (and *out empty) when the cell gives no text.
  virtual bool CellText(int row, int col, std::string* out) = 0;
};

// Text of an Excel date serial number (days since the epoch, the fraction the time of day):
// "yyyy/MM/dd HH:mm:ss", rounded to the second. date1904 selects the 1904 epoch. A serial
// outside the years 1900-9999 gives the number's text instead.
std::string DateText(double serial, bool date1904);

// The shortest decimal text that reads back as the same double at 15 significant digits.
std::string NumberText(double value);

}  // namespace sheetwork
