// Character-set conversion and text splitting.
#include <cstring>
#include <string>
#include <string_view>

#include "copy_out.h"
#include "tool.h"
#include "vorlix/codepage.h"

namespace tool {

std::string FromUtf8(const std::string& text) {
  std::string narrow;
  // When conversion fails the UTF-8 text is returned unchanged.
  return vorlix::codepage::FromUtf8(text, &narrow) ? narrow : text;
}

}  // namespace tool

bool CodeConvert(const char* fromCharset, const char* toCharset, const char* input,
                 int inputLength, char* out, int outSize) {
  if (fromCharset == nullptr || toCharset == nullptr || out == nullptr || outSize <= 0) return false;
  // Zeroing first leaves an empty text after any failure; a result exactly outSize bytes long gets
  // no terminator.
  memset(out, 0, static_cast<size_t>(outSize));
  // A null input or a length of zero or less converts an empty text.
  const size_t length = input != nullptr && inputLength > 0 ? static_cast<size_t>(inputLength) : 0;
  std::string converted;
  if (!vorlix::codepage::Convert(fromCharset, toCharset, std::string_view(input, length),
                                 &converted) ||
      converted.size() > static_cast<size_t>(outSize)) {
    return false;
  }
  memcpy(out, converted.data(), converted.size());
  return true;
}

int SplitString(char** parts, int partSize, int count, const char* text, const char* delimiter,
                bool keepEmptyLast) {
  // An empty delimiter would never advance the search: it splits nothing.
  if (text == nullptr || delimiter == nullptr || *delimiter == '\0') return 0;
  const std::string s(text);
  const std::string d(delimiter);
  std::string::size_type start = 0;
  std::string::size_type match;
  int n = 0;
  auto emit = [&](size_t begin, size_t length, bool copy) {
    if (copy) {
      // One byte of each part is left for a terminator, which memcpy itself does not write.
      size_t room = partSize > 0 ? static_cast<size_t>(partSize) - 1 : 0;  // keep a terminator
      // A part longer than its buffer keeps only whole characters.
      size_t bytes = vorlix::codepage::FitLength(std::string_view(s.data() + begin, length), room);
      memcpy(parts[n], s.data() + begin, bytes);
    }
    ++n;
  };
  // First pass counts; the second copies when the caller's count matches.
  for (int pass = 0; pass < 2; ++pass) {
    const bool copy = pass == 1;
    if (copy) {
      // Without buffers or with a count different from the first pass, only the number of parts is
      // returned, so a caller can ask for the count before allocating.
      if (parts == nullptr || count != n || n <= 0 || partSize <= 0) return n;
      n = 0;
    }
    start = 0;
    while ((match = s.find(d, start)) != std::string::npos) {
      // Empty parts between adjacent delimiters are skipped: "a,,b" split on "," gives "a" and
      // "b".
      if (match > start) emit(start, match - start, copy);
      start = match + d.size();
    }
    // For "a," only keepEmptyLast adds the empty last part, giving two parts instead of one.
    if (start < s.size() || keepEmptyLast) emit(start, s.size() - start, copy);
  }
  return n;
}
