// The spreadsheet library libSheetwork.so: export of test records into a copy of a template,
// report generation and import of records from a workbook.
//
// Conventions for every entry:
// - Callers bind the entries by name at run time (dlopen/dlsym); the typedefs below are their
//   types. The declarations are visible only where SHEETWORK_DECLARE_ENTRIES is defined (the
//   library itself), so that a caller may name its own client class DataExporter.
// - Texts (paths, record fields, cell texts) are narrow, NUL-terminated strings in the code page
//   of the process locale. Records are arrays of TestRecord owned by the caller and only read.
// - Rows and columns are zero-based. Only the first sheet of a workbook is used.
// - Nothing throws, nothing is allocated for the caller; failures show only in the results.
// - Each call owns everything it opens; calls may come from any thread, one at a time per
//   process (the tool and log bindings are made on first use without a lock).
#pragma once

#include <cstdint>

#include "vorlix/library.h"
#include "vorlix/records.h"

// Writes records[0..count) into a copy of the xls template at templatePath, record k in row
// k+1: column A the number k+1, columns B-H SampleNum, Analyte, CheckData, Unit, CheckTime,
// SampleSource, SampleType as centred text cells. Saves the result at outputPath (replacing it
// only once complete). count <= 0 saves the template unchanged. False, with nothing written,
// when the template cannot be loaded, the output cannot be written, or the records do not fit
// in a sheet (more than 65,535).
using DataExporterFn = bool (*)(const TestRecord* records, int count, const char* templatePath,
                                const char* outputPath);

// Fills the report template: B1 = title + B1's text, D4 = the local time, rows from 7 (index 6)
// one per record (number, item, unit, value, the item's text from the inner-data workbook, its
// reference text under standName) with thin black borders, inserted above what the template
// has there. False, with no report written, when the inner-data workbook gives no entry, the
// template cannot be loaded, the table does not fit in the sheet, or saving fails.
using CreateReportFn = bool (*)(const TestRecord* records, int count, const char* templatePath,
                                const char* outputPath, const char* title, const char* standName,
                                const char* innerDataPath);

// Adds the data rows (from the second row to the last used one) of the workbook's first sheet to
// the record store as new records, in one write transaction: columns B-H as SampleNum, Analyte,
// CheckData, Unit, CheckTime, SampleSource, SampleType. Blank rows and rows whose time is not a
// time are not stored (see the import rules below). Reads .xls and .xlsx, told apart by content.
// Returns the number of data rows read, 0 when the file cannot be read or has no data row.
using ImportDataFn = int (*)(const char* path);

// Writes a new workbook at outputPath (replacing it only once complete) from a table of
// `rows` x `columns` texts, row-major: row 0 is the heading, the others follow on text cells
// (null or empty texts leave the cell empty). The sheet is named sheetName (1 to 26
// characters); when the data rows do not fit in one sheet (65,535 each), they go on in sheets
// "sheetName 2", "sheetName 3", ..., each beginning with the heading. False, with nothing
// written, when an argument is out of range or the file cannot be written.
using ExportTableFn = bool (*)(const char* outputPath, const char* sheetName,
                               const char* const* cells, int rows, int columns);

// Import with a preview, progress and a summary.
//
// A data row is a row of the first sheet after the heading row. Rows are numbered as the user
// sees them in a spreadsheet program: the heading is row 1, the first data row row 2. A data row
// becomes a record when it is stored; a blank row (all seven cells B-H empty) is passed over; a
// row whose time (column F) is not a time is skipped and reported. Times are stored as
// "yyyy/MM/dd HH:mm:ss": date cells are converted, and so are ISO 8601 texts
// ("yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", with a space or a T); any other text is not a time.

// Why a row is not stored.
enum ImportSkipReason : int {
  ImportSkipBadTime = 1,  // the time is empty or not a time; `text` is the cell's text
};

// What an import did, or (preview) would do.
enum ImportOutcome : int {
  ImportDone = 0,         // the rows were stored (preview: read)
  ImportUnreadable = 1,   // not a workbook that can be read: nothing stored
  ImportCancelled = 2,    // OnImportProgress returned false: nothing stored
  ImportStoreFailed = 3,  // the record store is missing or failed: nothing stored
};

struct ImportSummary {
  int32_t outcome;      // ImportOutcome
  int32_t rowsRead;     // data rows of the sheet, blank and skipped ones included (ImportData's result)
  int32_t stored;       // records stored (preview: that would be stored)
  int32_t skipped;      // rows reported through OnSkippedRow
  int32_t blank;        // blank rows passed over
  char firstTime[32];   // the earliest and latest time of the stored records, "" when none: the
  char lastTime[32];    // range a search must cover to list them
};
static_assert(sizeof(ImportSummary) == 84, "ImportSummary is an 84-byte block");

// The caller's receiver of an import's rows. Called synchronously on the calling thread before
// the entry returns; records and texts live only for the call. Every operation has a default.
// The virtual slot order is part of the binary interface.
class ImportCallBack {
 public:
  // A row as it is stored (preview: as it would be), in sheet order. After a real import the
  // record carries its new ID and the calls come once every record is stored.
  virtual void OnImportRow(int row, const TestRecord* record) {}
  // A row that is not stored, with its ImportSkipReason and the text at fault.
  virtual void OnSkippedRow(int row, int reason, const char* text) {}
  // `done` of `total` rows handled; returning false cancels the import, which then stores
  // nothing. Only the importing entry calls it.
  virtual bool OnImportProgress(int done, int total) { return true; }

 protected:
  ~ImportCallBack() = default;
};

// Reads the workbook as ImportWithProgress would and reports every row to be stored and every
// row to be skipped, storing nothing. summary (required) is filled in every case. Returns true
// when the workbook could be read (outcome ImportDone). callback may be null.
using PreviewImportFn = bool (*)(const char* path, ImportCallBack* callback, ImportSummary* summary);

// Imports the workbook in one write transaction: every storable row is stored, or (cancel,
// failure, process kill) none. Progress is reported while the rows are read and stored;
// afterwards OnSkippedRow and OnImportRow report what happened. summary (required) is filled in
// every case. Returns true when the rows were stored (outcome ImportDone; a workbook without a
// storable row is done with 0 stored). With a record store that lacks AddRecords the rows are
// stored one by one, and a cancel keeps the rows stored before it. callback may be null.
using ImportWithProgressFn = bool (*)(const char* path, ImportCallBack* callback,
                                      ImportSummary* summary);

// The library's entries, for callers that bind it by name (vorlix::Binding<SheetworkEntries>).
#define VORLIX_SHEETWORK_ENTRIES(X)    \
  X(DataExporterFn, DataExporter)      \
  X(CreateReportFn, CreateReport)      \
  X(ImportDataFn, ImportData)          \
  X(ExportTableFn, ExportTable)        \
  X(PreviewImportFn, PreviewImport)    \
  X(ImportWithProgressFn, ImportWithProgress)
VORLIX_ENTRY_TABLE(SheetworkEntries, "Sheetwork", VORLIX_SHEETWORK_ENTRIES);

#ifdef SHEETWORK_DECLARE_ENTRIES
#include "vorlix/export.h"
VORLIX_EXPORT bool DataExporter(const TestRecord* records, int count, const char* templatePath,
                                const char* outputPath);
VORLIX_EXPORT bool CreateReport(const TestRecord* records, int count, const char* templatePath,
                                const char* outputPath, const char* title, const char* standName,
                                const char* innerDataPath);
VORLIX_EXPORT int ImportData(const char* path);
VORLIX_EXPORT bool ExportTable(const char* outputPath, const char* sheetName,
                               const char* const* cells, int rows, int columns);
VORLIX_EXPORT bool PreviewImport(const char* path, ImportCallBack* callback, ImportSummary* summary);
VORLIX_EXPORT bool ImportWithProgress(const char* path, ImportCallBack* callback,
                                      ImportSummary* summary);
#endif
