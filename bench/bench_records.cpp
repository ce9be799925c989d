// Records as a lab's spreadsheets hold them, for the benchmarks that export and import.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "vorlix/records.h"

namespace vorlix::bench {

namespace {

// Twelve analyte and unit pairs; SheetRecords picks one by i % 12, so that divisor must stay equal
// to this table's length.
const char* const kItems[][2] = {{"GLU", "mmol/L"}, {"TC", "mmol/L"},  {"TG", "mmol/L"},
                                 {"HDL-C", "mmol/L"}, {"LDL-C", "mmol/L"}, {"UA", "umol/L"},
                                 {"CREA", "umol/L"}, {"BUN", "mmol/L"},   {"ALT", "U/L"},
                                 {"AST", "U/L"},     {"HbA1c", "%"},       {"CRP", "mg/L"}};
// Picked by i % 3, which must match the three entries here.
const char* const kTypes[] = {"Serum", "Plasma", "Whole blood"};

}  // namespace

std::vector<TestRecord> SheetRecords(int count) {
  std::vector<TestRecord> records(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TestRecord& r = records[size_t(i)];
    r = TestRecord{};
    const auto& item = kItems[i % 12];
    CopyField(r.Analyte, item[0]);
    CopyField(r.Unit, item[1]);
    // Four consecutive rows share a sample: i = 0..3 give 2016A00000, and i = 4 gives 2016A00001.
    std::snprintf(r.SampleNum, sizeof r.SampleNum, "2016A%05d", i / 4);
    // For i = 18: 1 + 18 % 17 = 2 and 126 % 100 = 26, giving 2.26.
    std::snprintf(r.CheckData, sizeof r.CheckData, "%d.%02d", 1 + i % 17, (i * 7) % 100);
    // The month advances every 5,000 rows and the day every 200, so i = 5000 gives 2016/02/26
    // 11:20:20.
    std::snprintf(r.CheckTime, sizeof r.CheckTime, "2016/%02d/%02d %02d:%02d:%02d",
                  1 + (i / 5000) % 12, 1 + (i / 200) % 28, (i / 60) % 24, i % 60, (i * 13) % 60);
    std::snprintf(r.SampleSource, sizeof r.SampleSource, "Ward %d", 1 + i % 9);
    CopyField(r.SampleType, kTypes[i % 3]);
    CopyField(r.MachineType, i % 2 ? "0101" : "0201");
  }
  return records;
}

TestRecord NewRecord(long n) {
  // Value-initialised, so ID and every field not copied below stay zero.
  TestRecord r = {};
  CopyField(r.Analyte, "GLU");
  CopyField(r.SampleNum, ("B" + std::to_string(n)).c_str());
  CopyField(r.CheckData, "5.5");
  CopyField(r.Unit, "mmol/L");
  CopyField(r.CheckTime, "2021/06/01 10:00:00");
  CopyField(r.SampleSource, "Ward 3");
  CopyField(r.SampleType, "Serum");
  CopyField(r.MachineType, "0101");
  return r;
}

}  // namespace vorlix::bench
