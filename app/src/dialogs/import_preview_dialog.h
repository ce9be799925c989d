// The import of a workbook as the user sees it: what a preview collects, the dialog that shows
// it before anything is stored, and the texts of the summary and failures afterwards.
// Window thread only, except ImportRowCollector, which the spreadsheet library fills on the
// thread that runs the import.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "commands/long_job.h"
#include "sheetwork.h"
#include "vorlix/records.h"

class QLabel;
class QPushButton;
class QTableWidget;

// A row that is not stored, as the library reported it.
struct ImportSkip {
  int row = 0;     // row number as a spreadsheet program shows it
  int reason = 0;  // ImportSkipReason
  QString text;    // the cell text at fault
};

// Receives an import's (or preview's) rows: keeps the first `keepRows` records and the first
// `keepSkips` skipped rows, counts the rest, and passes progress on to a JobProgress.
class ImportRowCollector final : public ImportCallBack {
 public:
  ImportRowCollector(int keepRows, int keepSkips, JobProgress* progress = nullptr)
      : m_keepRows(keepRows), m_keepSkips(keepSkips), m_progress(progress) {}
  ~ImportRowCollector() = default;

  void OnImportRow(int row, const TestRecord* record) override;
  void OnSkippedRow(int row, int reason, const char* text) override;
  bool OnImportProgress(int done, int total) override;

  std::vector<int> rowNumbers;        // of `records`
  std::vector<TestRecord> records;    // the first rows to be stored
  std::vector<ImportSkip> skips;      // the first rows skipped
  ImportSummary summary = {};

 private:
  int m_keepRows;
  int m_keepSkips;
  JobProgress* m_progress;
};

// Shows the rows of a workbook as they will be stored, how many there are and the rows that will
// be skipped with the reason. Import (accept) goes on, Cancel stores nothing. Import is disabled
// when no row would be stored.
class ImportPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  // The rows the preview shows at most.
  static constexpr int kShownRows = 100;
  // The skipped rows it lists at most.
  static constexpr int kShownSkips = 1000;

  ImportPreviewDialog(const QString& path, const ImportRowCollector& preview,
                      QWidget* parent = nullptr);

  QLabel* CountLabel() const { return m_count; }
  QTableWidget* RowsTable() const { return m_rows; }
  QTableWidget* SkipsTable() const { return m_skips; }
  QPushButton* ImportButton() const { return m_import; }

 private:
  QLabel* m_count;
  QTableWidget* m_rows;
  QTableWidget* m_skips;
  QPushButton* m_import;
};

namespace importtext {
// Why a row is skipped, for a person.
QString SkipReason(int reason, const QString& text);
// The message after a finished import: the success line, the records stored, the rows skipped
// with the reason for the first twenty of them, and the blank rows passed over.
QString Summary(const ImportSummary& summary, const std::vector<ImportSkip>& skips);
// The message after an import that stored nothing because it was cancelled or failed; empty for
// a done import.
QString Failure(const ImportSummary& summary, const QString& path);
// The rows of skipped rows a summary names at most.
inline constexpr int kSummarySkips = 20;
}  // namespace importtext
