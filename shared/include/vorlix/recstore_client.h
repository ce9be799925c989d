// The record store's entries, and client objects that bind them.
//
// Construction loads the library "Recstore" by name, binds its entries and calls InitSearch;
// destruction releases the library. Every entry the library does not export stays null, and
// every caller checks before calling. Each object that needs the record store owns its own
// client.
#pragma once

#include "recstore.h"
#include "vorlix/library.h"

namespace vorlix {

#define VORLIX_RECSTORE_ENTRIES(X)                                 \
  X(decltype(&::InitSearch), InitSearch)                           \
  X(decltype(&::SearchData), SearchData)                           \
  X(decltype(&::OperaterData), OperaterData)                       \
  X(decltype(&::InitData), InitData)                               \
  X(decltype(&::InitDataByName), InitDataByName)                   \
  X(decltype(&::LoadStandName), LoadStandName)                     \
  X(decltype(&::LoadItemDataByStandName), LoadItemDataByStandName) \
  X(decltype(&::AddRecords), AddRecords)                           \
  X(decltype(&::AddDataIfNew), AddDataIfNew)
VORLIX_ENTRY_TABLE(RecstoreEntries, "Recstore", VORLIX_RECSTORE_ENTRIES);

// The record store bound and initialised: store->SearchData(&callback, &criteria).
class RecstoreClient : public Binding<RecstoreEntries> {
 public:
  RecstoreClient() {
    if ((*this)->InitSearch != nullptr) (*this)->InitSearch();
  }
};

}  // namespace vorlix
