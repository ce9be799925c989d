// libFuzzer entry for the BIFF8 record parser: the input is the workbook stream itself.
#include "xls_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xls::fuzz::ExerciseStream(data, size);
  return 0;
}
