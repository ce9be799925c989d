// The program's record store client, on the shared binding.
#include "vorlix/recstore_client.h"

// Copies the module handle and each entry from binding_; binding_ must be declared before these
// members for the copies to see bound values.
Recstore::Recstore()
    : m_hModule(binding_.library().Handle()),
      SearchData(binding_->SearchData),
      OperaterData(binding_->OperaterData),
      m_InitData(binding_->InitData),
      InitDataByName(binding_->InitDataByName),
      LoadStandName(binding_->LoadStandName),
      LoadItemDataByStandName(binding_->LoadItemDataByStandName),
      InitSearch(binding_->InitSearch) {}

Recstore::~Recstore() = default;
