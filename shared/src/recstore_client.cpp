// The record store client: binds the library by name and initialises the record database.
#include "vorlix/library.h"
#include "vorlix/recstore_client.h"

Recstore::Recstore() {
  m_hModule = vorlix::LoadLibraryByName("Recstore");
  if (m_hModule == nullptr) return;
  const vorlix::EntryName names[] = {
      {reinterpret_cast<void**>(&SearchData), "SearchData"},
      {reinterpret_cast<void**>(&OperaterData), "OperaterData"},
      {reinterpret_cast<void**>(&m_InitData), "InitData"},
      {reinterpret_cast<void**>(&InitDataByName), "InitDataByName"},
      {reinterpret_cast<void**>(&LoadStandName), "LoadStandName"},
      {reinterpret_cast<void**>(&LoadItemDataByStandName), "LoadItemDataByStandName"},
      {reinterpret_cast<void**>(&InitSearch), "InitSearch"},
  };
  vorlix::BindEntries(m_hModule, names, static_cast<int>(sizeof(names) / sizeof(names[0])));
  if (InitSearch != nullptr) InitSearch();
}

Recstore::~Recstore() {
  if (m_hModule == nullptr) return;
  vorlix::FreeLibrary(m_hModule);
  m_hModule = nullptr;
  SearchData = nullptr;
  OperaterData = nullptr;
  m_InitData = nullptr;
  InitDataByName = nullptr;
  LoadStandName = nullptr;
  LoadItemDataByStandName = nullptr;
  InitSearch = nullptr;
}
