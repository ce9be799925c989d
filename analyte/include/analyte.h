// The item-name catalogue libAnalyte.so: the code lists of items/items.xml by entry, list and
// position.
//
// The library reads <program folder>items/items.xml once, while it is being loaded, and answers
// from that catalogue until it is unloaded; changes to the file take effect at the next load.
// Look-ups only read the catalogue and may run on several threads at once.
//
// Ownership: a text that LoadAnalyte hands out was allocated by the library and must be released
// by the library, by calling LoadAnalyte again with the same pointer variable.
#pragma once

#include "vorlix/export.h"
#include "vorlix/library.h"

// Two modes, chosen by *text:
// - *text null (look-up): *text receives a new zero-terminated copy of entry `index` (from 0) of
//   list `kind` (1 to 5) of the catalogue entry `id`, or stays null when the entry is missing or
//   empty. Any other kind, 0 included, gives nothing.
// - *text not null (release): frees that text and nulls *text; id, kind and index are ignored.
// Always returns 0. A null `text` does nothing.
VORLIX_EXPORT int LoadAnalyte(int id, int kind, int index, char** text);

// The library's entries, for callers that bind it by name (vorlix::Binding<AnalyteEntries>).
#define VORLIX_ANALYTE_ENTRIES(X) X(decltype(&::LoadAnalyte), LoadAnalyte)
VORLIX_ENTRY_TABLE(AnalyteEntries, "Analyte", VORLIX_ANALYTE_ENTRIES);
