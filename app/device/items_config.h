// The device reader's view of the configuration file items/items.xml: the five code lists of
// the root's "Device" entry.
//
// Format: the root is the document's first element; each child element is an entry; an entry's
// first five child elements are lists 1 to 5, each a text split at ';' with empty segments
// dropped (blanks stay part of a segment). Whitespace inside texts is collapsed as the XML
// reader's default does. List 3 holds sample types, list 4 units, list 5 item names; lists 1 and
// 2 have no further meaning for the reader.
#pragma once

#include <array>
#include <string>
#include <vector>

using CodeList = std::vector<std::string>;
using DeviceLists = std::array<CodeList, 5>;  // [0] is list 1

// The configuration file's path: the program folder from the tool library followed by
// "items/items.xml"; the relative path alone when the tool library offers no program folder.
// Empty when the tool library cannot give the folder (for example a path too long for it): the
// file is then not read at all, rather than looked for in the current directory.
std::string ItemsFilePath();

// Reads the "Device" entry of the file at `path` into `lists`. A missing or unreadable file, a
// missing entry or fewer than five list elements leave the remaining lists empty. Never throws
// for the file's content.
void ReadDeviceLists(const std::string& path, DeviceLists* lists);

// Splits a list text at ';', dropping empty segments.
CodeList SplitCodeList(const std::string& text);

// The entry at `index`, or "" when the index is at or beyond the list's end.
const std::string& LookupCode(const CodeList& list, size_t index);
