// The device reader's interface to the program: what a reader delivers, and which answer each
// queued command expects.
//
// Threading: every operation of IHidReadCallback runs on the reader's own thread. The program
// runs two readers (one per instrument model), so one callback object may be called from two
// reader threads at the same time; the callee serialises whatever it shares with its own window
// thread. Ownership: the reader never owns the callback, and the callback must outlive every
// reader it was given to. A text or record passed to a callback belongs to the reader and is
// valid only during the call; the callee may change the record (the program writes the stored
// record's ID into it). The virtual slot order is part of the binary interface.
#pragma once

#include "vorlix/records.h"

// The kind of answer that a queued command expects. The answer frame does not name its kind:
// answers are matched to commands only by queue order.
enum class ReadType : int {
  DeviceInfo = 0,   // command 0x03: a 24-byte text
  DeviceName = 1,   // command 0x01: a counted text, the instrument's name
  RecordCount = 2,  // command 0x10: the number of stored results
  Value11 = 3,      // command 0x11: a 16-bit value (models 1 and 4 only)
  Value12 = 4,      // command 0x12: a 16-bit value (models 1 and 4 only)
  RecordData = 5,   // command 0x13: one stored result
};

// What the program made of one result it was handed.
enum class StoreOutcome : int {
  Added = 0,          // stored as a new record
  AlreadyStored = 1,  // equal to a stored record in all eight texts; not added again
  Failed = 2,         // could not be stored
};

// How a reader's run ended.
enum class ReadEnd : int {
  Completed = 0,  // every announced result was delivered
  Stalled = 1,    // three transfers in a row brought no usable answer
  Unplugged = 2,  // three writes in a row failed: the instrument is gone
};

// The tally of one run, handed over when it ends.
struct ReadSummary {
  const char* productId = "";  // the model read, e.g. "0201"; valid during the call
  ReadEnd end = ReadEnd::Completed;
  int total = 0;          // results the instrument announced (0 when its count never came)
  int read = 0;           // results received and decoded
  int added = 0;          // of those, stored as new records
  int alreadyStored = 0;  // of those, equal to a stored record
  int failed = 0;         // of those, not stored
};

class IHidReadCallback {
 public:
  virtual ~IHidReadCallback() = default;
  // Once per decoded result.
  virtual void OnRecord(TestRecord* record) = 0;
  // After the device information answer (a text of at most 24 bytes).
  virtual void OnDeviceInfo(const char* text) {}
  // After the device name answer.
  virtual void OnDeviceName(const char* text) {}
  // When every announced result has been delivered. Not called when the exchange stalls.
  virtual void OnFinished() {}

  // The slots below were added after the four above and keep their order.

  // Once per decoded result, in place of OnRecord: the program stores the record and says what
  // became of it, which the reader counts for its summary. The default hands the record to
  // OnRecord and counts it as added.
  virtual StoreOutcome OnResult(TestRecord* record) {
    OnRecord(record);
    return StoreOutcome::Added;
  }
  // After the count answer (index 0) and after each result: `index` of the `total` announced
  // results of model `productId` have been read.
  virtual void OnProgress(const char* productId, int index, int total) {}
  // Once at the end of a run that completed or ended on its own (after OnFinished for a complete
  // run). A run ended by Stop is not reported.
  virtual void OnReadEnded(const ReadSummary& summary) {}
};
