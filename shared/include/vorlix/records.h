// The plain records that cross library boundaries.
//
// All texts are narrow byte strings in the process code page, NUL-terminated inside their fixed
// width. The records are copied as blocks of their exact size, so their layout is part of the
// binary interface and is checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Copies src into a field of `width` bytes, always NUL-terminated. A text that does not fit is
// cut; in a UTF-8 process the cut never splits a multi-byte character. Returns the bytes copied.
size_t CopyField(char* field, size_t width, const char* src);

template <size_t N>
inline size_t CopyField(char (&field)[N], const char* src) {
  return CopyField(field, N, src);
}

}  // namespace vorlix
