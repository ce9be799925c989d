// DataExporter: the program's client of the spreadsheet library libSheetwork.so.
//
// Construction loads the library by name and binds its entries (vorlix::Binding);
// destruction releases it. A missing library or entry leaves the entry null: unlike the record
// store's entries, the program reports that to the user instead of skipping silently (HasExport,
// HasImport). Calls may run on a worker thread; one call at a time.
#pragma once

#include <string>

#include "sheetwork.h"
#include "vorlix/library.h"
#include "vorlix/records.h"

class DataExporter {
 public:
  DataExporter() = default;
  DataExporter(const DataExporter&) = delete;
  DataExporter& operator=(const DataExporter&) = delete;

  bool HasExport() const { return m_sheetwork->DataExporter != nullptr; }
  bool HasImport() const { return m_sheetwork->ImportData != nullptr; }
  // The preview and the import with progress and summary are both bound.
  bool HasImportWithPreview() const {
    return m_sheetwork->PreviewImport != nullptr && m_sheetwork->ImportWithProgress != nullptr;
  }

  // The export template: the program folder followed by "templete/export_en.xls".
  static std::string TemplatePath();

  // Writes `count` records into a copy of the export template saved at `outputPath`. False when
  // the entry is missing or the library reports failure.
  bool ExportRecords(const TestRecord* records, int count, const char* outputPath);
  // Imports a workbook; the number of data rows read, 0 when nothing could be read or the entry
  // is missing.
  int Import(const char* path);
  // PreviewImport and ImportWithProgress; false, with the summary's outcome ImportUnreadable,
  // when the entry is missing.
  bool PreviewImport(const char* path, ImportCallBack* callback, ImportSummary* summary);
  bool ImportWithProgress(const char* path, ImportCallBack* callback, ImportSummary* summary);

  // The binding, for tests that replace an entry (ReplaceEntry).
  vorlix::Binding<SheetworkEntries>& Sheetwork() { return m_sheetwork; }

 private:
  vorlix::Binding<SheetworkEntries> m_sheetwork;
};
