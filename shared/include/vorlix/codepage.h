// The process code page: which encoding the narrow texts of this process are in, conversions
// between it and UTF-8, and cutting texts to a byte limit on a character boundary.
//
// The code page is the codeset of the process locale's LC_CTYPE (nl_langinfo(CODESET)), read
// at each call, so it follows setlocale(). A UTF-8 codeset and the plain C/POSIX locale (whose
// codeset is ASCII, "ANSI_X3.4-1968", "646" or empty) both count as UTF-8: ASCII is a part of
// UTF-8, and texts that reach a C-locale process from files and databases (workbooks, items.xml,
// the record database) are UTF-8. Any other codeset (GB2312, GBK, EUC-KR, ISO-8859-x, ...) is
// used as it stands, through glibc's iconv and the locale's multi-byte functions.
//
// Every function is safe to call from several threads; none keeps state between calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlix::codepage {

// The codeset name of the process locale as the C library gives it ("" when it has none).
std::string Codeset();

// True when the process's texts are UTF-8 (see above).
bool IsUtf8();

// The iconv name of a character-set name as the system writes them: "gb2312" -> "GB2312",
// "eucKR" -> "EUC-KR", "utf-8"/"utf8" -> "UTF-8"; other names unchanged.
std::string IconvName(const char* charset);

// Converts `text` from charset `from` to charset `to` (system or iconv names) into *out. False,
// with *out empty, when a name is unknown or the text is not valid in `from` or has no form in
// `to`.
bool Convert(const char* from, const char* to, std::string_view text, std::string* out);

// Converts between the process code page and UTF-8; a UTF-8 process copies the text unchanged.
// False, with *out empty, when the text cannot be converted.
bool ToUtf8(std::string_view text, std::string* out);
bool FromUtf8(std::string_view utf8, std::string* out);

// The length of the longest start of `text` that is at most `limit` bytes long and ends on a
// character boundary of the process code page: a cut there leaves only whole characters. Bytes
// that are not a valid character count as one character each, so an invalid text is still cut
// within the limit.
size_t FitLength(std::string_view text, size_t limit);

}  // namespace vorlix::codepage
