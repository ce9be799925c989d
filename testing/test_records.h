// A test record built from its texts, each cut to its field.
#pragma once

#include "vorlix/records.h"

namespace vorlix::testing {

// The texts in the order of the record's fields; ID 0 (a record not yet stored).
inline TestRecord MakeRecord(const char* analyte, const char* sampleNum, const char* value,
                             const char* unit = "mmol/L", const char* time = "2016/10/01 08:30:00",
                             const char* source = "Ward 3", const char* type = "Serum",
                             const char* machine = "0101") {
  TestRecord r = {};
  CopyField(r.Analyte, analyte);
  CopyField(r.SampleNum, sampleNum);
  CopyField(r.CheckData, value);
  CopyField(r.Unit, unit);
  CopyField(r.CheckTime, time);
  CopyField(r.SampleSource, source);
  CopyField(r.SampleType, type);
  CopyField(r.MachineType, machine);
  return r;
}

}  // namespace vorlix::testing
