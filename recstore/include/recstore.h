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

// Adds records[0..count) as new records in one write transaction: all of them are stored, or
// none (a failure, a cancel or a process kill in the middle leaves the database as it was).
// Each record is added as OperaterData adds a record with ID 0 (its ID is ignored): the lookup
// lists learn every new value, the new IDs are written back into the records, and once all are
// stored callback->OnInserted(id) is called for each in order. progress (may be null) hears
// OnProgress(done, count) as the records are handled and can cancel. Returns the number of records
// stored: count, or 0 when nothing was stored (count <= 0, null records, cancel or failure; a
// failure is logged). callback may be null.
VORLIX_EXPORT int AddRecords(DataCallBack* callback, TestRecord* records, int count,
                             ProgressCallBack* progress);

// What AddDataIfNew did.
enum AddOutcome : int {
  AddedNew = 0,       // stored as a new record
  AlreadyStored = 1,  // a stored record equals it in all eight texts; nothing was written
  AddFailed = 2,      // not stored (null record, no database, or a failure, which is logged)
};

// Adds a record as OperaterData adds one (its ID is ignored; the new ID is written back), unless
// a stored record equals it in all eight texts (machine type included, compared as bytes): then
// nothing is written and that record's ID is written back. Returns an AddOutcome. For results
// read from the instrument, which hands out its whole memory on every reading; imports keep
// adding every row (AddRecords).
VORLIX_EXPORT int AddDataIfNew(TestRecord* record);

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

// ---------------------------------------------------------------------------------------------
// Audit trail.
//
// Every add, revision, deletion, item rename and restore made through this library writes audit
// rows into the record database in the same write transaction as the change itself: the change
// and its rows are stored together or not at all, so a change that fails leaves no audit row and
// no change is stored without its rows. Each row carries the time (UTC), the login name of the
// process's user, the kind of change and its source, the record's ID, and the field with its old
// and new text. Adds, deletions and restores keep all eight texts of the record.
//
// The rows form a hash chain: each row's SHA-256 hash covers the previous row's hash and the
// row's own content, and the trail's head (last row number and hash) is kept beside it. Editing,
// removing or reordering rows, or changing records without the trail, is found by
// VerifyAuditTrail.
//
// InitSearch creates the audit tables; a database written before the trail existed gains them
// there, with one "existing" row per record it already holds.

// Where the changes of the calling thread come from (SetAuditSource).
enum AuditSource : int {
  AuditSourceProgram = 0,     // not said: "program"
  AuditSourceInstrument = 1,  // results read from the instrument: "instrument"
  AuditSourceImport = 2,      // a spreadsheet import; detail is the file name: "import <file>"
  AuditSourceEditor = 3,      // the record editor: "editor"
  AuditSourceItemRename = 4,  // the item-name replacement; its revisions are of kind "rename"
};

// Sets the source of the changes the calling thread makes from now on, until it is set again
// (other threads keep theirs; a new thread starts with AuditSourceProgram). detail (may be null)
// is kept only for AuditSourceImport. An unknown source counts as AuditSourceProgram.
VORLIX_EXPORT void SetAuditSource(int source, const char* detail);

// One audit row as delivered to a caller; texts live only for the call.
struct AuditRow {
  int Seq;                   // position in the trail, from 1
  const char* ChangeTime;    // UTC, "yyyy/MM/dd HH:mm:ss"
  const char* LoginName;     // login name of the user whose process made the change
  const char* ChangeKind;    // "add", "revise", "rename", "delete", "restore" or "existing"
  const char* ChangeSource;  // "instrument", "import <file>", "editor", "item rename", "program"
  int RecordID;              // the record's ID
  const char* Field;         // column of itemInfo ("Analyte" ... "MachineType")
  const char* OldText;       // "" for adds, restores and existing records
  const char* NewText;       // "" for deletions
};

// Receiver of audit rows and deleted records. Every operation has an empty default.
class AuditCallBack {
 public:
  // One row per changed field. An add, deletion, restore or existing record delivers all eight
  // fields, in record order, under one Seq.
  virtual void OnAuditRow(const AuditRow* row) {}
  // A deleted record with its texts (ID as it was), and the deletion's row (Field and texts
  // empty).
  virtual void OnDeletedRecord(const TestRecord* record, const AuditRow* deletion) {}

 protected:
  ~AuditCallBack() = default;
};

// Delivers every audit row of the record `id` in trail order.
VORLIX_EXPORT void ReadRecordHistory(AuditCallBack* callback, int id);

// Delivers the audit rows whose UTC day lies from startDate to endDate ("yyyy/MM/dd", both
// included; an empty or null date sets no bound) in trail order.
VORLIX_EXPORT void ReadAuditTrail(AuditCallBack* callback, const char* startDate,
                                  const char* endDate);

// Delivers every record that is deleted and not restored, in the order of their deletion.
VORLIX_EXPORT void ListDeletedRecords(AuditCallBack* callback);

// Stores the deleted record `id` again under its ID with the texts it had when deleted, audited
// as a "restore" from the calling thread's source, then calls OnInserted(id) (callback may be
// null). Returns id, or 0 when the record is not deleted (never stored, or stored now) or the
// restore fails.
VORLIX_EXPORT int RestoreRecord(DataCallBack* callback, int id);

// Outcome of VerifyAuditTrail.
enum AuditStatus : int {
  AuditIntact = 0,          // every row and every record agree with the chain
  AuditRowBroken = 1,       // Row is the first row that is altered, missing or out of place
  AuditRecordDiffers = 2,   // RecordID was changed without the trail; Row is the row where
                            // that first shows (0 when the record has no row at all)
  AuditUnreadable = -1,     // the trail could not be read
};

struct AuditVerdict {
  int Status;    // AuditStatus
  int Row;       // Seq of the first broken row, or as for AuditRecordDiffers; 0 when none
  int RecordID;  // the record that differs; 0 when none
  int Rows;      // rows in the trail as far as it was checked
};

// Checks the chain row by row against its head, then replays it and compares the result with
// the stored records. Fills *verdict (may be null) and returns its Status.
VORLIX_EXPORT int VerifyAuditTrail(AuditVerdict* verdict);
