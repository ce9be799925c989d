/*
 * Forwards export and import calls to the spreadsheet library's bound entries. Each call returns
 * false or 0 when its entry is missing. The export template path is built from the program folder
 * on every export.
 */
#include "clients/data_exporter.h"

#include "vorlix/tool_table.h"

std::string DataExporter::TemplatePath() {
  // FilePathText is joined directly with the relative part, so it must already end with a
  // separator.
  return vorlix::Tools().FilePathText() + "templete/export_en.xls";
}

bool DataExporter::ExportRecords(const TestRecord* records, int count, const char* outputPath) {
  if (m_sheetwork->DataExporter == nullptr) return false;
  const std::string templatePath = TemplatePath();
  return m_sheetwork->DataExporter(records, count, templatePath.c_str(), outputPath);
}

int DataExporter::Import(const char* path) {
  if (m_sheetwork->ImportData == nullptr) return 0;
  return m_sheetwork->ImportData(path);
}

bool DataExporter::PreviewImport(const char* path, ImportCallBack* callback,
                                 ImportSummary* summary) {
  *summary = {};
  summary->outcome = ImportUnreadable;
  if (m_sheetwork->PreviewImport == nullptr) return false;
  return m_sheetwork->PreviewImport(path, callback, summary);
}

bool DataExporter::ImportWithProgress(const char* path, ImportCallBack* callback,
                                      ImportSummary* summary) {
  *summary = {};
  summary->outcome = ImportUnreadable;
  if (m_sheetwork->ImportWithProgress == nullptr) return false;
  return m_sheetwork->ImportWithProgress(path, callback, summary);
}
