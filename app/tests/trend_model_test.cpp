// The trend chart's statistics: reading values and times, mean and SD, the Westgard rules over
// tables of series with known violations, and the series of one item built from listed records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_records.h"
#include "trend/trend_model.h"

using vorlix::testing::MakeRecord;

namespace {

TEST(TrendValues, NumbersAreReadWholeAndLocaleIndependently) {
  const struct {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"12.5", true, 12.5},   {" -3 ", true, -3},     {"+4", true, 4},
      {"1.2e3", true, 1200},  {".5", true, 0.5},      {"\t7\r\n", true, 7},
      {"", false, 0},         {"   ", false, 0},      {"abc", false, 0},
      {"5 mg", false, 0},     {"<0.5", false, 0},     {">100", false, 0},
      {"1,5", false, 0},      {"0x1A", false, 0},     {"inf", false, 0},
      {"nan", false, 0},      {"1e400", false, 0},    {"+-5", false, 0},
      {"--5", false, 0},      {"5..1", false, 0},     {"+", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = trend::ParseValue(c.text);
    // ASSERT ends this case before an empty optional would be dereferenced.
    ASSERT_EQ(value.has_value(), c.number);
    if (c.number) {
      EXPECT_DOUBLE_EQ(*value, c.value);
    }
  }
}

// Only the zero-padded "yyyy/MM/dd hh:mm:ss" layout with a real calendar date is accepted, so
// 2023/02/29 and 1900/02/29 fail while 2000/02/29 and 2024/02/29 pass. Seconds count from
// 1970/01/01 00:00:00, which gives 0, so earlier times come out negative.
TEST(TrendTimes, OnlyExistingTimesInTheRecordLayoutAreDates) {
  const struct {
    const char* text;
    bool date;
    int64_t seconds;
  } cases[] = {
      {"1970/01/01 00:00:00", true, 0},
      {"2000/01/01 00:00:00", true, 946684800},
      {"2024/02/29 23:59:59", true, 1709251199},
      {" 2000/02/29 12:00:00 ", true, 951825600},
      {"1969/12/31 23:59:59", true, -1},
      {"2023/02/29 10:00:00", false, 0},
      {"1900/02/29 00:00:00", false, 0},
      {"2024/13/01 00:00:00", false, 0},
      {"2024/00/10 00:00:00", false, 0},
      {"2024/04/31 00:00:00", false, 0},
      {"2024/01/01 24:00:00", false, 0},
      {"2024/01/01 10:60:00", false, 0},
      {"2024/01/01 10:00:60", false, 0},
      {"2024-01-01 10:00:00", false, 0},
      {"2024/1/1 10:00:00", false, 0},
      {"2024/01/01", false, 0},
      {"2024/01/01 10:00:00x", false, 0},
      {"2024/01/01 1a:00:00", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto seconds = trend::ParseTime(c.text);
    ASSERT_EQ(seconds.has_value(), c.date);
    // Rejected texts have no seconds to compare or format, and this also keeps the empty text away
    // from the trimming below.
    if (!c.date) continue;
    EXPECT_EQ(*seconds, c.seconds);
    // FormatTime must give back the accepted text without its surrounding spaces, so " 2000/02/29
    // 12:00:00 " is compared with "2000/02/29 12:00:00".
    std::string text = c.text;
    text.erase(0, text.find_first_not_of(' '));
    // With no trailing space, find_last_not_of returns the last index and the erase starts at the
    // end, removing nothing.
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(trend::FormatTime(*seconds), text);
  }
}

// The SD is the sample SD, dividing by n - 1. For the textbook case the squared deviations from 5
// sum to 32, giving sqrt(32/7). Usable is expected false for one value, equal values and no
// values.
TEST(TrendStatistics, MeanAndSampleSd) {
  const struct {
    const char* name;
    std::vector<double> values;
    double mean;
    double sd;
    bool usable;
  } cases[] = {
      {"textbook", {2, 4, 4, 4, 5, 5, 7, 9}, 5, std::sqrt(32.0 / 7), true},
      {"two values", {1, 3}, 2, std::sqrt(2.0), true},
      {"large offset", {1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3}, 1e9 + 0.2, 0.1, true},
      {"near the top of double", {1e308, 1.7e308}, 1.35e308, std::sqrt(2.0) * 0.35e308, true},
      {"one value", {4}, 4, 0, false},
      {"no spread", {3, 3, 3}, 3, 0, false},
      {"none", {}, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const trend::Statistics stats = trend::Describe(c.values);
    EXPECT_EQ(stats.count, c.values.size());
    // The tolerance is relative to the expected mean, so the empty case with mean 0 must match
    // exactly. The near-maximum case checks a mean whose plain sum, 1e308 + 1.7e308, would exceed
    // the largest double.
    EXPECT_NEAR(stats.mean, c.mean, std::fabs(c.mean) * 1e-12);
    // A zero SD must likewise come out exactly zero, and the large-offset case needs 0.1 within
    // 1e-7 though its values sit near 1e9.
    EXPECT_NEAR(stats.sd, c.sd, 1e-6 * c.sd);
    EXPECT_EQ(stats.Usable(), c.usable);
  }
}

// Violations as "rule:first-last" (or "rule:i" for one point), space-separated.
std::string Describe(const std::vector<trend::Violation>& violations) {
  // Builds the text in the order CheckRules returned the violations, so the expected strings fix
  // that order too. For rule 2-2s over points 1 and 2 it gives "2-2s:1-2", and for a single point
  // "1-2s:1".
  std::string out;
  for (const auto& v : violations) {
    if (!out.empty()) out += ' ';
    out += trend::RuleName(v.rule);
    out += ':' + std::to_string(v.points.front());
    if (v.points.size() > 1) out += '-' + std::to_string(v.points.back());
    // Checks that each violation's points are consecutive indices, so writing only the first and
    // last loses nothing.
    for (size_t i = 1; i < v.points.size(); ++i) EXPECT_EQ(v.points[i], v.points[i - 1] + 1);
  }
  return out;
}

std::vector<double> Repeat(double value, int count) { return std::vector<double>(count, value); }

// Concatenates the parts in order; for example, Join({{-0.5}, Repeat(0.3, 10), {-0.5}}) gives
// twelve values with the run at indices 1 to 10.
std::vector<double> Join(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TrendRules, WestgardViolationsOfKnownSeries) {
  // Mean 0 and SD 1, so each value is its own distance from the mean in SD. Values alternate in
  // sign where a test must not run into 4-1s or 10x by accident.
  const struct {
    const char* name;
    std::vector<double> values;
    const char* expected;
  } cases[] = {
      {"within limits", {0.5, -1.5, 1.9, -1.9, 0.2}, ""},
      {"on the 2 SD line is not beyond", {2.0, -2.0, 0.1}, ""},
      {"1-2s", {0.1, 2.5, -0.3}, "1-2s:1"},
      {"1-2s below", {0.1, -2.01, 0.3}, "1-2s:1"},
      {"1-3s is also beyond 2 SD", {0.1, -3.5, 0.3}, "1-2s:1 1-3s:1"},
      {"on the 3 SD line", {3.0, -0.5}, "1-2s:0"},
      {"2-2s", {-0.5, 2.2, 2.7, -0.5}, "1-2s:1 1-2s:2 2-2s:1-2"},
      {"2-2s run of three is one violation", {-0.5, -2.2, -2.7, -2.1, 0.5},
       "1-2s:1 1-2s:2 1-2s:3 2-2s:1-3"},
      {"2-2s needs consecutive values", {2.2, 0.5, 2.7, -0.5}, "1-2s:0 1-2s:2"},
      {"R-4s", {0.5, 2.5, -2.5, 0.5}, "1-2s:1 1-2s:2 R-4s:1-2"},
      {"R-4s chain", {-2.1, 2.1, -2.1}, "1-2s:0 1-2s:1 1-2s:2 R-4s:0-2"},
      {"range over 4 SD without both sides beyond 2 SD", {3.5, -1.0}, "1-2s:0 1-3s:0"},
      {"4-1s above", {-0.5, 1.5, 1.2, 1.1, 1.3, -0.5}, "4-1s:1-4"},
      {"4-1s below, run of five", {-1.5, -1.2, -1.1, -1.3, -1.9, 0.5}, "4-1s:0-4"},
      {"4-1s broken by a value within 1 SD", {1.5, 1.2, 0.9, 1.3, 1.4, -0.5}, ""},
      {"4-1s needs one side", {1.5, -1.2, 1.1, -1.3}, ""},
      {"10x", Join({{-0.5}, Repeat(0.3, 10), {-0.5}}), "10x:1-10"},
      {"nine on one side", Join({Repeat(-0.3, 9), {0.5}}), ""},
      {"10x run of thirteen is one violation", Repeat(-0.3, 13), "10x:0-12"},
      {"a value on the mean breaks 10x", Join({Repeat(0.3, 5), {0.0}, Repeat(0.3, 5)}), ""},
      {"several rules", Join({Repeat(1.5, 4), Repeat(0.2, 6), {2.5, 3.5}}),
       "1-2s:10 1-2s:11 1-3s:11 2-2s:10-11 4-1s:0-3 10x:0-11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A value exactly on the 2 SD line is not flagged, while 2.01 is. A 1-3s point is also
    // reported as 1-2s, and a longer run, such as thirteen values for 10x, is one violation. The
    // expected strings group violations by rule, 1-2s first, each rule's in point order.
    EXPECT_EQ(Describe(trend::CheckRules(c.values, 0, 1)), c.expected);
  }
}

TEST(TrendRules, ScaledSeriesGiveTheSameViolations) {
  // The same shape around mean 100 with SD 4: distances are taken in SD, not in value units.
  std::vector<double> values = {101, 109, 113, 95, 104.5, 104.2, 104.1, 104.3};
  // Each value lies (value - 100) / 4 SD from the mean: 109 gives 2.25 and 113 gives 3.25, so 2-2s
  // covers points 1-2. Values 104.1 to 104.5 all lie just over 1 SD, giving 4-1s on points 4-7.
  EXPECT_EQ(Describe(trend::CheckRules(values, 100, 4)),
            "1-2s:1 1-2s:2 1-3s:2 2-2s:1-2 4-1s:4-7");
}

// With SD 0 or NaN no distance in SD can be formed, so nothing is flagged, even when the mean 4
// differs from every value.
TEST(TrendRules, NoSpreadFlagsNothing) {
  const std::vector<double> values = Repeat(5, 12);
  EXPECT_TRUE(trend::CheckRules(values, 5, 0).empty());
  EXPECT_TRUE(trend::CheckRules(values, 4, 0).empty());
  EXPECT_TRUE(trend::CheckRules(values, 4, NAN).empty());
}

// Pairs a list row with the record shown in it.
struct Listed {
  int row;
  TestRecord record;
};

std::vector<trend::Source> Sources(const std::vector<Listed>& listed) {
  std::vector<trend::Source> sources;
  // Each Source points into an element of listed, so listed must outlive the sources and must not
  // be reallocated while they are in use.
  for (const Listed& l : listed) sources.push_back({l.row, &l.record});
  return sources;
}

// The sample number "S" plus the row and the ID 1000 plus the row keep rows, IDs and sample
// numbers apart in the assertions.
Listed Row(int row, const char* item, const char* value, const char* time,
           const char* unit = "mmol/L") {
  Listed l{row, MakeRecord(item, ("S" + std::to_string(row)).c_str(), value, unit, time)};
  l.record.ID = 1000 + row;
  return l;
}

TEST(TrendModel, SeriesOfOneItemInTimeOrderWithLeftOutRecordsCounted) {
  const std::vector<Listed> listed = {
      Row(0, "GLU", "5.0", "2026/01/03 08:00:00"),
      Row(1, "TC", "4.0", "2026/01/01 08:00:00"),
      Row(2, "GLU", "abc", "2026/01/04 08:00:00"),
      Row(3, "GLU", " 6.0 ", "2026/01/01 08:00:00", " mg/dL "),
      Row(4, "GLU", "7.0", "yesterday"),
      Row(5, "GLU", "<0.5", "yesterday"),
      Row(6, "GLU", "4.0", "2026/01/02 08:00:00"),
      Row(7, "GLU", "4.5", "2026/01/01 08:00:00"),  // same time as row 3: list order kept
      Row(8, "GLUC", "9", "2026/01/01 08:00:00"),
  };
  const auto sources = Sources(listed);
  EXPECT_EQ(trend::TrendModel::Items(sources),
            (std::vector<std::string>{"GLU", "TC", "GLUC"}));

  trend::TrendModel model;
  model.Load(sources, "GLU");
  EXPECT_EQ(model.Item(), "GLU");
  std::vector<int> rows, ids;
  std::vector<double> values;
  for (const auto& p : model.Points()) {
    rows.push_back(p.row);
    ids.push_back(p.recordId);
    values.push_back(p.value);
  }
  // Row 2's value and row 4's time are rejected, and rows 1 and 8 belong to other items, since
  // GLUC is not GLU. The rest are sorted by time, with rows 3 and 7 sharing one time in list
  // order.
  EXPECT_EQ(rows, (std::vector<int>{3, 7, 6, 0}));
  EXPECT_EQ(ids, (std::vector<int>{1003, 1007, 1006, 1000}));
  EXPECT_EQ(values, (std::vector<double>{6.0, 4.5, 4.0, 5.0}));
  EXPECT_EQ(model.Points()[0].sampleNum, "S3");
  // The unit " mg/dL " is trimmed, and each point's unit field indexes this list, so row 3 gets 0
  // and the mmol/L rows get 1.
  EXPECT_EQ(model.Units(), (std::vector<std::string>{"mg/dL", "mmol/L"}));
  std::vector<uint32_t> units;
  for (const auto& p : model.Points()) units.push_back(p.unit);
  EXPECT_EQ(units, (std::vector<uint32_t>{0, 1, 1, 1}));
  EXPECT_EQ(model.ValuesNotNumbers(), 2u);  // rows 2 and 5 (row 5's time is not counted again)
  EXPECT_EQ(model.TimesNotDates(), 1u);     // row 4
  EXPECT_EQ(model.Stats().count, 4u);
  // The mean of 6.0, 4.5, 4.0 and 5.0 is 19.5 / 4 = 4.875.
  EXPECT_DOUBLE_EQ(model.Stats().mean, 4.875);

  // Loading another item starts afresh.
  model.Load(sources, "TC");
  EXPECT_EQ(model.Points().size(), 1u);
  EXPECT_EQ(model.ValuesNotNumbers(), 0u);
  EXPECT_EQ(model.TimesNotDates(), 0u);
  // A single TC value gives no usable SD, so it is placed in no SD zone and breaks no rule.
  EXPECT_FALSE(model.Stats().Usable());
  EXPECT_EQ(model.Points()[0].beyond, 0);
  EXPECT_TRUE(model.Violations().empty());
}

// A control run: ten days alternating 99 and 101 in January, then a shift in February.
std::vector<Listed> ControlRun() {
  std::vector<Listed> listed;
  char time[32];
  for (int day = 1; day <= 10; ++day) {
    snprintf(time, sizeof(time), "2026/01/%02d 09:00:00", day);
    // Odd days give 99 and even days 101, so the ten January values have mean 100 and each lies 1
    // away from it.
    listed.push_back(Row(day - 1, "QC-L1", day % 2 ? "99" : "101", time));
  }
  const char* shifted[] = {"103", "104", "100.5"};
  for (int day = 1; day <= 3; ++day) {
    snprintf(time, sizeof(time), "2026/02/%02d 09:00:00", day);
    // Rows 10 to 12 follow the January rows in time, so row and point index agree throughout the
    // run.
    listed.push_back(Row(9 + day, "QC-L1", shifted[day - 1], time));
  }
  return listed;
}

TEST(TrendModel, BaselinePeriodGivesTheLimitsForEveryPoint) {
  const std::vector<Listed> listed = ControlRun();
  trend::TrendModel model;
  model.Load(Sources(listed), "QC-L1");
  // The period covers all ten January points and none of February. Stats therefore describe only
  // the January values, while the limits and flags apply to every loaded point.
  model.SetBaseline(trend::Period{*trend::ParseTime("2026/01/01 00:00:00"),
                                  *trend::ParseTime("2026/01/31 23:59:59")});
  const trend::Statistics& stats = model.Stats();
  EXPECT_EQ(stats.count, 10u);
  EXPECT_DOUBLE_EQ(stats.mean, 100);
  // The squared deviations sum to 10, divided by 10 - 1, so the SD is sqrt(10/9), about 1.054, and
  // Line(-3) is expected at the mean minus 3 SD.
  EXPECT_NEAR(stats.sd, std::sqrt(10.0 / 9), 1e-12);
  EXPECT_NEAR(model.Line(-3), 100 - 3 * std::sqrt(10.0 / 9), 1e-12);
  // 103 lies 2.85 SD above the mean, 104 3.79 SD.
  EXPECT_EQ(model.Points()[10].beyond, 2);
  EXPECT_EQ(model.Points()[11].beyond, 3);
  EXPECT_EQ(model.Points()[12].beyond, 0);
  // 103 and 104 are both beyond 2 SD, yet CountBeyond(2) is 1, so a point is counted only at its
  // own beyond level.
  EXPECT_EQ(model.CountBeyond(2), 1u);
  EXPECT_EQ(model.CountBeyond(3), 1u);
  EXPECT_EQ(Describe(model.Violations()), "1-2s:10 1-2s:11 1-3s:11 2-2s:10-11");

  // Without the baseline the shifted values widen the spread themselves (mean 100.58, SD 1.61):
  // only 104 stays beyond 2 SD.
  model.SetBaseline(std::nullopt);
  EXPECT_EQ(model.Stats().count, 13u);
  // The thirteen values sum to 1000 + 103 + 104 + 100.5 = 1307.5.
  EXPECT_NEAR(model.Stats().mean, 1307.5 / 13, 1e-12);
  EXPECT_EQ(model.CountBeyond(2), 1u);
  EXPECT_EQ(model.CountBeyond(3), 0u);
  // 104 lies (104 - 100.58) / 1.61, about 2.1 SD, above the mean, and 103 only about 1.5 SD.
  EXPECT_EQ(Describe(model.Violations()), "1-2s:11");

  // A period holding one value gives no limits, no zones and no flags.
  model.SetBaseline(trend::Period{*trend::ParseTime("2026/02/02 00:00:00"),
                                  *trend::ParseTime("2026/02/02 23:59:59")});
  // Only the 104 of February 2 falls in this period.
  EXPECT_EQ(model.Stats().count, 1u);
  EXPECT_FALSE(model.Stats().Usable());
  EXPECT_EQ(model.CountBeyond(3), 0u);
  EXPECT_TRUE(model.Violations().empty());
}

}  // namespace
