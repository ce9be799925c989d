#include "clients/data_exporter.h"

#include "vorlix/library.h"
#include "vorlix/tool_table.h"

DataExporter::DataExporter() {
  m_hModule = vorlix::LoadLibraryByName("Sheetwork");
  if (m_hModule == nullptr) return;
  const vorlix::EntryName entries[] = {
      {reinterpret_cast<void**>(&m_DataExporter), "DataExporter"},
      {reinterpret_cast<void**>(&m_CreateReport), "CreateReport"},
      {reinterpret_cast<void**>(&m_ImportData), "ImportData"},
  };
  vorlix::BindEntries(m_hModule, entries, 3);
}

DataExporter::~DataExporter() {
  if (m_hModule != nullptr) vorlix::FreeLibrary(m_hModule);
  m_hModule = nullptr;
  m_DataExporter = nullptr;
  m_CreateReport = nullptr;
  m_ImportData = nullptr;
}

std::string DataExporter::TemplatePath() {
  return vorlix::Tools().FilePathText() + "templete/export_en.xls";
}

bool DataExporter::ExportRecords(const TestRecord* records, int count, const char* outputPath) {
  if (m_DataExporter == nullptr) return false;
  const std::string templatePath = TemplatePath();
  return m_DataExporter(records, count, templatePath.c_str(), outputPath);
}

int DataExporter::Import(const char* path) {
  if (m_ImportData == nullptr) return 0;
  return m_ImportData(path);
}
