// Conversions between the fixed-width narrow texts of the records and the texts of the widgets,
// and the value formatting of the record list.
//
// Record texts are bytes in the process code page (UTF-8 on the systems Vorlix runs on); widgets
// hold QStrings. Copying into a field always goes through vorlix::CopyField, so a text longer than
// its field is cut at a character boundary and never written past the field.
#pragma once

#include <QString>

#include <string>

#include "vorlix/records.h"

namespace recordtext {

// The text of a zero-terminated field of `width` bytes (a missing terminator ends at the width).
QString FromField(const char* field, size_t width);
template <size_t N>
QString FromField(const char (&field)[N]) {
  return FromField(field, N);
}

// The narrow bytes of a widget text.
std::string ToNarrow(const QString& text);

// Copies a widget text into a field, cut at a character boundary. True when it fitted whole.
bool ToField(char* field, size_t width, const QString& text);
template <size_t N>
bool ToField(char (&field)[N], const QString& text) {
  return ToField(field, N, text);
}

// The "Testing record" column text of a CheckData text: read as a decimal number the way atof
// reads it (leading blanks skipped, reading stops at the first character that does not belong to
// the number, no number is 0), narrowed to single precision and formatted "%0.3f". Independent
// of the process locale.
float ValueOf(const char* checkData);
QString FormatValue(float value);

}  // namespace recordtext
