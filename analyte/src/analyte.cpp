// The library's one catalogue and its exported look-up.
#include "analyte.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "vorlix/tool_table.h"
#include "xml_decoder.h"

namespace {

// The catalogue's file: the program folder (from the utility library) + "items/items.xml", or
// the relative path alone when the utility library is not available.
std::string CatalogueFile() { return vorlix::Tools().FilePathText() + "items/items.xml"; }

// Built while the library is being loaded, before any look-up can run; read-only afterwards.
const analyte::XMLDecoder g_decoder(CatalogueFile());

}  // namespace

int LoadAnalyte(int id, int kind, int index, char** text) {
  if (text == nullptr) return 0;
  if (*text != nullptr) {
    free(*text);
    *text = nullptr;
    return 0;
  }
  const std::string* entry = g_decoder.Find(id, kind, index);
  if (entry == nullptr || entry->empty()) return 0;
  char* copy = static_cast<char*>(malloc(entry->size() + 1));
  if (copy == nullptr) return 0;
  memcpy(copy, entry->c_str(), entry->size() + 1);
  *text = copy;
  return 0;
}
