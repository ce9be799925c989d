// TrendModel: the statistics behind the trend chart (a Levey-Jennings chart) of one item.
//
// From the listed records of one item it builds the series of points in time order (test time on
// x, value on y), the mean and standard deviation of the plotted values or of a chosen baseline
// period, which points lie beyond 2 and 3 SD, and the Westgard rule violations with the points
// involved. A record whose value is not a number, or whose test time is not a date, is left out
// and counted. No widgets and no Qt: the chart window draws what this model says.
//
// Numbers are read locale-independently ('.' is the decimal point whatever LC_NUMERIC says).
// Times are wall-clock times as the instrument wrote them; they carry no time zone, so a time is
// kept as seconds since 1970/01/01 00:00:00 of the same wall clock (see ParseTime).
//
// Ownership: the model copies what it needs from the records; the records may go away after
// Load. Not thread-safe; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorlix/records.h"

namespace trend {

// A record's value text as a number: blanks around it are allowed, a leading '+' too; the rest
// must be one decimal number ("12.5", "-3", "1.2e3"). Not a number: empty texts, texts with a
// unit or a sign of a limit ("5 mg", "<0.5"), decimal commas, hex, inf, nan and numbers out of
// the range of double.
std::optional<double> ParseValue(std::string_view text);

// A record's test time "yyyy/MM/dd HH:mm:ss" (blanks around it allowed) as seconds since
// 1970/01/01 00:00:00 of the same wall clock. Not a date: any other layout, and dates or times
// that do not exist (month 13, 2023/02/29, 24:00:00).
std::optional<int64_t> ParseTime(std::string_view text);

// The inverse of ParseTime's count: "yyyy/MM/dd HH:mm:ss".
std::string FormatTime(int64_t seconds);

struct Statistics {
  size_t count = 0;  // values the mean and SD were taken from
  double mean = 0;
  double sd = 0;  // sample standard deviation (divisor count - 1)

  // Limits can be drawn and rules checked: at least two values with a spread.
  bool Usable() const;
};

// Mean and sample SD of `values` (two passes, so large offsets do not cost precision).
Statistics Describe(std::span<const double> values);

enum class Rule {
  k1_2s,  // one value beyond 2 SD (warning)
  k1_3s,  // one value beyond 3 SD
  k2_2s,  // two values in a row beyond 2 SD on the same side
  kR_4s,  // two values in a row, one beyond +2 SD and the other beyond -2 SD
  k4_1s,  // four values in a row beyond 1 SD on the same side
  k10x,   // ten values in a row on the same side of the mean
};

// "1-2s", "1-3s", "2-2s", "R-4s", "4-1s", "10x".
const char* RuleName(Rule rule);

struct Violation {
  Rule rule;
  std::vector<size_t> points;  // indexes into the checked series, ascending and consecutive
};

// The Westgard rules over `values` in time order against `mean` and `sd` (sd > 0; otherwise
// nothing is flagged). "Beyond k SD" means strictly farther than k SD from the mean. Windows of
// one rule that share a value are reported as one violation, so a run of 13 values above the
// mean is one 10x violation with 13 points; single-value rules report each value. Violations are
// listed by rule in the order of the enum, then by their first point.
std::vector<Violation> CheckRules(std::span<const double> values, double mean, double sd);

// A record as the list shows it: the list row it is in, and the record (read during Load only).
struct Source {
  int row;
  const TestRecord* record;
};

struct Point {
  static constexpr uint32_t kNoUnit = UINT32_MAX;

  int row;        // list row of the record
  int recordId;   // the record's ID, to find it again if the list has changed
  int64_t time;   // test time, as ParseTime counts it (FormatTime gives the record's text back)
  double value;
  std::string sampleNum;
  uint32_t unit = kNoUnit;  // index into TrendModel::Units(); kNoUnit for a record without unit
  int beyond = 0;           // 3: beyond 3 SD; 2: beyond 2 SD (not 3); 0: otherwise or no limits
};

// A baseline period, both ends included, as ParseTime counts time.
struct Period {
  int64_t from;
  int64_t to;
};

class TrendModel {
 public:
  // The distinct item names among `records`, in the order they are first listed.
  static std::vector<std::string> Items(std::span<const Source> records);

  // Builds the series of `item` from `records` (those of other items are ignored) and evaluates
  // it against the current baseline.
  void Load(std::span<const Source> records, std::string_view item);
  // The period whose values give the mean and SD; none means all plotted values.
  void SetBaseline(std::optional<Period> baseline);

  const std::string& Item() const { return m_item; }
  // The plotted points in time order (equal times keep the list order).
  const std::vector<Point>& Points() const { return m_points; }
  // The distinct units of the plotted points (blanks around them removed), in time order of
  // first use.
  const std::vector<std::string>& Units() const { return m_units; }
  // Records of the item left out because their value is not a number.
  size_t ValuesNotNumbers() const { return m_valuesNotNumbers; }
  // Records of the item with a number but left out because their time is not a date.
  size_t TimesNotDates() const { return m_timesNotDates; }
  std::optional<Period> Baseline() const { return m_baseline; }
  const Statistics& Stats() const { return m_stats; }
  // mean + k * SD.
  double Line(int k) const { return m_stats.mean + k * m_stats.sd; }
  // Points beyond exactly this zone (2 or 3).
  size_t CountBeyond(int zone) const;
  // Violations over Points(); their point indexes index Points().
  const std::vector<Violation>& Violations() const { return m_violations; }

 private:
  void Evaluate();

  std::string m_item;
  std::vector<Point> m_points;
  std::vector<std::string> m_units;
  size_t m_valuesNotNumbers = 0;
  size_t m_timesNotDates = 0;
  std::optional<Period> m_baseline;
  Statistics m_stats;
  std::vector<Violation> m_violations;
};

}  // namespace trend
