// Recstore: a client object of the record store library.
//
// Construction loads the library "Recstore" by name, binds its seven entries and calls
// InitSearch; destruction releases the library and nulls the entries. Every entry the library
// does not export stays null, and every caller checks before calling. Each object that needs the
// record store owns its own client.
#pragma once

#include "recstore.h"

class Recstore {
 public:
  Recstore();
  ~Recstore();
  Recstore(const Recstore&) = delete;
  Recstore& operator=(const Recstore&) = delete;

  void* m_hModule = nullptr;
  decltype(&::SearchData) SearchData = nullptr;
  decltype(&::OperaterData) OperaterData = nullptr;
  decltype(&::InitData) m_InitData = nullptr;
  decltype(&::InitDataByName) InitDataByName = nullptr;
  decltype(&::LoadStandName) LoadStandName = nullptr;
  decltype(&::LoadItemDataByStandName) LoadItemDataByStandName = nullptr;
  decltype(&::InitSearch) InitSearch = nullptr;
};
