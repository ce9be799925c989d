// Reading and writing the fixed-width text fields of the records.
#include "vorlix/records.h"

#include <cstring>

#include "vorlix/codepage.h"

namespace vorlix {

std::string FieldText(const char* field, size_t width) {
  if (field == nullptr) return std::string();
  return std::string(field, strnlen(field, width));
}

size_t CopyField(char* field, size_t width, std::string_view text) {
  if (field == nullptr || width == 0) return 0;
  const size_t n = codepage::FitLength(text, width - 1);
  if (n > 0) memcpy(field, text.data(), n);  // an empty view may have no data at all
  field[n] = '\0';
  return n;
}

size_t CopyField(char* field, size_t width, const char* text) {
  // Only the bytes that can matter for the cut are measured: a long text costs its field width.
  if (text == nullptr) return CopyField(field, width, std::string_view());
  return CopyField(field, width, std::string_view(text, strnlen(text, width + 4)));
}

const RecordFieldInfo* FieldAtSheetColumn(int column) {
  for (const RecordFieldInfo& info : kRecordFields) {
    if (info.sheetColumn == column) return &info;
  }
  return nullptr;
}

std::string FieldText(const TestRecord& record, RecordField field) {
  const RecordFieldInfo& info = FieldInfo(field);
  return FieldText(reinterpret_cast<const char*>(&record) + info.offset, info.width);
}

size_t SetFieldText(TestRecord& record, RecordField field, std::string_view text) {
  const RecordFieldInfo& info = FieldInfo(field);
  return CopyField(reinterpret_cast<char*>(&record) + info.offset, info.width, text);
}

}  // namespace vorlix
