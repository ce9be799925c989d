// CreateReport: a report template filled with a bordered table of records, each with its text
// from the inner-data workbook and its reference text under a standard.
#include <cstring>
#include <map>
#include <string>

#include "sheetwork.h"
#include "vorlix/log_table.h"
#include "vorlix/recstore_client.h"
#include "vorlix/tool_table.h"
#include "workbook_reader.h"
#include "xls/xls.h"

namespace {

// One row of the inner-data workbook.
struct InnerDataEntry {
  char name[128] = {};  // item name, column A
  char data[128] = {};  // its text, column B
};

// Item name (whole text, compared byte by byte) -> entry; the first row of a name wins.
using InnerDataTable = std::map<std::string, InnerDataEntry>;

constexpr int kTableRow = 6;  // the first record row (row 7 as the user sees it)

// Reads the inner-data workbook into the table. Only columns A and B matter.
void ReadInnerData(const char* path, InnerDataTable* table) {
  WriteLog(vorlix::LogInfo, "open ini %s", path ? path : "");
  std::unique_ptr<sheetwork::WorkbookReader> reader = sheetwork::WorkbookReader::Open(path, 2);
  if (!reader) return;
  const int n = reader->LastRow();
  std::string name, data;
  for (int row = 1; row < n; ++row) {
    InnerDataEntry entry;
    std::string summary;
    if (reader->CellText(row, 0, &name)) {
      vorlix::CopyField(entry.name, name.c_str());
      summary += "item name ";
      summary += entry.name;
    }
    if (reader->CellText(row, 1, &data)) {
      vorlix::CopyField(entry.data, data.c_str());
      summary += " data ";
      summary += entry.data;
    }
    table->emplace(entry.name, entry);  // keeps an existing entry of that name
    if (!summary.empty()) {
      WriteLog(vorlix::LogInfo, "inner data %s", summary.c_str());
    } else {
      WriteLog(vorlix::LogInfo, "inner data decoder fail");
    }
  }
}

xls::Format* BorderedFormat(xls::Book* book, bool left, bool right, bool top) {
  xls::Format* f = book->addFormat();
  if (!f) return nullptr;
  f->setAlignH(xls::ALIGNH_CENTER);
  if (left && right && top) {
    f->setBorder(xls::BORDERSTYLE_THIN);
    f->setBorderColor(xls::COLOR_BLACK);
    return f;
  }
  if (left) {
    f->setBorderLeft(xls::BORDERSTYLE_THIN);
    f->setBorderLeftColor(xls::COLOR_BLACK);
  }
  if (right) {
    f->setBorderRight(xls::BORDERSTYLE_THIN);
    f->setBorderRightColor(xls::COLOR_BLACK);
  }
  f->setBorderBottom(xls::BORDERSTYLE_THIN);
  f->setBorderBottomColor(xls::COLOR_BLACK);
  return f;
}

}  // namespace

VORLIX_EXPORT bool CreateReport(const TestRecord* records, int count, const char* templatePath,
                                const char* outputPath, const char* title, const char* standName,
                                const char* innerDataPath) {
  if (count < 0) count = 0;
  if (count > 0 && !records) return false;
  InnerDataTable table;
  ReadInnerData(innerDataPath, &table);
  if (table.empty()) return false;

  if (!templatePath || !outputPath) return false;
  xls::Book* book = xls::Book::create();
  if (!book) return false;
  if (!book->load(templatePath)) {
    book->release();
    return false;
  }
  xls::Sheet* sheet = book->getSheet(0);
  if (sheet) {
    // B1: the title in front of the template's text, in the template's format.
    xls::Format* b1Format = nullptr;
    const char* b1 = sheet->readStr(0, 1, &b1Format);
    std::string heading = std::string(title ? title : "") + (b1 ? b1 : "");
    sheet->writeStr(0, 1, heading.c_str(), b1Format);

    xls::Format* dateFormat = book->addFormat();
    if (dateFormat) dateFormat->setAlignH(xls::ALIGNH_LEFT);
    std::string now = vorlix::Tools().HostTimeText(1);
    sheet->writeStr(3, 3, now.c_str(), dateFormat);

    // The table goes into new rows above what the template holds from row 6 down. When the
    // sheet has no room for them, writing would overwrite that content: no report then.
    if (count > 0 && !sheet->insertRow(kTableRow, kTableRow + count - 1)) {
      book->release();
      return false;
    }
    xls::Format* leftEdge = BorderedFormat(book, true, false, false);
    xls::Format* rightEdge = BorderedFormat(book, false, true, false);
    xls::Format* grid = BorderedFormat(book, true, true, true);
    {
      const vorlix::RecstoreClient store;
      char reference[256];
      for (int i = 0; i < count; ++i) {
        const TestRecord& r = records[i];
        const int row = kTableRow + i;
        std::string analyte = vorlix::FieldText(r.Analyte);
        sheet->writeNum(row, 1, i + 1, leftEdge);
        sheet->writeStr(row, 2, analyte.c_str(), grid);
        sheet->writeStr(row, 3, vorlix::FieldText(r.Unit).c_str(), grid);
        sheet->writeStr(row, 4, vorlix::FieldText(r.CheckData).c_str(), grid);
        auto entry = table.find(analyte);
        if (entry != table.end()) {
          sheet->writeStr(row, 5, entry->second.data, grid);
        } else {
          WriteLog(vorlix::LogInfo, "litExcelData=%d,not find item %s", int(table.size()),
                   analyte.c_str());
        }
        std::memset(reference, 0, sizeof reference);
        if (store->LoadItemDataByStandName) {
          store->LoadItemDataByStandName(reference, sizeof reference, analyte.c_str(),
                                         standName ? standName : "");
        }
        reference[sizeof reference - 1] = '\0';
        sheet->writeStr(row, 6, reference, rightEdge);
      }
    }
  }
  bool saved = book->save(outputPath);
  book->release();
  return saved;
}
