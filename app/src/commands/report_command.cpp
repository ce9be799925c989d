/*
 * Builds a printable report workbook from the checked records. Run checks each requirement in turn
 * (records, the library's CreateReport entry, the template, the inner-data workbook, at least one
 * standard), then asks for the title, standard and save path, and calls CreateReport on a worker
 * behind the busy dialog. Standards gathers the catalogue's names through a StandListCallBack on a
 * record store of its own.
 */
#include "commands/report_command.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <string>

#include "clients/data_exporter.h"
#include "commands/long_job.h"
#include "commands/user_prompt.h"
#include "dialogs/report_dialog.h"
#include "record_text.h"
#include "texts.h"
#include "vorlix/callbacks.h"
#include "vorlix/recstore_client.h"
#include "vorlix/tool_table.h"

namespace {

// FilePathText is taken as a folder ending in a separator, since file names are appended directly.
QString ProgramFolder() { return QString::fromLocal8Bit(vorlix::Tools().FilePathText().c_str()); }

}  // namespace

QStringList ReportCommand::Standards() {
  struct Names : StandListCallBack {
    // One name per call that has an entry; calls without one add nothing.
    void OnStand(const StandEntry* entry, int hasEntry) override {
      if (hasEntry != 0 && entry != nullptr) names << recordtext::FromField(entry->Name);
    }
    QStringList names;
  } list;
  // A record store of its own serves this lookup, not the commands' search store.
  vorlix::RecstoreClient store;
  if (store->LoadStandName != nullptr) store->LoadStandName(&list);
  // Empty names are dropped, so the dialog never offers one.
  list.names.removeAll(QString());
  return list.names;
}

QString ReportCommand::TemplatePath() { return ProgramFolder() + "inner/report_en.xls"; }

QString ReportCommand::InnerDataPath() { return ProgramFolder() + "inner/inner_data.xls"; }

void ReportCommand::Run(QWidget* window, const std::vector<TestRecord>& records,
                        DataExporter& exporter, bool& busy) {
  const QString errorCaption = texts::Tr(texts::kErrorTips);
  if (records.empty()) {
    ShowMessage(window,
                tr("No record is checked.\nCheck the records the report should list, then "
                   "choose Make report again."),
                errorCaption);
    return;
  }
  // Only the entry pointer is taken; when it is null, nothing else is checked.
  const CreateReportFn createReport = exporter.Sheetwork()->CreateReport;
  if (createReport == nullptr) {
    ShowMessage(window, texts::Tr(texts::kSheetworkMissing), errorCaption);
    return;
  }
  const QString templatePath = TemplatePath();
  const QString innerData = InnerDataPath();
  // The template is checked before the inner-data workbook, so only the first missing file is
  // reported.
  if (!QFileInfo(templatePath).isFile()) {
    ShowMessage(window, tr("The report template is missing:\n%1\nNo report was made.")
                            .arg(QDir::toNativeSeparators(templatePath)),
                errorCaption);
    return;
  }
  if (!QFileInfo(innerData).isFile()) {
    ShowMessage(window,
                tr("The inner data workbook, which gives the items' texts, is missing:\n%1\n"
                   "No report was made.")
                    .arg(QDir::toNativeSeparators(innerData)),
                errorCaption);
    return;
  }
  const QStringList standards = Standards();
  if (standards.isEmpty()) {
    ShowMessage(window,
                tr("The standards catalogue (db/stand.db) lists no standard, and a report "
                   "prints the reference texts of one.\nNo report was made."),
                errorCaption);
    return;
  }

  ReportDialog dialog(standards, window);
  if (UserPrompt::Current().RunDialog(&dialog) != QDialog::Accepted) return;
  const QString title = dialog.Title();
  const QString standard = dialog.Standard();

  const QString suggested = QDir::homePath() + "/Report " +
                            QDate::currentDate().toString("yyyy-MM-dd") + ".xls";
  QString path = UserPrompt::Current().SaveFile(window, tr("Save report"), suggested,
                                                tr("Excel 97-2003 workbook (*.xls)"));
  if (path.isEmpty()) return;
  // Example: "Q.XLS" is kept as it is; "Q" gives "Q.xls" and "Q.txt" gives "Q.txt.xls".
  if (QFileInfo(path).suffix().compare("xls", Qt::CaseInsensitive) != 0) path += ".xls";
  const QFileInfo folder(QFileInfo(path).absolutePath());
  // The folder is checked before the library runs, so an unwritable folder stops the command with
  // no job started.
  if (!folder.isDir() || !folder.isWritable()) {
    ShowMessage(window, tr("The report cannot be saved in this folder:\n%1\nNo report was made.")
                            .arg(QDir::toNativeSeparators(folder.absoluteFilePath())),
                errorCaption);
    return;
  }

  // The narrow strings live until the job ends, since the library gets only their c_str pointers.
  const std::string narrowTemplate = recordtext::ToNarrow(templatePath);
  const std::string narrowInner = recordtext::ToNarrow(innerData);
  const std::string narrowPath = recordtext::ToNarrow(path);
  const std::string narrowTitle = recordtext::ToNarrow(title);
  const std::string narrowStandard = recordtext::ToNarrow(standard);
  bool made = false;
  busy = true;
  RunWithProgress(window, tr("Making a report of %1 records...").arg(records.size()), [&] {
    made = createReport(records.data(), static_cast<int>(records.size()),
                        narrowTemplate.c_str(), narrowPath.c_str(), narrowTitle.c_str(),
                        narrowStandard.c_str(), narrowInner.c_str());
  });
  busy = false;
  // Success needs both the library's answer and the file on disk; otherwise the failure message
  // names the path.
  if (made && QFileInfo::exists(path)) {
    ShowMessage(window, tr("Report saved:\n%1").arg(QDir::toNativeSeparators(path)));
    UserPrompt::Current().ShowFile(path);
    return;
  }
  ShowMessage(window,
              tr("The report could not be made, and no report was saved:\n%1\n"
                 "The inner data workbook may have no entry for the checked items, or the "
                 "records may not fit on the report sheet.")
                  .arg(QDir::toNativeSeparators(path)),
              errorCaption);
}
