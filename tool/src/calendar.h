// Proleptic Gregorian calendar arithmetic on UTC seconds since 1970-01-01 00:00:00.
//
// SystemTime values are converted through the 100-nanosecond count since 1601-01-01 that the
// record format was defined with; these helpers keep that arithmetic in one place and valid for
// the whole range that count covers (years 1601 to 30827).
#pragma once

#include <cstdint>

#include "tool.h"

namespace tool {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference100ns = 116444736000000000LL;
constexpr int64_t k100nsPerSecond = 10000000LL;

// Days since 1970-01-01 of a civil date (month 1-12).
constexpr int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The civil date of a day count since 1970-01-01.
constexpr void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2);
}

// Fills `out` with the UTC calendar time of `seconds` since 1970. False (out untouched) outside
// the range of the 1601-based count.
bool SecondsToSystemTime(int64_t seconds, SystemTime* out);

}  // namespace tool
