// audit_import: one whole import (ImportData) into an empty record database, in a scratch program
// folder of its own, with the record store as shipped or with its build that writes no audit rows.
// Prints the seconds ImportData took.
//
//   audit_import with|without WORKBOOK ROWS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "program_folder.h"
#include "recstore.h"
#include "sheetwork.h"
#include "vorlix/library.h"

namespace {

int Import(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "with") != 0 && std::strcmp(argv[1], "without") != 0)) {
    std::fprintf(stderr, "usage: audit_import with|without WORKBOOK ROWS\n");
    return 2;
  }
  if (std::strcmp(argv[1], "without") == 0) {
    // The link is replaced before anything loads the record store.
    namespace fs = std::filesystem;
    const fs::path link = fs::path(vorlix::testing::ScratchFolder()) / "bin" / "libRecstore.so";
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(RECSTORE_NO_TRAIL, link, ec);
    if (ec) return 1;
  }
  // The rows name the workbook as the program's import does.
  const vorlix::Library recstore("Recstore");
  const auto setSource = recstore.Entry<decltype(&::SetAuditSource)>("SetAuditSource");
  if (setSource != nullptr) setSource(AuditSourceImport, argv[2]);
  const vorlix::Binding<SheetworkEntries> sheetwork;
  if (!sheetwork.IsLoaded() || sheetwork->ImportData == nullptr) return 1;
  const auto start = std::chrono::steady_clock::now();
  const int stored = sheetwork->ImportData(argv[2]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (stored != std::atoi(argv[3])) return 1;
  std::printf("%.6f\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return vorlix::testing::RunInScratchFolder(argc, argv, Import); }
