// Callback interfaces that callers hand to the record store.
//
// The record store calls them synchronously before the export returns; nobody keeps a callback
// beyond the call, and the callee never owns it. Records and texts passed to a callback live only
// for that call. The virtual slot order is part of the binary interface.
#pragma once

#include "vorlix/records.h"

// Receiver of record results. Every operation has an empty default.
class DataCallBack {
 public:
  virtual void OnRecordFound(TestRecord* record) {}
  virtual void OnInserted(int id) {}
  virtual void OnUpdated(int id, TestRecord* record) {}
  virtual void OnRefresh(int arg) {}  // the callers' own; the record store never calls it

 protected:
  ~DataCallBack() = default;
};

// Receiver of the progress of a long operation.
class ProgressCallBack {
 public:
  // `done` of `total` items handled so far. Returning false cancels the operation, which then
  // stores nothing.
  virtual bool OnProgress(int done, int total) = 0;

 protected:
  ~ProgressCallBack() = default;
};

// The list numbers (`emType`) of the lookup lists.
enum LookupKind : int {
  LookupAnalyte = 0,
  LookupSampleNum = 1,
  LookupUnit = 2,
  LookupSampleSource = 3,
  LookupSampleType = 4,
  LookupMachineType = 5,
};

// Receiver of a lookup list: once per entry with (kind, text, 0), then (kind, nullptr, 1).
class LoadInitCallBack {
 public:
  virtual void OnListItem(int emType, const char* text, int end) = 0;

 protected:
  ~LoadInitCallBack() = default;
};

// Receiver of the standards list: (entry, 1) per standard, then (nullptr, 0).
class StandListCallBack {
 public:
  virtual void OnStand(const StandEntry* entry, int hasEntry) = 0;

 protected:
  ~StandListCallBack() = default;
};
