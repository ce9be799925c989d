// libFuzzer entry for the reader of Excel 2.x-95 workbooks: the input is a BIFF2-BIFF7 record
// stream, read as a bare file and as a compound file's workbook stream.
#include "xls_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xls::fuzz::ExerciseLegacy(data, size);
  return 0;
}
