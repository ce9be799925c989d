// Generated locales for tests.
#include "locales.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "program_folder.h"

namespace vorlix::testing {

namespace {

// setlocale with LOCPATH pointing at `path` ("" for the system's locales) for the call only:
// the locale's data is loaded by the call, so later code sees the normal environment.
bool SetWithLocPath(const std::string& name, const std::string& path) {
  const char* old = getenv("LOCPATH");
  const std::string saved = old != nullptr ? old : "";
  if (path.empty()) {
    unsetenv("LOCPATH");
  } else {
    setenv("LOCPATH", path.c_str(), 1);
  }
  const bool ok = setlocale(LC_ALL, name.c_str()) != nullptr;
  if (old != nullptr) {
    setenv("LOCPATH", saved.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  return ok;
}

}  // namespace

bool UseLocale(const std::string& name) {
  if (SetWithLocPath(name, "")) return true;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  const std::string folder = ScratchFolder() + "locales";
  if (!std::filesystem::exists(folder + "/" + name)) {
    std::filesystem::create_directories(folder);
    RunCommand("localedef -c -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " '" +
               folder + "/" + name + "' >/dev/null 2>&1");
  }
  return SetWithLocPath(name, folder);
}

ScopedLocale::ScopedLocale(const std::string& name) {
  const char* current = setlocale(LC_ALL, nullptr);
  previous_ = current != nullptr ? current : "C";
  ok_ = UseLocale(name);
}

ScopedLocale::~ScopedLocale() { setlocale(LC_ALL, previous_.c_str()); }

}  // namespace vorlix::testing
