// Scratch program folders for tests and benchmarks.
#include "program_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vorlix/library.h"

namespace fs = std::filesystem;

namespace vorlix::testing {

namespace {
// Environment variable through which a re-executed child learns its scratch folder;
// RunInScratchFolder compares it with the program's own folder to tell the child from the parent.
const char kScratchMarker[] = "VORLIX_TEST_SCRATCH";
}

// VORLIX_DIST wins over the built-in default, and a slash is appended only to a non-empty folder,
// so "/opt/d" becomes "/opt/d/" while an empty value stays empty for EnterScratchFolder to reject.
std::string DistFolder() {
  const char* dist = getenv("VORLIX_DIST");
  std::string folder = dist != nullptr ? dist : VORLIX_DEFAULT_DIST;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Inside the child this is the scratch folder, because the child runs from the copy of the
// executable placed there.
std::string ScratchFolder() { return ProgramFolder(); }

// Each error_code call clears ec on success, so only the outcome of copy_file decides the result;
// an existing target is overwritten.
bool CopyFromDist(const std::string& relativePath) {
  std::error_code ec;
  fs::path target = fs::path(ScratchFolder()) / relativePath;
  fs::create_directories(target.parent_path(), ec);
  fs::copy_file(fs::path(DistFolder()) / relativePath, target,
                fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// A name such as "Foo" removes bin/libFoo.so; a missing file is not an error.
void RemoveLibrary(const std::string& name) {
  std::error_code ec;
  fs::remove(fs::path(ScratchFolder()) / "bin" / ("lib" + name + ".so"), ec);
}

// Replaces the bin/libDatabase.so link with one into the VORLIX_TESTHOOKS folder; a failed removal
// is ignored, and false means the variable is unset or the new link failed.
bool UseTestDatabase() {
  const char* hooks = getenv("VORLIX_TESTHOOKS");
  if (hooks == nullptr) return false;
  std::error_code ec;
  fs::path link = fs::path(ScratchFolder()) / "bin" / "libDatabase.so";
  fs::remove(link, ec);
  fs::create_symlink(fs::path(hooks) / "libDatabase.so", link, ec);
  return !ec;
}

namespace {

// The test build's extra entries.
using TakeStatementsFn = int (*)(char*, int);
using FailStatementsWithFn = void (*)(const char*);
// Test-only entries of the "Database" library; a null entry pointer is treated by the callers
// below as an entry the loaded library lacks.
#define VORLIX_TEST_DATABASE_ENTRIES(X)       \
  X(TakeStatementsFn, TestTakeStatements) \
  X(FailStatementsWithFn, TestFailStatementsWith)
VORLIX_ENTRY_TABLE(TestDatabaseEntries, "Database", VORLIX_TEST_DATABASE_ENTRIES);

// Constructed once, on first use, and then shared by TakeStatements and FailStatementsWith.
const Binding<TestDatabaseEntries>& TestDatabase() {
  static const Binding<TestDatabaseEntries> database;
  return database;
}

}  // namespace

// Two calls: a null buffer asks for the length, then a buffer one byte longer is filled, so a
// length of 5 gives a 6-byte buffer, and the text is cut at its first NUL within the returned
// count.
std::string TakeStatements() {
  const TakeStatementsFn take = TestDatabase()->TestTakeStatements;
  if (take == nullptr) return std::string();
  std::string text(static_cast<size_t>(take(nullptr, 0)) + 1, '\0');
  int n = take(text.data(), static_cast<int>(text.size()));
  text.resize(strnlen(text.data(), static_cast<size_t>(n)));
  return text;
}

void FailStatementsWith(const std::string& text) {
  const FailStatementsWithFn fail = TestDatabase()->TestFailStatementsWith;
  if (fail != nullptr) fail(text.c_str());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The search resumes one byte after each hit, so overlaps count: "aa" occurs twice in "aaa", and
// an empty `what` counts text.size() + 1.
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Decodes the wait status: -1 when no shell could start, the exit code, or 128 plus the signal
// number, so SIGKILL gives 137.
int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Creates the scratch folder, re-executes this program from it and returns the child's status.
static int EnterScratchFolder(int argc, char** argv) {
  std::string dist = DistFolder();
  if (dist.empty()) {
    fprintf(stderr, "VORLIX_DIST is not set; run the test through ctest\n");
    return 2;
  }
  // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/vorlix-test-XXXXXX";
  const char* base = mkdtemp(pattern);
  if (base == nullptr) return 2;
  fs::path scratch(base);
  std::error_code ec;
  fs::create_directories(scratch / "bin", ec);
  // Every file of the dist bin folder is linked rather than copied; a failed link is skipped.
  for (const auto& entry : fs::directory_iterator(fs::path(dist) / "bin", ec)) {
    fs::create_symlink(entry.path(), scratch / "bin" / entry.path().filename(), ec);
  }
  // A hard link is tried first and a copy is the fallback, for example across filesystems; keeping
  // the file name puts the child's program folder inside the scratch folder.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  fs::path copy = scratch / self.filename();
  fs::create_hard_link(self, copy, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(self, copy, ec);
  }
  if (ec) return 2;
  // Set before fork so that the child inherits the marker.
  setenv(kScratchMarker, base, 1);
  // execv needs a null-terminated array; the child gets the parent's arguments unchanged.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    execv(copy.c_str(), args.data());
    // _exit skips the parent's atexit handlers and buffered output in the failed child.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Setting VORLIX_KEEP_SCRATCH leaves the folder for inspection.
  if (getenv("VORLIX_KEEP_SCRATCH") == nullptr) fs::remove_all(scratch, ec);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  fprintf(stderr, "test died with signal %d\n", WTERMSIG(status));
  return 1;
}

int RunInScratchFolder(int argc, char** argv, int (*body)(int, char**)) {
  const char* scratch = getenv(kScratchMarker);
  // An absent marker, or one naming a folder other than this program's own, means this is not the
  // child, so a fresh scratch folder is made.
  if (scratch == nullptr || ProgramFolder() != std::string(scratch) + "/") {
    return EnterScratchFolder(argc, argv);
  }
  // The locale comes from the environment and is set only in the child, just before the body runs.
  setlocale(LC_ALL, "");
  return body(argc, argv);
}

}  // namespace vorlix::testing

