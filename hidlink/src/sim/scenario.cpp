// Scenario file parsing. Numbers are read without regard to the process locale.
#include "sim/scenario.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace hidlink::sim {

namespace {

// Casting to unsigned char keeps isspace defined for bytes above 127. This also strips a trailing
// '\r' from CRLF files. A blank line trims to empty.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// from_chars accepts no leading '+', whitespace or "0x" prefix. The end check rejects trailing
// text such as "12ms". On any failure *out is left untouched.
bool Integer(const std::string& s, long low, long high, long* out, int base = 10) {
  long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size() || value < low || value > high) return false;
  *out = value;
  return true;
}

bool Byte(const std::string& s, uint8_t* out) {
  long v;
  if (!Integer(s, 0, 255, &v)) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

// "a/b/c" or "a:b:c" into three numbers.
bool Triple(const std::string& s, char separator, long* a, long* b, long* c) {
  // If the first separator is missing, p1 is npos, so p2 is npos as well and the check below
  // rejects the text.
  size_t p1 = s.find(separator);
  size_t p2 = p1 == std::string::npos ? p1 : s.find(separator, p1 + 1);
  if (p2 == std::string::npos) return false;
  // "12:30:05" gives 12, 30 and 5. A fourth field makes the last part "05:07", which fails the end
  // check. Ranges are bounded per field but not checked against the calendar.
  return Integer(s.substr(0, p1), 0, 65535, a) && Integer(s.substr(p1 + 1, p2 - p1 - 1), 0, 255, b) &&
         Integer(s.substr(p2 + 1), 0, 255, c);
}

bool ParseResult(const std::string& value, StoredResult* r) {
  std::vector<std::string> w = Words(value);
  // A result has eight words, or nine with the flag.
  if (w.size() != 8 && w.size() != 9) return false;
  long year, month, day, hour, minute, second;
  if (!Triple(w[0], '/', &year, &month, &day) || !Triple(w[1], ':', &hour, &minute, &second)) {
    return false;
  }
  r->year = static_cast<uint16_t>(year);
  r->month = static_cast<uint8_t>(month);
  r->day = static_cast<uint8_t>(day);
  r->hour = static_cast<uint8_t>(hour);
  r->minute = static_cast<uint8_t>(minute);
  r->second = static_cast<uint8_t>(second);
  // Parsing the float with from_chars ignores the locale, so "4.25" works under a comma-decimal
  // locale.
  auto [end, ec] = std::from_chars(w[2].data(), w[2].data() + w[2].size(), r->value);
  if (ec != std::errc() || end != w[2].data() + w[2].size()) return false;
  if (!Byte(w[3], &r->sample) || !Byte(w[4], &r->source) || !Byte(w[5], &r->type) ||
      !Byte(w[6], &r->unit) || !Byte(w[7], &r->item)) {
    return false;
  }
  // With eight words the flag keeps its default of 0.
  return w.size() == 8 || Byte(w[8], &r->flag);
}

// The list is cleared first, so a repeated key replaces the earlier list. An empty value yields an
// empty list and succeeds.
bool NumberList(const std::string& value, std::vector<int>* out, long low = 1, long high = 1000000) {
  out->clear();
  for (const std::string& w : Words(value)) {
    long v;
    if (!Integer(w, low, high, &v)) return false;
    out->push_back(static_cast<int>(v));
  }
  return true;
}

}  // namespace

// The scenario is reset first. On failure *out keeps the instruments parsed before the bad line.
bool ParseScenario(const std::string& text, Scenario* out, std::string* error) {
  *out = Scenario();
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  Instrument* current = nullptr;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNumber;
    std::string line = Trim(raw);
    // Only a line that starts with '#' is a comment. A '#' inside a value stays part of the text.
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      // The size check prevents size() - 2 from wrapping for a lone "[". The closing ']' is
      // checked afterwards.
      std::vector<std::string> w = Words(line.substr(1, line.size() > 1 ? line.size() - 2 : 0));
      long product;
      // "[device 0201]" gives product 0x0201. Exactly four digits are required, so "201" is
      // rejected.
      if (line.back() != ']' || w.size() != 2 || w[0] != "device" || w[1].size() != 4 ||
          !Integer(w[1], 0, 0xffff, &product, 16)) {
        return fail("expected [device pppp] with a four-digit product identifier");
      }
      out->instruments.emplace_back();
      // current is taken again after every emplace_back, so reallocation never leaves it dangling.
      current = &out->instruments.back();
      current->productId = static_cast<uint16_t>(product);
      continue;
    }
    // The split is at the first '=', so later '=' signs belong to the value.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    if (current == nullptr) return fail("a [device pppp] line must come first");
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    long n;
    // Results keep file order; that order is the record index that command 0x13 uses.
    if (key == "result") {
      StoredResult r;
      if (!ParseResult(value, &r)) {
        return fail("result needs yyyy/mm/dd hh:mm:ss value sample source type unit item [flag]");
      }
      current->results.push_back(r);
    } else if (key == "vendor") {
      if (value.size() != 4 || !Integer(value, 0, 0xffff, &n, 16)) return fail("vendor needs four hex digits");
      current->vendorId = static_cast<uint16_t>(n);
    } else if (key == "info") {
      current->info = value;
    } else if (key == "name") {
      current->name = value;
    } else if (key == "serial") {
      current->serial = value;
    } else if (key == "manufacturer") {
      current->manufacturer = value;
    } else if (key == "product") {
      current->product = value;
    } else if (key == "report_size") {
      if (!Integer(value, 32, 4095, &n)) return fail("report_size must be 32 to 4095");
      current->reportSize = static_cast<int>(n);
    } else if (key == "value11" || key == "value12") {
      if (!Integer(value, 0, 65535, &n)) return fail(key + " must be 0 to 65535");
      (key == "value11" ? current->value11 : current->value12) = static_cast<uint16_t>(n);
    } else if (key == "count") {
      if (!Integer(value, 0, 65535, &n)) return fail("count must be 0 to 65535");
      current->count = static_cast<int>(n);
    } else if (key == "delay") {
      if (!Integer(value, 0, 600000, &n)) return fail("delay must be 0 to 600000 ms");
      current->delayMs = static_cast<int>(n);
    } else if (key == "bad_checksum") {
      if (!NumberList(value, &current->badChecksum)) return fail("bad_checksum needs command numbers from 1");
    } else if (key == "no_answer") {
      if (!NumberList(value, &current->noAnswer)) return fail("no_answer needs command numbers from 1");
    } else if (key == "unplug") {
      if (!Integer(value, 1, 1000000, &n)) return fail("unplug needs a command number from 1");
      current->unplugAt = static_cast<int>(n);
    } else if (key == "unplug_in_read") {
      if (!Integer(value, 1, 1000000, &n)) return fail("unplug_in_read needs a command number from 1");
      current->unplugInReadAt = static_cast<int>(n);
    } else if (key == "stall") {
      if (!Integer(value, 1, 1000000, &n)) return fail("stall needs a command number from 1");
      current->stallAt = static_cast<int>(n);
    } else if (key == "count_by_read") {
      // Unlike bad_checksum and no_answer, this key must hold at least one count.
      if (!NumberList(value, &current->countByRead, 0, 65535) || current->countByRead.empty()) {
        return fail("count_by_read needs counts of 0 to 65535");
      }
    } else {
      // Unknown keys stop parsing. A repeated scalar key quietly overwrites the earlier value.
      return fail("unknown key '" + key + "'");
    }
  }
  // Text with no [device] line succeeds with no instruments.
  return true;
}

bool LoadScenario(const std::string& path, Scenario* out, std::string* error) {
  // Binary mode passes bytes through unchanged; Trim removes any carriage returns.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  // Parse errors carry a line number; an open failure does not.
  return ParseScenario(text.str(), out, error);
}

}  // namespace hidlink::sim
