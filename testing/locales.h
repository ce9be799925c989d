// Locales for tests that run the libraries the way users in other countries run them.
#pragma once

#include <string>

namespace vorlix::testing {

// Makes `name` ("C", "C.UTF-8", "de_DE.UTF-8", "zh_CN.GB2312", ...) the process locale
// (setlocale(LC_ALL)). A locale the system lacks is generated once per process with localedef
// into the scratch folder, from the source named before the dot and the character map named after
// it. False, with the locale unchanged, when neither works; tests skip that locale then.
bool UseLocale(const std::string& name);

// Sets the locale for one scope and restores the previous one at its end.
class ScopedLocale {
 public:
  explicit ScopedLocale(const std::string& name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_;
};

}  // namespace vorlix::testing
