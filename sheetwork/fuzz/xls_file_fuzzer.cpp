// libFuzzer entry for the xls reader: the input is a whole .xls file (built by run.sh).
#include "xls_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xls::fuzz::ExerciseReader(data, size);
  return 0;
}
