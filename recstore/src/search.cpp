// Searching the records by item, sample index, model, day range and value.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recstore.h"
#include "store.h"
#include "vorlix/log_table.h"
#include "vorlix/tool_table.h"

namespace {

std::string Criterion(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The comparison operators the search panel offers; nothing else reaches a statement.
bool IsComparison(const std::string& op) {
  static const char* const kAllowed[] = {"=", "<=", "<", ">=", ">", "!="};
  for (const char* allowed : kAllowed) {
    if (op == allowed) return true;
  }
  return false;
}

// A finite decimal number, surrounding blanks allowed; written back in a canonical form so the
// statement never carries the caller's text.
bool AsNumber(const std::string& text, std::string* canonical) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '\0') return false;
  char* end = nullptr;
  double value = strtod(begin, &end);
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' || !std::isfinite(value)) return false;
  // Hexadecimal and exponent-free forms alike become a plain decimal text.
  *canonical = recstore::Format("%.17g", value);
  return true;
}

void Copy(char* field, size_t width, const char* text) { vorlix::CopyField(field, width, text); }

}  // namespace

void SearchData(DataCallBack* callback, SearchCriteria* criteria) {
  if (callback == nullptr || criteria == nullptr) return;

  const std::string analyte = Criterion(criteria->Analyte, sizeof(criteria->Analyte));
  const std::string sampleNum = Criterion(criteria->SampleNum, sizeof(criteria->SampleNum));
  const std::string machine = Criterion(criteria->MachineType, sizeof(criteria->MachineType));
  const std::string start = Criterion(criteria->StartDate, sizeof(criteria->StartDate));
  const std::string end = Criterion(criteria->EndDate, sizeof(criteria->EndDate));
  const std::string op = Criterion(criteria->CompareOp, sizeof(criteria->CompareOp));
  const std::string value = Criterion(criteria->CompareValue, sizeof(criteria->CompareValue));

  std::string number;
  const bool compare = !op.empty() && !value.empty();
  if (compare && (!IsComparison(op) || !AsNumber(value, &number))) {
    WriteLog(vorlix::LogError, "%s %s %d", "SearchData invalid value condition", "SearchData",
             __LINE__);
    return;
  }

  recstore::CppSQLite3DBDll binding;
  DbConnection* db = nullptr;
  std::string sql = "select * from itemInfo WHERE";
  bool first = true;
  auto append = [&](const std::string& clause) {
    if (!first) sql += "AND";
    sql += clause;
    first = false;
  };
  using recstore::Format;
  using recstore::Quoted;
  if (!analyte.empty()) append(Format(" Analyte ='%s' ", Quoted(analyte.c_str()).c_str()));
  if (!sampleNum.empty()) append(Format(" SampleNum ='%s' ", Quoted(sampleNum.c_str()).c_str()));
  if (!machine.empty()) append(Format(" MachineType ='%s' ", Quoted(machine.c_str()).c_str()));
  if (!start.empty()) append(Format(" CheckTime>='%s 00:00:00' ", Quoted(start.c_str()).c_str()));
  if (!end.empty()) append(Format(" CheckTime<='%s 23:59:59' ", Quoted(end.c_str()).c_str()));
  if (compare) append(Format(" CAST(CheckData AS REAL)  %s ", op.c_str()) + Format("%s ", number.c_str()));
  sql += ";";

  DbQuery* query = nullptr;
  try {
    db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    query = db->RunQuery(sql.c_str());
    if (query != nullptr) {
      vorlix::StartLog(vorlix::Tools().FileNameText().c_str());
      while (!query->AtEnd()) {
        TestRecord record;
        memset(&record, 0, sizeof(record));
        record.ID = query->ColumnInt("ID", 0);
        Copy(record.Analyte, sizeof(record.Analyte), query->ColumnText("Analyte"));
        Copy(record.SampleNum, sizeof(record.SampleNum), query->ColumnText("SampleNum"));
        Copy(record.CheckData, sizeof(record.CheckData), query->ColumnText("CheckData"));
        Copy(record.Unit, sizeof(record.Unit), query->ColumnText("Unit"));
        Copy(record.CheckTime, sizeof(record.CheckTime), query->ColumnText("CheckTime"));
        Copy(record.SampleSource, sizeof(record.SampleSource), query->ColumnText("SampleSource"));
        Copy(record.SampleType, sizeof(record.SampleType), query->ColumnText("SampleType"));
        Copy(record.MachineType, sizeof(record.MachineType), query->ColumnText("MachineType"));
        callback->OnRecordFound(&record);
        query->Advance();
      }
      db->FreeQuery(query);
      query = nullptr;
    }
  } catch (CppSQLite3Exception& e) {
    if (query != nullptr) db->FreeQuery(query);
    WriteLog(vorlix::LogError, "%s %s %d", "SearchData data open error", "SearchData", __LINE__);
  }
}
