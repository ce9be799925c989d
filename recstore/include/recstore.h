// The record store library libRecstore.so.
//
// Keeps the test records in the encrypted record database db/item.db beside the program and reads
// the shipped standards database db/stand.db. Both are reached only through the database
// component (libDatabase.so), bound afresh for every operation.
//
// Conventions for every entry:
// - No results: failures are logged through the log component and swallowed; a missing library,
//   entry or connection makes the call do nothing.
// - Callbacks are called synchronously before the entry returns; records and texts handed to
//   them live only for the call. Records and texts passed in stay the caller's.
// - Callers call InitSearch right after binding the library; the other entries only need the
//   database files to exist. Every entry may be called from several threads at once: each call
//   takes its own connection.
// - Texts are stored and matched as the bytes they are; quotes and other SQL syntax in them are
//   never interpreted.
#pragma once

#include "vorlix/callbacks.h"
#include "vorlix/export.h"
#include "vorlix/records.h"

// Creates db/ and the record database with its schema if missing. Safe to call many times.
VORLIX_EXPORT void InitSearch();

// Calls callback->OnRecordFound for every record matching the non-empty conditions of criteria.
// A comparison operator other than =, <=, <, >=, >, != or a comparison value that is not a
// number delivers no record. A null callback or criteria returns at once.
VORLIX_EXPORT void SearchData(DataCallBack* callback, SearchCriteria* criteria);

// Adds (ID 0; the new ID is written back and OnInserted called), deletes (ID set, all texts
// empty) or revises (ID set; only non-empty texts change, then OnUpdated) a record, keeping the
// lookup lists supplied with every new value. callback may be null.
VORLIX_EXPORT void OperaterData(DataCallBack* callback, TestRecord* record);

// Delivers the whole lookup list of emType (LookupKind), then the closing call. Units (2) start
// with the standards database's units.
VORLIX_EXPORT void InitData(LoadInitCallBack* callback, int emType);

// Delivers the entries of the lookup list of emType that begin with prefix (LIKE semantics: % and
// _ act as wildcards), then the closing call. Units (2) have no completion.
VORLIX_EXPORT void InitDataByName(LoadInitCallBack* callback, int emType, const char* prefix);

// Delivers every standard of the standards catalogue, then (nullptr, 0).
VORLIX_EXPORT void LoadStandName(StandListCallBack* callback);

// Writes the reference text of `analyte` under the standard named `standName` into out (size
// bytes, cut to fit, always terminated); leaves out untouched when there is none. out may be null.
VORLIX_EXPORT void LoadItemDataByStandName(char* out, int size, const char* analyte,
                                           const char* standName);
