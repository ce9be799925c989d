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

// Adds every data row (from the second row to the last used one) of the workbook's first sheet
// to the record store as a new record: columns B-H as SampleNum, Analyte, CheckData, Unit,
// CheckTime, SampleSource, SampleType. Reads .xls and .xlsx, told apart by content. Returns
// the number of data rows read, 0 when the file cannot be read or has no data row.
using ImportDataFn = int (*)(const char* path);

// Writes a new workbook at outputPath (replacing it only once complete) from a table of
// `rows` x `columns` texts, row-major: row 0 is the heading, the others follow on text cells
// (null or empty texts leave the cell empty). The sheet is named sheetName (1 to 26
// characters); when the data rows do not fit in one sheet (65,535 each), they go on in sheets
// "sheetName 2", "sheetName 3", ..., each beginning with the heading. False, with nothing
// written, when an argument is out of range or the file cannot be written.
using ExportTableFn = bool (*)(const char* outputPath, const char* sheetName,
                               const char* const* cells, int rows, int columns);

// The library's entries, for callers that bind it by name (vorlix::Binding<SheetworkEntries>).
#define VORLIX_SHEETWORK_ENTRIES(X) \
  X(DataExporterFn, DataExporter)   \
  X(CreateReportFn, CreateReport)   \
  X(ImportDataFn, ImportData)       \
  X(ExportTableFn, ExportTable)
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
#endif
