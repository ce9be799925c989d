// ReportCommand: "Make report…", a printable report of the checked records.
//
// It asks for the report's title and the standard whose reference texts it prints (the record
// store's standards catalogue), then where to save, and has the spreadsheet library fill the
// shipped report template (inner/report_en.xls) with the records, taking the items' texts from
// the shipped inner-data workbook (inner/inner_data.xls). The saved report is shown in the file
// manager; every reason for which no report can be made is told to the user, and nothing is
// written then. Window thread only; the library call runs on a worker thread behind the busy
// dialog.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <vector>

#include "vorlix/records.h"

class DataExporter;
class QWidget;

class ReportCommand {
  Q_DECLARE_TR_FUNCTIONS(ReportCommand)

 public:
  // The standards' names in the catalogue's order; empty without the record store or its
  // standards database.
  static QStringList Standards();
  // The shipped report template and inner-data workbook in the program folder.
  static QString TemplatePath();
  static QString InnerDataPath();

  // Runs the command for `records`, the checked rows' records in list order. `busy` is set while
  // the report is being written.
  static void Run(QWidget* window, const std::vector<TestRecord>& records, DataExporter& exporter,
                  bool& busy);
};
