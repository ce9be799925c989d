// HidRead: the device reader. Fetches every stored result of one instrument model and hands each
// one to the program as a TestRecord through IHidReadCallback.
//
// The reader connects through the device access library, then runs one thread that sends the
// queued 9-byte commands one at a time (one per 100 ms cycle), reads each answer and decodes it;
// decoding queues the next command. The exchange: 0x03 device information, 0x01 device name,
// 0x10 record count, (models 1 and 4: 0x11, 0x12), then 0x13 with the record index for every
// announced result. After the last result the reader signals its own stop and calls OnFinished.
// Progress (after the count and after each result) and the end of a run with its tally go to
// OnProgress and OnReadEnded.
//
// Recovery: a command whose write fails, whose answer does not come within the transfer time-out
// or whose answer is damaged is sent again in the next cycle. Three such failures in a row end
// the run on its own: ReadEnd::Unplugged when the last one was a failed write (the device is
// gone), else ReadEnd::Stalled. An ended reader starts again with the next Start.
//
// Threading and lifetime:
// - Start, Stop and destruction are called from one controlling thread (the program's window
//   thread). At most one reader thread exists per reader: the thread is never detached, Start
//   refuses while it runs and joins it when it has finished its run, and Stop and destruction
//   always wait for it, so a reader is never destroyed under its thread.
// - Callbacks run on the reader thread. A callback may call Stop: the thread then ends at its
//   next wait, and the controlling thread's next Start or Stop collects it.
// - The lock guards only the command queue. The decoded values (device information, name,
//   counts) are written by the reader thread alone while it runs and reset after it has ended.
// - Each Start opens a fresh connection after closing the previous one; Stop closes it. So a
//   reader holds at most one connection.
// - The reader owns its binding of the device access library (hid_connect.h), loaded when the
//   reader is made and released when it is destroyed; the thread only reads it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "auto_reset_event.h"
#include "hid_connect.h"
#include "items_config.h"
#include "vorlix/hid_read_callback.h"

// One queued command: the answer kind it expects and its 9 bytes.
struct DeviceCommand {
  ReadType type = ReadType::DeviceInfo;
  uint8_t bytes[9] = {};
  int length = 9;
};

class HidRead {
 public:
  // The vendor identifier of the instrument.
  static constexpr const char* kVendorId = "c242";
  // Identifiers longer than this are refused (the reader then never connects).
  static constexpr size_t kMaxIdLength = 259;

  // Reads the code lists from items/items.xml. `callback` may be null (the reader then never
  // sends anything) and is not owned; it must outlive the reader.
  HidRead(const char* productId, IHidReadCallback* callback);
  ~HidRead();
  HidRead(const HidRead&) = delete;
  HidRead& operator=(const HidRead&) = delete;

  const std::string& ProductId() const { return m_productId; }
  const std::string& VendorId() const { return m_vendorId; }
  HidHandle DeviceHandle() const { return m_deviceHandle; }

  // Connects and starts the reader thread. False when no device could be connected, the thread
  // could not be made, or a thread is still running (stalled or mid-run; Stop it first).
  bool Start();
  // Closes the connection (which wakes a transfer in progress), waits for the reader thread to
  // end and resets the decoded values.
  void Stop();

  // Queues a command built from a 9-byte template: byte 2 becomes ModelCode(), byte 8 the sum of
  // bytes 0 to 7 modulo 256; the rest is sent as given. Thread-safe.
  void PushCommand(const uint8_t* template9, ReadType type);

  // Checks and decodes one answer frame of n bytes (report number byte first, checksum last) as
  // the answer to a command of `type`, and queues the next command. Bytes past n read as zero.
  // Runs on the reader thread (or in a test, on a reader that is not started).
  void DecodeData(ReadType type, const uint8_t* bytes, int n) { Decode(type, bytes, n); }
  // Queues the next record request, or ends the run when every announced result has arrived.
  void RequestNext();

  // 0 unless the vendor is "c242"; then "0101" 1, "0201" 2, "0301" 3, "0401" 4, else 0.
  int ModelCode() const;

  // Observers for diagnostics and tests.
  const DeviceLists& Lists() const { return m_lists; }
  size_t QueuedCommands();
  // A copy of the queued command at `index` (front first); false when there is none.
  bool QueuedCommand(size_t index, DeviceCommand* out);
  // True while a reader thread exists that is not ending on its own (called from the
  // controlling thread).
  bool Running() const;
  // How the last reader thread ended: -2 without a callback, a positive thread id after a stop,
  // 0 while none has ended.
  int ExitCode() const { return m_exitCode.load(); }
  int Total() const { return m_total; }
  int Received() const { return m_received; }
  // Failed transfers in a row that end a run.
  static constexpr int kFailuresToEnd = 3;
  const std::string& DeviceName() const { return m_deviceName; }
  const std::string& DeviceInfo() const { return m_deviceInfo; }

 private:
  void ThreadMain();
  // DecodeData; false when the answer was refused (damaged).
  bool Decode(ReadType type, const uint8_t* bytes, int n);
  // Ends the run from the reader thread and reports it.
  void EndRun(ReadEnd end);
  // Reads and drops answers that are already waiting (a late answer to a command that is about
  // to be sent again), so that answers stay matched to commands by order.
  void DropWaitingAnswers(uint8_t* buffer, int size);
  void ResetValues();
  void Disconnect();
  bool OnReaderThread() const;

  vorlix::Binding<HidlinkEntries> m_hidlink;
  int m_transportKind = HidKindControlChannel;
  HidHandle m_deviceHandle = 0;  // 0 until connected
  std::string m_productId;       // "0201" or "0101" in the program; empty when refused
  std::string m_vendorId;        // always "c242"
  IHidReadCallback* m_callback;                  // not owned, may be null
  std::deque<std::unique_ptr<DeviceCommand>> m_queue;  // guarded by m_lock; front is in flight
  std::mutex m_lock;
  std::string m_deviceInfo;
  std::string m_deviceName;  // every record's MachineType
  int m_total = 0;           // announced results
  uint16_t m_value11 = 0;
  uint16_t m_value12 = 0;
  int m_received = 0;        // results decoded since the last count answer
  int m_added = 0;           // of those, what the program made of them (OnResult)
  int m_alreadyStored = 0;
  int m_failed = 0;
  std::thread m_thread;
  std::atomic<bool> m_ending{false};  // the thread ends at its next wait on its own
  std::atomic<int> m_exitCode{0};
  AutoResetEvent m_stopSignal;
  DeviceLists m_lists;
};
