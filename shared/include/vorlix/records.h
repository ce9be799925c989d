// The plain records that cross library boundaries.
//
// All texts are narrow byte strings in the process code page, NUL-terminated inside their fixed
// width. The records are copied as blocks of their exact size, so their layout is part of the
// binary interface and is checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One test result. ID is the row ID of the record database, 0 for a record not yet stored.
struct TestRecord {
  int32_t ID;
  char Analyte[128];       // test item name
  char SampleNum[64];      // sample index
  char CheckData[64];      // measured value, a decimal number as text
  char Unit[32];           // unit of the value
  char CheckTime[32];      // "yyyy/MM/dd HH:mm:ss"
  char SampleSource[64];   // sample source
  char SampleType[64];     // sample type
  char MachineType[64];    // instrument model
};
static_assert(sizeof(TestRecord) == 516, "TestRecord is a 516-byte block");
static_assert(offsetof(TestRecord, Analyte) == 4 && offsetof(TestRecord, MachineType) == 452,
              "TestRecord fields follow each other without gaps");

// Search conditions; an empty text sets no condition.
struct SearchCriteria {
  char Analyte[128];       // Analyte equals the text
  char SampleNum[64];      // SampleNum equals the text
  char MachineType[64];    // MachineType equals the text
  char StartDate[32];      // "yyyy/MM/dd": CheckTime not before this day
  char EndDate[32];        // "yyyy/MM/dd": CheckTime not after this day
  char CompareOp[32];      // =, <=, <, >=, > or !=
  char CompareValue[32];   // number the value is compared with
};
static_assert(sizeof(SearchCriteria) == 384, "SearchCriteria is a 384-byte block");

// One reference standard of the standards catalogue.
struct StandEntry {
  int32_t ID;
  char Name[128];
};
static_assert(sizeof(StandEntry) == 132, "StandEntry is a 132-byte block");

namespace vorlix {

// The pair of helpers between a fixed-width text field and a string; every module reads and
// writes the records' texts through them.
//
// FieldText: the text of a field of `width` bytes, ending at its NUL or, for a field without
// one (a careless writer), at its width.
std::string FieldText(const char* field, size_t width);
template <size_t N>
inline std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// CopyField: copies `text` into a field of `width` bytes, always NUL-terminated. A text that
// does not fit is cut on a character boundary of the process code page (vorlix/codepage.h), so
// the field holds only whole characters. Returns the bytes copied; they equal the text's length
// exactly when it fitted whole. A null text empties the field.
size_t CopyField(char* field, size_t width, std::string_view text);
size_t CopyField(char* field, size_t width, const char* text);
template <size_t N>
inline size_t CopyField(char (&field)[N], std::string_view text) {
  return CopyField(field, N, text);
}
template <size_t N>
inline size_t CopyField(char (&field)[N], const char* text) {
  return CopyField(field, N, text);
}

// The record's eight text fields, in the order of the record.
enum class RecordField : int {
  Analyte,
  SampleNum,
  CheckData,
  Unit,
  CheckTime,
  SampleSource,
  SampleType,
  MachineType,
};

struct RecordFieldInfo {
  RecordField field;
  const char* name;    // member of TestRecord and column of itemInfo
  size_t offset;       // within TestRecord
  size_t width;        // bytes, terminator included
  int sheetColumn;     // column of the export and import workbooks (0 is the row number); -1 none
  int listColumn;      // column of the program's record list (0 is the check box); -1 none
};

// Every text field, in record order. The workbooks and the list show seven of them in the same
// columns: sample index, item, value, unit, time, source, type; the model is in neither.
inline constexpr RecordFieldInfo kRecordFields[8] = {
    {RecordField::Analyte, "Analyte", offsetof(TestRecord, Analyte), sizeof(TestRecord::Analyte), 2, 2},
    {RecordField::SampleNum, "SampleNum", offsetof(TestRecord, SampleNum), sizeof(TestRecord::SampleNum), 1, 1},
    {RecordField::CheckData, "CheckData", offsetof(TestRecord, CheckData), sizeof(TestRecord::CheckData), 3, 3},
    {RecordField::Unit, "Unit", offsetof(TestRecord, Unit), sizeof(TestRecord::Unit), 4, 4},
    {RecordField::CheckTime, "CheckTime", offsetof(TestRecord, CheckTime), sizeof(TestRecord::CheckTime), 5, 5},
    {RecordField::SampleSource, "SampleSource", offsetof(TestRecord, SampleSource), sizeof(TestRecord::SampleSource), 6, 6},
    {RecordField::SampleType, "SampleType", offsetof(TestRecord, SampleType), sizeof(TestRecord::SampleType), 7, 7},
    {RecordField::MachineType, "MachineType", offsetof(TestRecord, MachineType), sizeof(TestRecord::MachineType), -1, -1},
};

inline constexpr const RecordFieldInfo& FieldInfo(RecordField field) {
  return kRecordFields[static_cast<int>(field)];
}

// The field of the record that a column of the workbooks gives; nullptr for another column.
const RecordFieldInfo* FieldAtSheetColumn(int column);

// The record's field as a string, and a string into the record's field (cut as CopyField cuts).
std::string FieldText(const TestRecord& record, RecordField field);
size_t SetFieldText(TestRecord& record, RecordField field, std::string_view text);

}  // namespace vorlix
