// sheetwork_peak: the peak memory of one export or one import read, measured in a fresh process
// so that nothing done before counts. Prints the growth of the peak resident size in kilobytes.
//
//   sheetwork_peak export LIBSHEETWORK.so TEMPLATE.xls OUTPUT.xls RECORDS.bin
//       RECORDS.bin holds TestRecord blocks; they are read before measuring (they are the
//       caller's data), then DataExporter writes them.
//   sheetwork_peak read WORKBOOK
//       Reads columns B-H of every data row as ImportData does.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sheetwork.h"
#include "workbook_reader.h"

namespace {

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

long StartMeasuring() {
  std::ofstream reset("/proc/self/clear_refs");  // resets the high-water mark
  reset << "5";
  reset.close();
  return StatusKb("VmRSS:");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && !std::strcmp(argv[1], "export")) {
    void* lib = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    auto exporter = lib ? reinterpret_cast<DataExporterFn>(dlsym(lib, "DataExporter")) : nullptr;
    std::ifstream in(argv[5], std::ios::binary | std::ios::ate);
    if (!exporter || !in) return 1;
    std::vector<TestRecord> records(size_t(in.tellg()) / sizeof(TestRecord));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(records.data()), std::streamsize(records.size() * sizeof(TestRecord)));
    long base = StartMeasuring();
    if (!exporter(records.data(), int(records.size()), argv[3], argv[4])) return 1;
    std::printf("%ld\n", StatusKb("VmHWM:") - base);
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "read")) {
    long base = StartMeasuring();
    auto reader = sheetwork::WorkbookReader::Open(argv[2], 8);
    if (!reader) return 1;
    std::string text;
    for (int r = 1; r < reader->LastRow(); ++r) {
      for (int c = 1; c <= 7; ++c) reader->CellText(r, c, &text);
    }
    std::printf("%ld\n", StatusKb("VmHWM:") - base);
    return 0;
  }
  std::fprintf(stderr, "usage: sheetwork_peak export LIB TEMPLATE OUTPUT RECORDS | read WORKBOOK\n");
  return 2;
}
