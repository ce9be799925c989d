// GUIDs and conversions between time representations.
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "calendar.h"
#include "copy_out.h"
#include "random.h"
#include "tool.h"

namespace tool {

bool SecondsToSystemTime(int64_t seconds, SystemTime* out) {
  if (out == nullptr) return false;
  // The 1601-based count must be representable and not negative.
  constexpr int64_t kMinSeconds = -kEpochDifference100ns / k100nsPerSecond;
  constexpr int64_t kMaxSeconds = (INT64_MAX - kEpochDifference100ns) / k100nsPerSecond;
  if (seconds < kMinSeconds || seconds > kMaxSeconds) return false;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, &year, &month, &day);
  out->wYear = static_cast<uint16_t>(year);
  out->wMonth = static_cast<uint16_t>(month);
  out->wDay = static_cast<uint16_t>(day);
  // 1970-01-01 was a Thursday (4).
  out->wDayOfWeek = static_cast<uint16_t>(((days % 7) + 7 + 4) % 7);
  out->wHour = static_cast<uint16_t>(rest / 3600);
  out->wMinute = static_cast<uint16_t>(rest / 60 % 60);
  out->wSecond = static_cast<uint16_t>(rest % 60);
  out->wMilliseconds = 0;
  return true;
}

}  // namespace tool

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Whether every field of a calendar time lies in its range (the day of week is not checked).
bool IsValid(const SystemTime& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 &&
         t.wSecond < 60 && t.wMilliseconds < 1000;
}

}  // namespace

void GetGUID(Guid* out) {
  if (out == nullptr) return;
  Guid guid{};
  if (!tool::FillRandom(&guid, sizeof(guid))) return;
  // A random (version 4, RFC 4122 variant) identifier.
  guid.Data3 = static_cast<uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
  guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
  *out = guid;
}

int GetStrFromGUID(Guid guid, char* out, int size) {
  if (out == nullptr) return 0;
  char text[64];
  snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
           guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
           guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return tool::CopyOut(text, out, size);
}

int GetTimeForFile(char* out, int size) {
  if (out == nullptr) return 0;
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char text[64];
  snprintf(text, sizeof(text), "%04d_%02d_%02d_%02d_%02d_%02d", t.tm_year + 1900, t.tm_mon + 1,
           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return tool::CopyOut(text, out, size);
}

int64_t StrToTime(const char* text) {
  if (text == nullptr) return 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Missing time fields stay 0; without its three date fields the text names no day, and the
  // result is the one mktime gives for a time it cannot represent.
  if (sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) < 3) {
    return -1;
  }
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // The text is read as the zone's standard time: daylight saving is never assumed.
  t.tm_isdst = 0;
  return static_cast<int64_t>(mktime(&t));
}

int SystemTimeToInt64(SystemTime time, int64_t* outSeconds) {
  if (!IsValid(time)) return 0;
  const int64_t days = tool::DaysFromCivil(time.wYear, time.wMonth, time.wDay);
  const int64_t count = ((days * 86400 + time.wHour * 3600 + time.wMinute * 60 + time.wSecond) *
                             tool::k100nsPerSecond +
                         time.wMilliseconds * 10000LL) +
                        tool::kEpochDifference100ns;
  const int64_t seconds = (count - tool::kEpochDifference100ns) / tool::k100nsPerSecond;
  if (outSeconds != nullptr) *outSeconds = seconds;
  return static_cast<int>(static_cast<uint32_t>(seconds & 0xFFFFFFFF));
}

int Int64ToSystemTime(int64_t seconds, SystemTime* out) {
  return tool::SecondsToSystemTime(seconds, out) ? 1 : 0;
}
