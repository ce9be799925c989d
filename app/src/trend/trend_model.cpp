/*
 * Builds a time-ordered series of numeric results for one analyte from fixed-width test records,
 * then derives its statistics and quality-control findings. Load filters and parses the records,
 * numbers their units by first appearance in time, and calls Evaluate. SetBaseline also calls
 * Evaluate, which recomputes the mean and SD from all points or from the baseline period only. It
 * then marks each point 0, 2 or 3 by its distance in SD and lists the rule violations in
 * m_violations. The parsing helpers treat times as plain calendar seconds with no time zone
 * applied.
 */
#include "trend_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace trend {

namespace {

std::string_view Trim(std::string_view text) {
  // Only space, tab, CR and LF count as blanks; other whitespace stays.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A fixed-width record field as text; a field without a terminator ends at its width.
template <size_t N>
std::string_view Field(const char (&field)[N]) {
  // strnlen never reads past N, so a full field without a terminator is safe.
  return std::string_view(field, strnlen(field, N));
}

// Exactly `width` decimal digits at `text[at]`; -1 otherwise.
int Digits(std::string_view text, size_t at, size_t width) {
  // Callers must ensure at + width does not exceed the text size; ParseTime checks the length
  // first. A non-digit, e.g. "0a", gives -1.
  int value = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; ParseTime checks the month range before calling this.
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970/01/01 to the given day of the proleptic Gregorian calendar (eras of 400 years).
int64_t DaysFromCivil(int year, int month, int day) {
  // Counts years from March, so February and its leap day end the year. Month 3 gets index 0 and
  // month 1 gets index 10 in the dayOfYear formula.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  // Floor division by eras of 146097 days, so negative day counts map before 1970.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  // mp is the March-based month 0 to 11, turned back into 1 to 12 below; months 1 and 2 belong to
  // the following year.
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// z-score classes of one value.
struct Side {
  double z;
  // Both tests are strict, so a z of exactly k is neither above nor below.
  bool Above(double k) const { return z > k; }
  bool Below(double k) const { return z < -k; }
};

// Appends the windows of `size` values starting at each index where `holds(start)` is true,
// merging windows that share a value.
template <typename Holds>
void FindWindows(Rule rule, size_t count, size_t size, Holds holds, std::vector<Violation>& out) {
  if (count < size) return;
  bool open = false;
  size_t end = 0;  // one past the last value of the open violation
  for (size_t start = 0; start + size <= count; ++start) {
    if (!holds(start)) continue;
    // Overlaps the open violation: only the values past `end` are added. Example: size 2, holds at
    // 3 and 4: the first window is {3, 4} with end 5; start 4 is below 5, so 5 is added, giving
    // {3, 4, 5}. A later start at or past `end` opens a new violation.
    if (open && start < end) {
      for (size_t i = end; i < start + size; ++i) out.back().points.push_back(i);
    } else {
      Violation v{rule, {}};
      for (size_t i = start; i < start + size; ++i) v.points.push_back(i);
      out.push_back(std::move(v));
      open = true;
    }
    end = start + size;
  }
}

}  // namespace

std::optional<double> ParseValue(std::string_view text) {
  text = Trim(text);
  // from_chars rejects a leading '+', so it is removed here; a '-' right after it is refused.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;  // "+-5"
  }
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Refuses trailing text, empty input and values that are not finite, such as out-of-range
  // results of "inf".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> ParseTime(std::string_view text) {
  text = Trim(text);
  // yyyy/MM/dd HH:mm:ss
  if (text.size() != 19 || text[4] != '/' || text[7] != '/' || text[10] != ' ' ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  // Year 0000 passes, since only a -1 from Digits is refused. Second 60 fails.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatTime(int64_t seconds) {
  // Floor division: -1 second gives days -1 and rest 86399, i.e. 23:59:59 of the day before the
  // epoch.
  int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int year, month, day;
  CivilFromDays(days, year, month, day);
  char text[48];
  snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", year, month, day,
           static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
           static_cast<int>(rest % 60));
  return text;
}

bool Statistics::Usable() const {
  // Fewer than two values, or an SD of 0, leaves nothing to scale z-scores by.
  return count >= 2 && std::isfinite(mean) && std::isfinite(sd) && sd > 0;
}

Statistics Describe(std::span<const double> values) {
  Statistics stats;
  stats.count = values.size();
  if (values.empty()) return stats;
  // A running mean cannot overflow where a plain sum of large values would.
  double mean = 0;
  // Example {2, 4, 6}: the mean runs 2, then 2 + 2/2 = 3, then 3 + 3/3 = 4.
  for (size_t i = 0; i < values.size(); ++i) mean += (values[i] - mean) / static_cast<double>(i + 1);
  stats.mean = mean;
  if (values.size() < 2) return stats;
  // Deviations are scaled by the largest one so that their squares cannot overflow.
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::fabs(v - mean));
  // All values equal give an SD of 0, and an infinite deviation gives an infinite SD; both later
  // fail Usable.
  if (largest == 0 || !std::isfinite(largest)) {
    stats.sd = largest;
    return stats;
  }
  double squares = 0;
  for (double v : values) squares += ((v - mean) / largest) * ((v - mean) / largest);
  // Sample SD, dividing by n - 1. For {2, 4, 6}: largest 2, squares 1 + 0 + 1 = 2, SD 2 * sqrt(2 /
  // 2) = 2.
  stats.sd = largest * std::sqrt(squares / static_cast<double>(values.size() - 1));
  return stats;
}

const char* RuleName(Rule rule) {
  switch (rule) {
    case Rule::k1_2s: return "1-2s";
    case Rule::k1_3s: return "1-3s";
    case Rule::k2_2s: return "2-2s";
    case Rule::kR_4s: return "R-4s";
    case Rule::k4_1s: return "4-1s";
    case Rule::k10x: return "10x";
  }
  // Reached only for a value outside the listed rules.
  return "";
}

std::vector<Violation> CheckRules(std::span<const double> values, double mean, double sd) {
  std::vector<Violation> out;
  // With an unusable SD or mean, no rule is checked and the result is empty.
  if (!(sd > 0) || !std::isfinite(sd) || !std::isfinite(mean)) return out;
  std::vector<Side> s;
  s.reserve(values.size());
  for (double v : values) s.push_back({(v - mean) / sd});
  const size_t n = s.size();

  // All `size` values from `start` on lie beyond k SD on one side (k = 0: off the mean).
  const auto sameSide = [&s](size_t start, size_t size, double k) {
    bool above = true, below = true;
    for (size_t i = start; i < start + size; ++i) {
      above = above && s[i].Above(k);
      below = below && s[i].Below(k);
    }
    return above || below;
  };
  // The results come grouped by rule in this order. Point numbers are indexes into `values`.
  FindWindows(Rule::k1_2s, n, 1, [&](size_t i) { return sameSide(i, 1, 2); }, out);
  FindWindows(Rule::k1_3s, n, 1, [&](size_t i) { return sameSide(i, 1, 3); }, out);
  FindWindows(Rule::k2_2s, n, 2, [&](size_t i) { return sameSide(i, 2, 2); }, out);
  FindWindows(
      Rule::kR_4s, n, 2,
      [&](size_t i) {
        // Two consecutive values beyond 2 SD on opposite sides of the mean.
        return (s[i].Above(2) && s[i + 1].Below(2)) || (s[i].Below(2) && s[i + 1].Above(2));
      },
      out);
  FindWindows(Rule::k4_1s, n, 4, [&](size_t i) { return sameSide(i, 4, 1); }, out);
  // k = 0 needs ten values strictly off the mean on one side; a value equal to the mean breaks the
  // run.
  FindWindows(Rule::k10x, n, 10, [&](size_t i) { return sameSide(i, 10, 0); }, out);
  return out;
}

std::vector<std::string> TrendModel::Items(std::span<const Source> records) {
  std::vector<std::string> items;
  for (const Source& source : records) {
    const std::string_view item = Field(source.record->Analyte);
    // Distinct analytes in order of first appearance, compared exactly with no trimming.
    if (std::find(items.begin(), items.end(), item) == items.end()) items.emplace_back(item);
  }
  return items;
}

void TrendModel::Load(std::span<const Source> records, std::string_view item) {
  m_item = item;
  m_points.clear();
  m_units.clear();
  m_valuesNotNumbers = 0;
  m_timesNotDates = 0;
  for (const Source& source : records) {
    const TestRecord& r = *source.record;
    // Exact match: an analyte field with blanks around it does not match `item`.
    if (Field(r.Analyte) != item) continue;
    const std::optional<double> value = ParseValue(Field(r.CheckData));
    // The value is checked first, so a record with both a bad value and a bad time counts only as
    // not a number.
    if (!value) {
      ++m_valuesNotNumbers;
      continue;
    }
    const std::optional<int64_t> time = ParseTime(Field(r.CheckTime));
    if (!time) {
      ++m_timesNotDates;
      continue;
    }
    uint32_t unit = Point::kNoUnit;
    if (const std::string_view text = Trim(Field(r.Unit)); !text.empty()) {
      // The unit's position in m_units, appended when new.
      unit = static_cast<uint32_t>(std::find(m_units.begin(), m_units.end(), text) - m_units.begin());
      if (unit == m_units.size()) m_units.emplace_back(text);
    }
    m_points.push_back({source.row, r.ID, *time, *value, std::string(Field(r.SampleNum)), unit, 0});
  }
  std::stable_sort(m_points.begin(), m_points.end(),
                   [](const Point& a, const Point& b) { return a.time < b.time; });
  // Units were numbered in list order; number them again in time order.
  std::vector<uint32_t> renumbered(m_units.size(), Point::kNoUnit);
  std::vector<std::string> units;
  units.reserve(m_units.size());
  for (Point& p : m_points) {
    if (p.unit == Point::kNoUnit) continue;
    if (renumbered[p.unit] == Point::kNoUnit) {
      renumbered[p.unit] = static_cast<uint32_t>(units.size());
      units.push_back(std::move(m_units[p.unit]));
    }
    p.unit = renumbered[p.unit];
  }
  m_units = std::move(units);
  Evaluate();
}

void TrendModel::SetBaseline(std::optional<Period> baseline) {
  m_baseline = baseline;
  Evaluate();
}

size_t TrendModel::CountBeyond(int zone) const {
  // Exact match: zone 2 counts points between 2 and 3 SD, not those beyond 3.
  return static_cast<size_t>(std::count_if(m_points.begin(), m_points.end(),
                                           [zone](const Point& p) { return p.beyond == zone; }));
}

void TrendModel::Evaluate() {
  std::vector<double> all, baseline;
  all.reserve(m_points.size());
  for (const Point& p : m_points) {
    all.push_back(p.value);
    // Both ends of the period count. A baseline holding fewer than two points leaves the stats
    // unusable, so nothing is marked.
    if (m_baseline && p.time >= m_baseline->from && p.time <= m_baseline->to) {
      baseline.push_back(p.value);
    }
  }
  m_stats = Describe(m_baseline ? baseline : all);
  m_violations.clear();
  for (Point& p : m_points) p.beyond = 0;
  if (!m_stats.Usable()) return;
  for (Point& p : m_points) {
    const double distance = std::fabs(p.value - m_stats.mean) / m_stats.sd;
    // Strict: a point exactly 2 SD away stays 0.
    p.beyond = distance > 3 ? 3 : distance > 2 ? 2 : 0;
  }
  // The rules run over all points, even when the mean and SD come from the baseline only.
  m_violations = CheckRules(all, m_stats.mean, m_stats.sd);
}

}  // namespace trend
