// The process code page and the one cut every module uses, in the locales users run: the plain C
// locale (texts are UTF-8), a UTF-8 locale and a GB2312 locale (generated when the system lacks
// it).
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "locales.h"
#include "vorlix/codepage.h"
#include "vorlix/records.h"

namespace {

// True when `text` is valid in `charset`, as iconv (not the code under test) reads it.
bool ValidIn(const char* charset, const std::string& text) {
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const bool ok = iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  return ok;
}

struct LocaleCase {
  const char* locale;
  const char* charset;               // what its texts are in
  bool utf8;                         // codepage::IsUtf8()
  std::vector<std::string> chars;    // a text, character by character, in that charset
};

const LocaleCase kLocales[] = {
    // a, 2-byte é, 3-byte 中, 4-byte 😀, b
    {"C", "UTF-8", true, {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "b"}},
    {"C.UTF-8", "UTF-8", true, {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "b"}},
    // a, 中, 文, b, 表 (two bytes each, trail bytes in the lead bytes' range)
    {"zh_CN.GB2312", "GB2312", false, {"a", "\xD6\xD0", "\xCE\xC4", "b", "\xB1\xED"}},
};

// Every cut point of the text: before, inside and after each character.
TEST(CodePage, EveryCutEndsOnACharacterBoundaryInEveryLocale) {
  for (const LocaleCase& c : kLocales) {
    SCOPED_TRACE(c.locale);
    vorlix::testing::ScopedLocale locale(c.locale);
    if (!locale.ok()) {
      ADD_FAILURE() << "locale " << c.locale << " can be neither set nor generated";
      continue;
    }
    EXPECT_EQ(vorlix::codepage::IsUtf8(), c.utf8);
    std::string text;
    std::vector<size_t> boundaries = {0};
    for (const std::string& ch : c.chars) {
      text += ch;
      boundaries.push_back(text.size());
    }
    ASSERT_TRUE(ValidIn(c.charset, text));
    for (size_t limit = 0; limit <= text.size() + 1; ++limit) {
      size_t expected = 0;
      for (size_t b : boundaries) {
        if (b <= limit) expected = b;
      }
      char field[32];
      const size_t n = vorlix::CopyField(field, limit + 1, text);
      EXPECT_EQ(n, expected) << "limit " << limit;
      EXPECT_EQ(std::string(field), text.substr(0, expected)) << "limit " << limit;
      EXPECT_TRUE(ValidIn(c.charset, field)) << "limit " << limit;
    }
  }
}

TEST(CodePage, InvalidBytesStillCutWithinTheLimit) {
  vorlix::testing::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(vorlix::codepage::FitLength("\x80\x80\x80\x80\x80\x80", 4), 4u);
  EXPECT_EQ(vorlix::codepage::FitLength("ab\xE4\xB8", 3), 2u);  // a truncated character
  char field[4];
  EXPECT_EQ(vorlix::CopyField(field, sizeof field, nullptr), 0u);
  EXPECT_STREQ(field, "");
}

TEST(CodePage, ConvertsBetweenTheCodePageAndUtf8) {
  std::string out;
  {
    vorlix::testing::ScopedLocale locale("C");
    ASSERT_TRUE(locale.ok());
    EXPECT_TRUE(vorlix::codepage::ToUtf8("\xE4\xB8\xAD", &out));
    EXPECT_EQ(out, "\xE4\xB8\xAD") << "the C locale's texts are UTF-8";
  }
  vorlix::testing::ScopedLocale locale("zh_CN.GB2312");
  if (!locale.ok()) GTEST_SKIP() << "no GB2312 locale";
  EXPECT_TRUE(vorlix::codepage::ToUtf8("a\xD6\xD0", &out));
  EXPECT_EQ(out, "a\xE4\xB8\xAD");
  EXPECT_TRUE(vorlix::codepage::FromUtf8("\xE6\x96\x87", &out));
  EXPECT_EQ(out, "\xCE\xC4");
  EXPECT_FALSE(vorlix::codepage::FromUtf8("\xF0\x9F\x98\x80", &out)) << "no emoji in GB2312";
  EXPECT_EQ(out, "");
  EXPECT_TRUE(vorlix::codepage::Convert("eucKR", "utf-8", "\xC7\xD1", &out));
  EXPECT_EQ(out, "\xED\x95\x9C");
  EXPECT_FALSE(vorlix::codepage::Convert("no-such-charset", "utf-8", "abc", &out));
}

TEST(RecordFields, OneTableOfTheEightTextFields) {
  TestRecord record = {};
  // Every field through the pair of helpers, each cut to its own width.
  for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
    const std::string longText(200, 'x');
    EXPECT_EQ(vorlix::SetFieldText(record, info.field, longText), info.width - 1) << info.name;
    EXPECT_EQ(vorlix::FieldText(record, info.field), std::string(info.width - 1, 'x'));
  }
  vorlix::SetFieldText(record, vorlix::RecordField::Unit, "mmol/L");
  EXPECT_STREQ(record.Unit, "mmol/L");
  EXPECT_EQ(std::string(record.CheckData), std::string(63, 'x')) << "neighbours untouched";

  // The workbooks' columns B-H.
  const char* const columns[] = {"SampleNum", "Analyte", "CheckData", "Unit", "CheckTime",
                                 "SampleSource", "SampleType"};
  for (int column = 1; column <= 7; ++column) {
    ASSERT_NE(vorlix::FieldAtSheetColumn(column), nullptr);
    EXPECT_STREQ(vorlix::FieldAtSheetColumn(column)->name, columns[column - 1]);
  }
  EXPECT_EQ(vorlix::FieldAtSheetColumn(0), nullptr);
  EXPECT_EQ(vorlix::FieldAtSheetColumn(8), nullptr);

  // A field without its terminator ends at its width.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(vorlix::FieldText(unterminated), "abcd");
}

}  // namespace
