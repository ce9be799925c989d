/*
 * Checks the comparison part of the panel texts, then copies all seven texts into their
 * SearchCriteria fields, which start zeroed, so a refused comparison still hands back an all-zero
 * record.
 */
#include "search/search_criteria.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <locale.h>

#include "record_text.h"

namespace {

bool IsOperator(const std::string& op) {
  for (const char* allowed : kCompareOperators) {
    if (op == allowed) return true;
  }
  return false;
}

bool IsNumber(const std::string& text) {
  // Made once and reused; the C locale makes '.' the decimal point whatever the user's locale, so
  // "2.5" parses while "2,5" stops at the comma and fails.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '\0') return false;
  char* end = nullptr;
  const double value = strtod_l(begin, &end, cLocale);
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Blanks may trail; "inf", "nan" and overflowing values such as "1e999" parse but are not
  // finite, so they fail.
  return *end == '\0' && std::isfinite(value);
}

}  // namespace

bool BuildCriteria(const PanelTexts& texts, SearchCriteria* criteria) {
  memset(criteria, 0, sizeof(*criteria));
  if (!texts.compareOp.isEmpty() && !texts.compareValue.isEmpty()) {
    const std::string op = recordtext::ToNarrow(texts.compareOp);
    const std::string value = recordtext::ToNarrow(texts.compareValue);
    if (!IsOperator(op) || !IsNumber(value) || value.size() >= sizeof(criteria->CompareValue)) {
      return false;
    }
  }
  recordtext::ToField(criteria->Analyte, texts.analyte);
  recordtext::ToField(criteria->SampleNum, texts.sampleNum);
  recordtext::ToField(criteria->MachineType, texts.machineType);
  recordtext::ToField(criteria->StartDate, texts.startDate);
  recordtext::ToField(criteria->EndDate, texts.endDate);
  recordtext::ToField(criteria->CompareOp, texts.compareOp);
  recordtext::ToField(criteria->CompareValue, texts.compareValue);
  return true;
}
