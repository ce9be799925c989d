// The catalogue of items.xml: entries by id, each with five lists of texts.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace analyte {

struct AnalyteEntry {
  std::string name;                   // the entry's "name" attribute; kept, never looked up
  std::vector<std::string> lists[5];  // lists 1 to 5 (kind - 1)
};

// Owns the catalogue read from one items.xml. Texts are kept byte for byte as the file holds
// them (the file is in the process code page; nothing is converted).
class XMLDecoder {
 public:
  // Reads the file at `path`; a missing or unreadable file gives an empty catalogue.
  explicit XMLDecoder(const std::string& path);
  virtual ~XMLDecoder();

  XMLDecoder(const XMLDecoder&) = delete;
  XMLDecoder& operator=(const XMLDecoder&) = delete;

  // The text at `index` of list `kind` (1 to 5) of entry `id`; nullptr when there is none.
  const std::string* Find(int id, int kind, int index) const;

 private:
  std::map<int, AnalyteEntry> catalogue_;
};

}  // namespace analyte
