// ImportData, PreviewImport and ImportWithProgress: rows of a workbook's first sheet into the
// record store.
#include <cstring>
#include <string>

#include "import_rows.h"
#include "sheetwork.h"
#include "vorlix/recstore_client.h"

namespace {

// The import's progress as the record store reports it.
class StoreProgress : public ProgressCallBack {
 public:
  explicit StoreProgress(ImportCallBack* callback) : callback_(callback) {}
  bool OnProgress(int done, int total) override {
    cancelled_ = cancelled_ || (callback_ != nullptr && !callback_->OnImportProgress(done, total));
    return !cancelled_;
  }
  bool cancelled() const { return cancelled_; }

 private:
  ImportCallBack* callback_;
  bool cancelled_ = false;
};

void Begin(ImportSummary* summary, const sheetwork::ImportRows& rows, int outcome) {
  memset(summary, 0, sizeof *summary);
  summary->outcome = outcome;
  summary->rowsRead = rows.rowsRead;
  summary->skipped = static_cast<int>(rows.skipped.size());
  summary->blank = rows.blank;
}

// Reports the rows and fills the summary's count and time range with the first `stored` records.
void Report(const sheetwork::ImportRows& rows, size_t stored, ImportCallBack* callback,
            ImportSummary* summary) {
  if (callback != nullptr) {
    for (const sheetwork::SkippedRow& s : rows.skipped) {
      callback->OnSkippedRow(s.row, s.reason, s.text.c_str());
    }
  }
  std::string first, last;
  for (size_t i = 0; i < stored; ++i) {
    const TestRecord& record = rows.records[i];
    const std::string time = vorlix::FieldText(record.CheckTime);
    if (first.empty() || time < first) first = time;
    if (last.empty() || time > last) last = time;
    if (callback != nullptr) callback->OnImportRow(rows.recordRows[i], &record);
  }
  summary->stored = static_cast<int>(stored);
  vorlix::CopyField(summary->firstTime, first);
  vorlix::CopyField(summary->lastTime, last);
}

// Stores the rows one by one, for a record store without AddRecords. Returns how many were
// stored; a cancel keeps those.
size_t StoreOneByOne(const vorlix::RecstoreEntries& store, sheetwork::ImportRows& rows,
                     StoreProgress& progress) {
  const int total = static_cast<int>(rows.records.size());
  size_t stored = 0;
  for (TestRecord& record : rows.records) {
    if (!progress.OnProgress(static_cast<int>(stored), total)) break;
    store.OperaterData(nullptr, &record);
    if (record.ID <= 0) break;
    ++stored;
  }
  return stored;
}

}  // namespace

VORLIX_EXPORT bool PreviewImport(const char* path, ImportCallBack* callback, ImportSummary* summary) {
  if (summary == nullptr) return false;
  sheetwork::ImportRows rows;
  if (!sheetwork::ReadImportRows(path, &rows)) {
    Begin(summary, rows, ImportUnreadable);
    return false;
  }
  Begin(summary, rows, ImportDone);
  Report(rows, rows.records.size(), callback, summary);
  return true;
}

VORLIX_EXPORT bool ImportWithProgress(const char* path, ImportCallBack* callback,
                                      ImportSummary* summary) {
  if (summary == nullptr) return false;
  sheetwork::ImportRows rows;
  if (!sheetwork::ReadImportRows(path, &rows)) {
    Begin(summary, rows, ImportUnreadable);
    return false;
  }
  // The store is bound (and the record database created) even for a workbook without rows.
  const vorlix::RecstoreClient store;
  StoreProgress progress(callback);
  const int count = static_cast<int>(rows.records.size());
  size_t stored = 0;
  if (count > 0) {
    if (store->AddRecords != nullptr) {
      stored = static_cast<size_t>(store->AddRecords(nullptr, rows.records.data(), count, &progress));
    } else if (store->OperaterData != nullptr) {
      stored = StoreOneByOne(*store, rows, progress);
    }
  }
  int outcome = ImportDone;
  if (progress.cancelled()) {
    outcome = ImportCancelled;
  } else if (stored < rows.records.size()) {
    outcome = ImportStoreFailed;
  }
  Begin(summary, rows, outcome);
  Report(rows, stored, callback, summary);
  return outcome == ImportDone;
}

VORLIX_EXPORT int ImportData(const char* path) {
  ImportSummary summary;
  ImportWithProgress(path, nullptr, &summary);
  return summary.rowsRead;
}
