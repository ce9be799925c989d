/*
 * Converts between text and double with std::from_chars and std::to_chars, so the process locale
 * plays no part. ParseNumber accepts one optional sign and an optional 0x prefix for hexadecimal,
 * and only a fully consumed text.
 */
#include "vorlix/numbers.h"

#include <charconv>
#include <system_error>

namespace vorlix {

bool ParseNumber(std::string_view text, double* value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars takes no sign of its own here (a second one would be accepted) and no "0x".
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  std::chars_format format = std::chars_format::general;
  // The size above 2 keeps a bare "0x" in general format, where parsing stops at 'x' and the text
  // fails.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    format = std::chars_format::hex;
    text.remove_prefix(2);
  }
  double parsed = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, parsed, format);
  // Trailing characters fail, e.g. "12ab" stops at 'a'; *value is left untouched on failure.
  if (ec != std::errc() || stop != end) return false;
  *value = negative ? -parsed : parsed;
  return true;
}

std::string FormatNumber(double value, int significant) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof(text), value, std::chars_format::general,
                                 significant);
  // Fails only when 64 bytes are too few for the digits asked; the result is then empty.
  if (ec != std::errc()) return std::string();
  return std::string(text, end);
}

}  // namespace vorlix
