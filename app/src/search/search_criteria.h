// Turning the search panel's texts into a SearchCriteria record.
#pragma once

#include <QString>

#include "vorlix/records.h"

// The seven criteria texts of the search panel, in the record's field order.
struct PanelTexts {
  QString analyte;       // item edit
  QString sampleNum;     // sample index edit
  QString machineType;   // model box
  QString startDate;     // first date picker, "yyyy/MM/dd"
  QString endDate;       // second date picker
  QString compareOp;     // operator box
  QString compareValue;  // value edit
};

// The operators the record store can compare with.
inline constexpr const char* kCompareOperators[6] = {"=", "<=", "<", ">=", ">", "!="};

// Fills `criteria` (zeroed first) from `texts`, each text cut at a character boundary to its
// field. Returns false, leaving nothing to search, when a comparison takes part (operator and
// value both non-empty) that cannot be searched: an operator not in kCompareOperators, a value
// that is not a finite decimal number (blanks around it allowed), or a value that does not fit
// its field whole.
bool BuildCriteria(const PanelTexts& texts, SearchCriteria* criteria);
