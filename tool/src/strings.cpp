// Text replacement, regular-expression matching and random texts.
#define PCRE2_CODE_UNIT_WIDTH 8

#include <pcre2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "copy_out.h"
#include "random.h"
#include "tool.h"

namespace {

// Bounds on one Regex match, so a pattern with catastrophic backtracking ends with
// PCRE2_ERROR_MATCHLIMIT or PCRE2_ERROR_DEPTHLIMIT instead of running for hours.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kDepthLimit = 250000;  // kibibytes of backtracking memory

// Frees a Regex result array; it ends with a null slot, so its length is known without trusting
// the caller's count.
void FreeMatchArray(char** array) {
  for (char** p = array; *p != nullptr; ++p) free(*p);
  free(array);
}

}  // namespace

void ReplaceString(const char* text, const char* search, const char* replacement, char* out,
                   int size) {
  if (text == nullptr || out == nullptr || size <= 0) return;
  std::string result(text);
  const size_t searchLength = search != nullptr ? strlen(search) : 0;
  // An empty search text matches nowhere (it would never advance): the text is copied unchanged.
  if (searchLength > 0) {
    const std::string with = replacement != nullptr ? replacement : "";
    size_t pos = 0;
    while ((pos = result.find(search, pos, searchLength)) != std::string::npos) {
      result.replace(pos, searchLength, with);
      pos += with.size();  // inserted text is never searched again
    }
  }
  // A result that does not fit is refused: out receives an empty text.
  tool::CopyOut(result, out, size);
}

int Regex(const char* subject, const char* pattern, char*** results, int count) {
  if (results != nullptr && *results != nullptr) {
    FreeMatchArray(*results);
    *results = nullptr;
    return 0;
  }
  if (subject == nullptr || pattern == nullptr) return 0;

  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0,
                                   &errorCode, &errorOffset, nullptr);
  if (code == nullptr) return 0;

  // One offset pair per group of the pattern plus the whole match, whatever the subject's length.
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  int outcome = PCRE2_ERROR_NOMEMORY;
  if (match != nullptr && context != nullptr) {
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    outcome = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), strlen(subject), 0, 0,
                          match, context);
  }

  if (outcome > 0 && results != nullptr) {
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match);
    auto** array = static_cast<char**>(calloc(static_cast<size_t>(outcome) + 1, sizeof(char*)));
    bool complete = array != nullptr;
    for (int i = 0; complete && i < outcome; ++i) {
      PCRE2_SIZE begin = offsets[2 * i];
      PCRE2_SIZE end = offsets[2 * i + 1];
      // A group that took no part in the match gives an empty text.
      size_t length = (begin == PCRE2_UNSET || end < begin) ? 0 : end - begin;
      array[i] = static_cast<char*>(malloc(length + 1));
      if (array[i] == nullptr) {
        complete = false;
        break;
      }
      if (length > 0) memcpy(array[i], subject + begin, length);
      array[i][length] = '\0';
    }
    if (complete) {
      *results = array;
    } else {
      if (array != nullptr) FreeMatchArray(array);
      outcome = 0;
    }
  }

  pcre2_match_context_free(context);
  pcre2_match_data_free(match);
  pcre2_code_free(code);
  return outcome;
}

bool CreateRadomStr(const char* alphabet, int alphabetSize, char* out, int outLength) {
  if (alphabet == nullptr || out == nullptr || outLength <= 0) return false;
  const size_t length = strlen(alphabet);
  if (length == 0 || alphabetSize < 0 || static_cast<size_t>(alphabetSize) < length) return false;
  // Rejection sampling keeps every character equally likely for any alphabet length.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % static_cast<uint32_t>(length);
  std::string text;
  text.reserve(static_cast<size_t>(outLength));
  uint32_t pool[64];
  size_t used = sizeof(pool) / sizeof(pool[0]);
  while (text.size() < static_cast<size_t>(outLength)) {
    if (used == sizeof(pool) / sizeof(pool[0])) {
      if (!tool::FillRandom(pool, sizeof(pool))) return false;
      used = 0;
    }
    uint32_t r = pool[used++];
    if (r >= limit) continue;
    text.push_back(alphabet[r % length]);
  }
  memcpy(out, text.data(), text.size());  // no terminator, as callers expect
  return true;
}
