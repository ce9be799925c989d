// Every text that the program shows to the user, in one place.
//
// The texts in quotes of the command tables are the system's own and must stay byte for byte as
// they are (including trailing blanks and odd spellings); tests compare against these constants.
#pragma once

namespace texts {

// Application and frame.
inline constexpr char kAppTitle[] = "Vorlix";
inline constexpr char kReady[] = "Ready";
inline constexpr char kAboutCaption[] = "About Vorlix";
inline constexpr char kAboutVersion[] = "Vorlix\xEF\xBC\x8C" "1.0";  // full-width comma
inline constexpr char kAboutSecondLine[] = "Test record manager for laboratory instruments";

// Captions of their own.
inline constexpr char kErrorTips[] = "Error tips";
inline constexpr char kAlert[] = "Alert";

// Messages of the commands.
inline constexpr char kNoData[] = "No data, please load data!";
inline constexpr char kSpecifyRevise[] = "Please specify data to be revised! ";
inline constexpr char kDeleteQuestion[] = "Delete data or not";
inline constexpr char kChooseDelete[] = "Please choose data to be deleted!";
inline constexpr char kNoDataSelected[] = "No data selected!";
inline constexpr char kExportNoneChecked[] =
    "No data selected, please choose the needed data to produce the records. ";
inline constexpr char kExportDone[] = "Export data successfully";
inline constexpr char kImportDone[] = "Load manually successfully";
inline constexpr char kRechooseFile[] = "Error! \n please re-choose file";
inline constexpr char kNotSupported[] = "Not supported";
inline constexpr char kNameEmpty[] = "Data can not be empty";
inline constexpr char kEditInvalid[] = "Index, item....in error! Please re-edit.";
inline constexpr char kSaved[] = "Save successfully";
inline constexpr char kRevised[] = "Revise successfully";

// Messages where the program refuses or reports a failure instead of going on silently.
inline constexpr char kBadComparison[] =
    "The testing record comparison cannot be searched.\n"
    "Choose one of = <= < >= > != and enter a number of at most 31 characters.";
inline constexpr char kSheetworkMissing[] =
    "The spreadsheet library (libSheetwork.so) or its entry point is not available.\n"
    "Nothing was done.";
inline constexpr char kExportFailed[] =
    "Export failed: no file was written.\n"
    "Check that the export template templete/export_en.xls exists and that the chosen folder "
    "is writable.\n%1";
inline constexpr char kExportTooMany[] =
    "%1 records are checked, but one sheet holds at most %2.\n"
    "Nothing was exported. Check fewer records and export them in parts.";
inline constexpr char kImportNothing[] =
    "No record was read from the file:\n%1\n"
    "The file may be missing, unreadable, empty, or not an Excel 97-2003 workbook (.xls).";
inline constexpr char kNothingChanged[] =
    "Nothing was changed and the sample index is empty, so there is nothing to save.";
inline constexpr char kBusy[] = "Please wait until the running import or export has finished.";
inline constexpr char kExporting[] = "Exporting %1 records...";
inline constexpr char kImporting[] = "Importing records from the workbook...";

// Record list.
inline constexpr const char* kColumns[8] = {"No.",         "Sample index",  "Item",
                                            "Testing record", "Unit",       "Testing time",
                                            "Sample source", "Sample type"};
inline constexpr int kColumnWidths[8] = {40, 150, 160, 120, 80, 150, 150, 150};
inline constexpr char kSelectAll[] = "Select All";
inline constexpr char kDeselectAll[] = "Deselect All";
inline constexpr char kCancelChecks[] = "Cancel";

// Dialog titles.
inline constexpr char kEditTitle[] = "Edit (Revise)";
inline constexpr char kRenameCaption[] = "Revise item name";
inline constexpr char kSetNameCaption[] = "SetName";
inline constexpr char kChoosePath[] = "Choose path";
inline constexpr char kOpenFileFilter[] = "excel Files (*.xlsx *.xls)";

}  // namespace texts
