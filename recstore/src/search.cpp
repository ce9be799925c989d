// Searching the records by item, sample index, model, day range and value.
#include <cmath>
#include <cstdlib>
#include <string>

#include "recstore.h"
#include "store.h"
#include "vorlix/log_table.h"
#include "vorlix/numbers.h"
#include "vorlix/tool_table.h"

namespace {

// RunEntry writes this as "<what> <entry> <line> <message>" when an open or query inside the entry
// body throws. The refused-condition line further down is written directly instead.
const recstore::EntryFailure kFailure{"SearchData", "SearchData data open error"};

// The comparison operators the search panel offers; nothing else reaches a statement.
bool IsComparison(const std::string& op) {
  // Only whole-text matches pass, so "==" or "<>" is refused and SearchData ends before any
  // database is opened.
  static const char* const kAllowed[] = {"=", "<=", "<", ">=", ">", "!="};
  for (const char* allowed : kAllowed) {
    if (op == allowed) return true;
  }
  return false;
}

// A finite decimal number, surrounding blanks allowed; written back in a canonical form so the
// statement never carries the caller's text.
bool AsNumber(const std::string& text, std::string* canonical) {
  // Blanks are trimmed on both sides before parsing: " 12.5 " gives first 1 and last 4, so "12.5"
  // is parsed. An all-blank text returns false.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = text.find_last_not_of(" \t");
  double value = 0;
  if (!vorlix::ParseNumber(std::string_view(text).substr(first, last - first + 1), &value) ||
      !std::isfinite(value)) {
    return false;
  }
  // Hexadecimal and exponent-free forms alike become a plain decimal text, '.' in every locale.
  *canonical = vorlix::FormatNumber(value, 17);
  return true;
}

}  // namespace

void SearchData(DataCallBack* callback, SearchCriteria* criteria) {
  if (callback == nullptr || criteria == nullptr) return;
  using vorlix::FieldText;
  const std::string analyte = FieldText(criteria->Analyte);
  const std::string sampleNum = FieldText(criteria->SampleNum);
  const std::string machine = FieldText(criteria->MachineType);
  const std::string start = FieldText(criteria->StartDate);
  const std::string end = FieldText(criteria->EndDate);
  const std::string op = FieldText(criteria->CompareOp);
  const std::string value = FieldText(criteria->CompareValue);

  std::string number;
  // An operator without a value, or a value without an operator, adds no value clause and is not
  // an error.
  const bool compare = !op.empty() && !value.empty();
  if (compare && (!IsComparison(op) || !AsNumber(value, &number))) {
    WriteLog(vorlix::LogError, "%s %s %d", "SearchData invalid value condition", "SearchData",
             __LINE__);
    return;
  }

  std::string sql = "select * from itemInfo WHERE";
  bool first = true;
  // Every clause starts and ends with a blank, so joining needs no further spacing: " Analyte
  // ='CRP' AND SampleNum ='17' ".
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
  // The dates are compared as text against whole-day bounds, so an end date of 2021/03/09 still
  // keeps a record checked at 2021/03/09 23:59:59.
  if (!start.empty()) append(Format(" CheckTime>='%s 00:00:00' ", Quoted(start.c_str()).c_str()));
  if (!end.empty()) append(Format(" CheckTime<='%s 23:59:59' ", Quoted(end.c_str()).c_str()));
  // CheckData is cast to REAL, so a stored text that is not a number compares as 0. The right-hand
  // side is the canonical number text, not the caller's.
  if (compare) append(Format(" CAST(CheckData AS REAL)  %s ", op.c_str()) + Format("%s ", number.c_str()));
  sql += ";";

  recstore::RunEntry(kFailure, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    recstore::Query query(db, sql);
    // A statement that yields no row leaves the query null, and the callback is never called.
    if (!query) return;
    vorlix::StartLog(vorlix::Tools().FileNameText().c_str());
    for (; query.HasRow(); query->Advance()) {
      // The record is a local, so the pointer the callback receives is valid only during that
      // call.
      TestRecord record = recstore::RecordFromRow(query.get());
      callback->OnRecordFound(&record);
    }
  });
}
