/*
 * Shows an import before it stores anything and words its outcome afterwards. ImportRowCollector
 * receives the library's callbacks on the importing thread, keeping a bounded number of records
 * and skipped rows and forwarding progress and cancellation through a JobProgress.
 * ImportPreviewDialog reads a filled collector once, in its constructor, and builds two read-only
 * tables from it. The importtext functions turn an ImportSummary and the kept skips into the texts
 * shown after the import, sharing the same skip-reason wording as the preview.
 */
#include "dialogs/import_preview_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "record_text.h"
#include "texts.h"

namespace {

// Translation context shared by the importtext texts; the dialog itself uses its own tr().
QString Tr(const char* text) { return QCoreApplication::translate("ImportPreviewDialog", text); }

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Enabled and selectable, so text can be marked and copied, but not editable.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// ---- ImportRowCollector (on the importing thread) ----

void ImportRowCollector::OnImportRow(int row, const TestRecord* record) {
  // A null record is ignored. Once m_keepRows records are kept, later rows are dropped here.
  if (record == nullptr || static_cast<int>(records.size()) >= m_keepRows) return;
  records.push_back(*record);
  rowNumbers.push_back(row);
}

void ImportRowCollector::OnSkippedRow(int row, int reason, const char* text) {
  if (static_cast<int>(skips.size()) >= m_keepSkips) return;
  // A null text becomes an empty string; the bytes are read in the local 8-bit encoding.
  skips.push_back({row, reason, QString::fromLocal8Bit(text != nullptr ? text : "")});
}

bool ImportRowCollector::OnImportProgress(int done, int total) {
  // Without a progress object the import always continues. Otherwise the returned false is what
  // stops it after a cancel request.
  if (m_progress == nullptr) return true;
  m_progress->Set(done, total);
  return !m_progress->CancelRequested();
}

// ---- ImportPreviewDialog ----

ImportPreviewDialog::ImportPreviewDialog(const QString& path, const ImportRowCollector& preview,
                                         QWidget* parent)
    : QDialog(parent) {
  setObjectName("importPreview");
  setWindowTitle(tr("Import preview"));
  const ImportSummary& summary = preview.summary;

  auto* file = new QLabel(tr("Workbook: %1").arg(QFileInfo(path).fileName()), this);
  file->setToolTip(path);
  // %n picks the plural form from the count; the skipped and blank sentences are added only for
  // nonzero counts.
  QString count = tr("%n record(s) will be stored.", nullptr, summary.stored);
  if (summary.skipped > 0) count += " " + tr("%n row(s) will be skipped.", nullptr, summary.skipped);
  if (summary.blank > 0) count += " " + tr("%n blank row(s) will be passed over.", nullptr, summary.blank);
  m_count = new QLabel(count, this);
  m_count->setObjectName("importCount");
  m_count->setWordWrap(true);

  // The seven stored columns, headed as in the record list.
  m_rows = new QTableWidget(static_cast<int>(preview.records.size()), 7, this);
  m_rows->setObjectName("importRows");
  QStringList headings;
  // The headings come from entries 1 through 7 of texts::kColumns, one per stored field below.
  for (int column = 1; column < 8; ++column) headings << texts::Tr(texts::kColumns[column]);
  m_rows->setHorizontalHeaderLabels(headings);
  for (int i = 0; i < static_cast<int>(preview.records.size()); ++i) {
    const TestRecord& r = preview.records[static_cast<size_t>(i)];
    const QString fields[7] = {
        recordtext::FromField(r.SampleNum), recordtext::FromField(r.Analyte),
        recordtext::FromField(r.CheckData), recordtext::FromField(r.Unit),
        recordtext::FromField(r.CheckTime), recordtext::FromField(r.SampleSource),
        recordtext::FromField(r.SampleType)};
    // The row header shows the spreadsheet row number, not the table index, so rows left out by
    // skips show as gaps.
    m_rows->setVerticalHeaderItem(i, Cell(QString::number(preview.rowNumbers[static_cast<size_t>(i)])));
    for (int column = 0; column < 7; ++column) m_rows->setItem(i, column, Cell(fields[column]));
  }
  m_rows->resizeColumnsToContents();
  m_rows->horizontalHeader()->setStretchLastSection(true);
  m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QString rowsCaption = tr("Rows as they will be stored");
  // The table holds only the kept records. With 250 rows to store and 100 kept, the caption reads
  // "The first 100 of 250 rows as they will be stored".
  if (summary.stored > static_cast<int>(preview.records.size())) {
    rowsCaption = tr("The first %1 of %2 rows as they will be stored")
                      .arg(preview.records.size())
                      .arg(summary.stored);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(file);
  layout->addWidget(m_count);
  layout->addWidget(new QLabel(rowsCaption, this));
  layout->addWidget(m_rows, 3);

  m_skips = new QTableWidget(static_cast<int>(preview.skips.size()), 2, this);
  m_skips->setObjectName("importSkips");
  m_skips->setHorizontalHeaderLabels({tr("Row"), tr("Reason")});
  m_skips->verticalHeader()->hide();
  for (int i = 0; i < static_cast<int>(preview.skips.size()); ++i) {
    const ImportSkip& skip = preview.skips[static_cast<size_t>(i)];
    m_skips->setItem(i, 0, Cell(QString::number(skip.row)));
    m_skips->setItem(i, 1, Cell(importtext::SkipReason(skip.reason, skip.text)));
  }
  m_skips->resizeColumnToContents(0);
  m_skips->horizontalHeader()->setStretchLastSection(true);
  m_skips->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (summary.skipped > 0) {
    QString skipsCaption = tr("Rows that will be skipped");
    // As with the records, e.g. 1500 skipped rows with 1000 kept gives "The first 1000 of 1500".
    if (summary.skipped > static_cast<int>(preview.skips.size())) {
      skipsCaption = tr("The first %1 of %2 rows that will be skipped")
                         .arg(preview.skips.size())
                         .arg(summary.skipped);
    }
    layout->addWidget(new QLabel(skipsCaption, this));
    layout->addWidget(m_skips, 1);
  } else {
    // The table is still created when nothing is skipped, so SkipsTable() never returns null; it
    // is only hidden and left out of the layout.
    m_skips->hide();
  }

  auto* buttons = new QDialogButtonBox(this);
  m_import = buttons->addButton(tr("&Import"), QDialogButtonBox::AcceptRole);
  m_import->setObjectName("importButton");
  // With no row to store, only Cancel can close the dialog.
  m_import->setEnabled(summary.stored > 0);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("cancelButton");
  // Cancel is the default button, so Enter closes the dialog without importing.
  cancel->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The dialog opens taller when the skip table is in the layout.
  resize(760, summary.skipped > 0 ? 520 : 420);
}

// ---- Texts ----

namespace importtext {

QString SkipReason(int reason, const QString& text) {
  if (reason == ImportSkipBadTime) {
    // Text of only blanks counts as a missing time.
    if (text.trimmed().isEmpty()) return Tr("no testing time");
    return Tr("the testing time \"%1\" is not a date and time").arg(text);
  }
  // Every reason but a bad time falls to this generic text with the cell text in parentheses.
  return Tr("cannot be stored (%1)").arg(text);
}

QString Summary(const ImportSummary& summary, const std::vector<ImportSkip>& skips) {
  QStringList lines;
  lines << texts::Tr(texts::kImportDone);
  lines << Tr("Records stored: %1").arg(summary.stored);
  if (summary.skipped > 0) {
    lines << Tr("Rows skipped: %1").arg(summary.skipped);
    // At most kSummarySkips rows are named, and never more than were kept.
    const int named = std::min<int>(kSummarySkips, static_cast<int>(skips.size()));
    for (int i = 0; i < named; ++i) {
      const ImportSkip& skip = skips[static_cast<size_t>(i)];
      lines << Tr("  Row %1: %2").arg(skip.row).arg(SkipReason(skip.reason, skip.text));
    }
    // The remainder is counted from the summary, not the list: 35 skipped with 20 named gives "...
    // and 15 more", and 35 skipped with only 10 kept gives "... and 25 more".
    if (summary.skipped > named) lines << Tr("  ... and %1 more").arg(summary.skipped - named);
  }
  if (summary.blank > 0) lines << Tr("Blank rows passed over: %1").arg(summary.blank);
  return lines.join("\n");
}

QString Failure(const ImportSummary& summary, const QString& path) {
  switch (summary.outcome) {
    case ImportDone:
      return QString();
    case ImportCancelled:
      return Tr("The import was cancelled. Nothing was stored.");
    case ImportStoreFailed:
      return Tr("The records could not be stored in the record database. Nothing was stored.\n%1")
          .arg(path);
    // Any other outcome gets the general nothing-imported text with the workbook path filled in.
    default:
      return texts::Tr(texts::kImportNothing).arg(path);
  }
}

}  // namespace importtext
