/*
 * Test helpers for the xls engine. A per-process scratch folder is made on first use and deleted
 * at exit, and fixture paths are built from XLS_TEST_DIR. The Python oracle runs through the shell
 * with its output captured, and each cell of a book is dumped as one text line so the result can
 * be compared with the oracle's. Books are loaded with error reporting, and small file helpers are
 * provided.
 */
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace xls::testing {

namespace {
char gScratch[64];  // outlives every static object, for the clean-up at exit
void RemoveScratch() {
  std::string cmd = std::string("rm -rf '") + gScratch + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", gScratch);
}
}  // namespace

const std::string& ScratchDir() {
  // Built on the first call only, so every test in the process shares one folder. mkdtemp failure
  // aborts because no test could run without it.
  static const std::string dir = [] {
    std::snprintf(gScratch, sizeof gScratch, "/tmp/xls-test-XXXXXX");
    if (!mkdtemp(gScratch)) std::abort();
    std::atexit(RemoveScratch);
    return std::string(gScratch) + "/";
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return std::string(XLS_TEST_DIR) + "/fixtures/" + name; }

namespace {
// Wraps the argument in single quotes and turns each embedded quote into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}
}  // namespace

int Oracle(const std::vector<std::string>& args, std::string* output) {
  std::string cmd = "/usr/bin/python3 " + Quote(std::string(XLS_TEST_DIR) + "/xls_oracle.py");
  for (const auto& a : args) cmd += " " + Quote(a);
  // Merges stderr into stdout so *output holds both streams.
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (output) *output = out;
  // The exit code is returned only for a normal exit. A signal or a pclose failure gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes tab-separated sheet, row, column, type letter and value; blank and other cell types are
// skipped.
std::string CellDump(Book* book) {
  std::ostringstream out;
  for (int s = 0; s < book->sheetCount(); ++s) {
    Sheet* sheet = book->getSheet(s);
    for (int r = 0; r < sheet->lastRow(); ++r) {
      for (int c = 0; c < sheet->lastCol(); ++c) {
        char num[64];
        switch (sheet->cellType(r, c)) {
          case CELLTYPE_STRING:
            out << sheet->name() << '\t' << r << '\t' << c << "\tS\t" << sheet->readStr(r, c) << '\n';
            break;
          case CELLTYPE_NUMBER:
            // %.17g prints enough digits to round-trip any double; for example, 0.1 prints as
            // 0.10000000000000001.
            std::snprintf(num, sizeof num, "%.17g", sheet->readNum(r, c));
            out << sheet->name() << '\t' << r << '\t' << c << "\tN\t" << num << '\n';
            break;
          case CELLTYPE_BOOLEAN:
            out << sheet->name() << '\t' << r << '\t' << c << "\tB\t" << (sheet->readBool(r, c) ? 1 : 0) << '\n';
            break;
          case CELLTYPE_ERROR:
            out << sheet->name() << '\t' << r << '\t' << c << "\tE\t\n";
            break;
          default:
            break;
        }
      }
    }
  }
  return out.str();
}

Book* Load(const std::string& path, std::string* error) {
  Book* b = Book::create();
  if (b->load(path.c_str())) return b;
  // The message is taken before release, because the book is gone afterwards.
  if (error) *error = b->errorMessage();
  b->release();
  return nullptr;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Returns true for any existing path, folders included.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace xls::testing
