// Reading items.xml into the catalogue.
//
// Entry rules: every child element of the document's first element is an entry keyed by its
// "id" attribute (leading blanks, an optional sign, then decimal digits up to the first other
// character; no digits give 0; values beyond the int range are clamped). The first entry with an
// id wins. An element without an "id" attribute cannot be addressed deliberately and is skipped;
// a missing "name" is an empty name. The first five child elements are lists 1 to 5; missing ones
// are empty lists, and a list element whose first child is not text is an empty list. A list's
// text is split at ";" with empty segments dropped; blanks stay part of the segments.
#include "xml_decoder.h"

#include <tinyxml2.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>

#include "vorlix/tool_table.h"

namespace analyte {

namespace {

int ParseId(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The text of a list element: its first child node when that is text.
const char* ListText(const tinyxml2::XMLElement* element) {
  const tinyxml2::XMLNode* first = element->FirstChild();
  if (first == nullptr || first->ToText() == nullptr) return nullptr;
  return first->Value();
}

}  // namespace

XMLDecoder::XMLDecoder(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  tinyxml2::XMLDocument document;
  // A document with a syntax error comes back empty (tinyxml2 discards it): an empty catalogue.
  document.LoadFile(path.c_str());
  const tinyxml2::XMLElement* root = document.FirstChildElement();
  if (root == nullptr) return;
  const vorlix::ToolTable& tools = vorlix::Tools();
  for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    const char* idText = element->Attribute("id");
    if (idText == nullptr) continue;
    const int id = ParseId(idText);
    if (catalogue_.count(id) != 0) continue;
    AnalyteEntry entry;
    const char* name = element->Attribute("name");
    entry.name = name != nullptr ? name : "";
    const tinyxml2::XMLElement* list = element->FirstChildElement();
    for (int kind = 0; kind < 5 && list != nullptr; ++kind, list = list->NextSiblingElement()) {
      const char* text = ListText(list);
      if (text != nullptr && *text != '\0') tools.SplitText(text, ";", false, entry.lists[kind]);
    }
    catalogue_.emplace(id, std::move(entry));
  }
}

XMLDecoder::~XMLDecoder() = default;

const std::string* XMLDecoder::Find(int id, int kind, int index) const {
  if (kind < 1 || kind > 5 || index < 0) return nullptr;
  auto found = catalogue_.find(id);
  if (found == catalogue_.end()) return nullptr;
  const std::vector<std::string>& list = found->second.lists[kind - 1];
  if (static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(index)];
}

}  // namespace analyte
