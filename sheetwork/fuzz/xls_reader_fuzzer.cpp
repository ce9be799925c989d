// libFuzzer entry for the xls reader (built by run.sh with clang).
#include "xls_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xls::fuzz::ExerciseReader(data, size);
  return 0;
}
