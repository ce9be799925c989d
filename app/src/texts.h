// Every text that the program's commands and list show to the user, in one place.
//
// The texts are the English source texts of the translation context "Vorlix": each constant is
// marked with QT_TRANSLATE_NOOP so that lupdate collects it, and is shown through texts::Tr(),
// which looks it up in the installed translators (none ship yet, so the English text is shown).
// Menu, toolbar and panel captions are translated where their windows build them, with tr().
//
// The texts in quotes of the command tables are the system's own and must stay byte for byte as
// they are (including trailing blanks and odd spellings); tests compare against these constants.
#pragma once

#include <QCoreApplication>
#include <QString>

#define VORLIX_TEXT(text) QT_TRANSLATE_NOOP("Vorlix", text)

namespace texts {

// The shown form of a text of this file (UTF-8 source), translated when a translator is installed.
inline QString Tr(const char* source) { return QCoreApplication::translate("Vorlix", source); }

// Application and frame.
inline constexpr char kAppTitle[] = VORLIX_TEXT("Vorlix");
inline constexpr char kReady[] = VORLIX_TEXT("Ready");
inline constexpr char kAboutCaption[] = VORLIX_TEXT("About Vorlix");
inline constexpr char kAboutVersion[] = VORLIX_TEXT("Vorlix\xEF\xBC\x8C" "1.0");  // full-width comma
inline constexpr char kAboutSecondLine[] = VORLIX_TEXT("Test record manager for laboratory instruments");

// Captions of their own.
inline constexpr char kErrorTips[] = VORLIX_TEXT("Error tips");
inline constexpr char kAlert[] = VORLIX_TEXT("Alert");

// Messages of the commands.
inline constexpr char kNoData[] = VORLIX_TEXT("No data, please load data!");
inline constexpr char kSpecifyRevise[] = VORLIX_TEXT("Please specify data to be revised! ");
inline constexpr char kDeleteQuestion[] = VORLIX_TEXT("Delete data or not");
inline constexpr char kChooseDelete[] = VORLIX_TEXT("Please choose data to be deleted!");
inline constexpr char kNoDataSelected[] = VORLIX_TEXT("No data selected!");
inline constexpr char kExportNoneChecked[] =
    VORLIX_TEXT("No data selected, please choose the needed data to produce the records. ");
inline constexpr char kExportDone[] = VORLIX_TEXT("Export data successfully");
inline constexpr char kImportDone[] = VORLIX_TEXT("Load manually successfully");
inline constexpr char kRechooseFile[] = VORLIX_TEXT("Error! \n please re-choose file");
inline constexpr char kNotSupported[] = VORLIX_TEXT("Not supported");
inline constexpr char kNameEmpty[] = VORLIX_TEXT("Data can not be empty");
inline constexpr char kEditInvalid[] = VORLIX_TEXT("Index, item....in error! Please re-edit.");
inline constexpr char kSaved[] = VORLIX_TEXT("Save successfully");
inline constexpr char kRevised[] = VORLIX_TEXT("Revise successfully");

// Messages where the program refuses or reports a failure instead of going on silently.
inline constexpr char kBadComparison[] =
    VORLIX_TEXT("The testing record comparison cannot be searched.\n"
    "Choose one of = <= < >= > != and enter a number of at most 31 characters.");
inline constexpr char kSheetworkMissing[] =
    VORLIX_TEXT("The spreadsheet library (libSheetwork.so) or its entry point is not available.\n"
    "Nothing was done.");
inline constexpr char kExportFailed[] =
    VORLIX_TEXT("Export failed: no file was written.\n"
    "Check that the export template templete/export_en.xls exists and that the chosen folder "
    "is writable.\n%1");
inline constexpr char kExportTooMany[] =
    VORLIX_TEXT("%1 records are checked, but one sheet holds at most %2.\n"
    "Nothing was exported. Check fewer records and export them in parts.");
inline constexpr char kImportNothing[] =
    VORLIX_TEXT("No record was read from the file:\n%1\n"
    "The file may be missing, unreadable, empty, or not an Excel 97-2003 workbook (.xls).");
inline constexpr char kNothingChanged[] =
    VORLIX_TEXT("Nothing was changed and the sample index is empty, so there is nothing to save.");
inline constexpr char kBusy[] = VORLIX_TEXT("Please wait until the running import or export has finished.");
inline constexpr char kExporting[] = VORLIX_TEXT("Exporting %1 records...");
inline constexpr char kReplaceQuestion[] =
    VORLIX_TEXT("%1 already exists.\nDo you want to replace it?");
inline constexpr char kImporting[] = VORLIX_TEXT("Importing records from the workbook...");

// Record list.
inline constexpr const char* kColumns[8] = {
    VORLIX_TEXT("No."),        VORLIX_TEXT("Sample index"),  VORLIX_TEXT("Item"),
    VORLIX_TEXT("Testing record"), VORLIX_TEXT("Unit"),      VORLIX_TEXT("Testing time"),
    VORLIX_TEXT("Sample source"), VORLIX_TEXT("Sample type")};
inline constexpr int kColumnWidths[8] = {40, 150, 160, 120, 80, 150, 150, 150};
inline constexpr char kSelectAll[] = VORLIX_TEXT("Select All");
inline constexpr char kDeselectAll[] = VORLIX_TEXT("Deselect All");
inline constexpr char kCancelChecks[] = VORLIX_TEXT("Cancel");

// Dialog titles.
inline constexpr char kEditTitle[] = VORLIX_TEXT("Edit (Revise)");
inline constexpr char kRenameCaption[] = VORLIX_TEXT("Revise item name");
inline constexpr char kSetNameCaption[] = VORLIX_TEXT("SetName");
inline constexpr char kChoosePath[] = VORLIX_TEXT("Choose path");
inline constexpr char kOpenFileFilter[] = VORLIX_TEXT("excel Files (*.xlsx *.xls)");

}  // namespace texts
