// Every text that the trend chart window shows, in one place.
#pragma once

namespace trend_texts {

inline constexpr char kWindowTitle[] = "Trend - %1";
inline constexpr char kItem[] = "Item:";
inline constexpr char kBaseline[] = "Baseline period";
inline constexpr char kBaselineTo[] = "to";
inline constexpr char kResetZoom[] = "Reset zoom";
inline constexpr char kSavePng[] = "Save PNG...";
inline constexpr char kSaveSvg[] = "Save SVG...";
inline constexpr char kPrint[] = "Print...";
inline constexpr char kRules[] = "Westgard rules";
inline constexpr char kNoViolation[] = "No rule violated";
inline constexpr char kNoLimits[] = "No limits";

// Axes and legend.
inline constexpr char kTimeAxis[] = "Test time";
inline constexpr char kValueAxis[] = "%1 (%2)";  // item, unit(s)
inline constexpr char kValueAxisNoUnit[] = "%1";
inline constexpr char kValues[] = "Values";
inline constexpr char kBeyond2[] = "Beyond 2 SD";
inline constexpr char kBeyond3[] = "Beyond 3 SD";
inline constexpr char kMean[] = "Mean";
inline constexpr char kSd1[] = "\xC2\xB1" "1 SD";
inline constexpr char kSd2[] = "\xC2\xB1" "2 SD";
inline constexpr char kSd3[] = "\xC2\xB1" "3 SD";

// Chart title: item, mean, SD, value count, and where the limits come from.
inline constexpr char kTitle[] = "%1: mean %2, SD %3 of %4 values%5";
inline constexpr char kTitleBaseline[] = " in the baseline period %1 - %2";
inline constexpr char kTitleNoLimits[] =
    "%1: no mean and SD limits (they need at least two values that differ%2)";
inline constexpr char kTitleNoLimitsBaseline[] = " in the baseline period";

// Under the chart.
inline constexpr char kCounts[] =
    "%1 values plotted, %2 beyond 2 SD, %3 beyond 3 SD. Left out: %4 values that are not "
    "numbers, %5 times that are not dates.";

// Hover text of a point: sample index, value with unit, time.
inline constexpr char kHover[] = "Sample index: %1\nValue: %2\nTime: %3";

// Entries of the rule list: rule, sample index(es), time(s), value count.
inline constexpr char kOneValue[] = "%1  sample %2  %3";
inline constexpr char kValueRun[] = "%1  samples %2 to %3  %4 to %5 (%6 values)";

// Files.
inline constexpr char kSavePngCaption[] = "Save the chart as PNG";
inline constexpr char kSaveSvgCaption[] = "Save the chart as SVG";
inline constexpr char kPngFilter[] = "PNG image (*.png)";
inline constexpr char kSvgFilter[] = "SVG image (*.svg)";
inline constexpr char kSaveFailed[] = "The chart could not be saved to\n%1\n%2";
inline constexpr char kPrintFailed[] = "The chart could not be printed.";

}  // namespace trend_texts
