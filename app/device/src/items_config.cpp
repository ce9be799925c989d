// Reading the device entry of items/items.xml with tinyxml2.
#include "items_config.h"

#include <tinyxml2.h>

#include "vorlix/tool_table.h"

std::string ItemsFilePath() {
  const vorlix::ToolTable& tools = vorlix::Tools();
  if (tools->GetCurrentFilePath == nullptr) return "items/items.xml";
  std::string folder = tools.FilePathText();
  // Without the program's folder the file is looked for against the current folder.
  if (folder.empty()) return "items/items.xml";
  if (folder.back() != '/') folder += '/';
  return folder + "items/items.xml";
}

CodeList SplitCodeList(const std::string& text) {
  CodeList parts;
  if (vorlix::Tools()->SplitString != nullptr) {
    vorlix::Tools().SplitText(text, ";", false, parts);
  } else {
    size_t start = 0;
    for (;;) {
      size_t end = text.find(';', start);
      parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  CodeList list;
  for (std::string& part : parts) {
    if (!part.empty()) list.push_back(std::move(part));
  }
  return list;
}

const std::string& LookupCode(const CodeList& list, size_t index) {
  static const std::string kEmpty;
  return index < list.size() ? list[index] : kEmpty;
}

void ReadDeviceLists(const std::string& path, DeviceLists* lists) {
  for (CodeList& list : *lists) list.clear();
  if (path.empty()) return;
  // Texts are taken as they stand, blanks included, as the item-name catalogue takes them.
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  // The load result is not examined: whatever elements were read are used.
  document.LoadFile(path.c_str());
  const tinyxml2::XMLElement* root = document.FirstChildElement();
  if (root == nullptr) return;
  const tinyxml2::XMLElement* device = root->FirstChildElement("Device");
  if (device == nullptr) return;
  const tinyxml2::XMLElement* element = device->FirstChildElement();
  for (CodeList& list : *lists) {
    if (element == nullptr) break;
    // A list element's text is its first child node, when that is text.
    const tinyxml2::XMLNode* first = element->FirstChild();
    if (first != nullptr && first->ToText() != nullptr && first->Value() != nullptr) {
      list = SplitCodeList(first->Value());
    }
    element = element->NextSiblingElement();
  }
}
