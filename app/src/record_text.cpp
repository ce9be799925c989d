#include "record_text.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include <locale.h>

namespace recordtext {

QString FromField(const char* field, size_t width) {
  return QString::fromLocal8Bit(field, static_cast<qsizetype>(strnlen(field, width)));
}

std::string ToNarrow(const QString& text) { return text.toLocal8Bit().toStdString(); }

bool ToField(char* field, size_t width, const QString& text) {
  const std::string narrow = ToNarrow(text);
  return vorlix::CopyField(field, width, narrow.c_str()) == narrow.size();
}

float ValueOf(const char* checkData) {
  // strtod in the "C" locale: a user locale with a decimal comma must not change the numbers.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return static_cast<float>(strtod_l(checkData, nullptr, cLocale));
}

QString FormatValue(float value) {
  // "%0.3f" of the value promoted to double; to_chars rounds the same way and ignores the locale.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value),
                              std::chars_format::fixed, 3);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace recordtext
