// RecordHandOff: carries records read by the device reader threads to the window thread.
//
// Push never waits for the window thread: it queues a copy under a mutex and, when no wake-up is
// pending, signals an eventfd that the window thread's event loop watches. A blocking hand-off
// would deadlock when the window thread joins a reader that is waiting for it. The reader
// threads never call into Qt. The drain delivers every queued record, in arrival order, to the
// function given at construction, on the window thread.
//
// While a command that renumbers or rewrites rows runs, the window thread holds deliveries
// (HoldDeliveries); records that arrive meanwhile wait in the queue and are delivered when the
// last hold ends, so they never interleave with the command.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

#include "vorlix/records.h"

class QSocketNotifier;

class RecordHandOff : public QObject {
  Q_OBJECT

 public:
  using Deliver = std::function<void(TestRecord* record)>;

  // `deliver` runs on the thread that owns this object.
  explicit RecordHandOff(Deliver deliver, QObject* parent = nullptr);
  ~RecordHandOff() override;

  // Any thread. Queues a copy of `record`.
  void Push(const TestRecord& record);
  // Window thread: delivers what is queued now (unless held). Also run by the posted drain.
  void Drain();
  // Window thread.
  void Hold();
  void Release();
  bool Held() const { return m_holds > 0; }
  // Records queued and not yet delivered.
  size_t Pending();

 private:
  void PostDrain();

  Deliver m_deliver;
  int m_wakeFd = -1;                // eventfd the reader threads signal
  QSocketNotifier* m_wakeNotifier = nullptr;
  std::mutex m_lock;                // guards m_queue and m_posted
  std::deque<TestRecord> m_queue;
  bool m_posted = false;            // a wake-up is signalled and no drain has started since
  int m_holds = 0;                  // window thread only
};

// Holds deliveries for the lifetime of the guard.
class HoldDeliveries {
 public:
  explicit HoldDeliveries(RecordHandOff& handOff) : m_handOff(handOff) { m_handOff.Hold(); }
  ~HoldDeliveries() { m_handOff.Release(); }
  HoldDeliveries(const HoldDeliveries&) = delete;
  HoldDeliveries& operator=(const HoldDeliveries&) = delete;

 private:
  RecordHandOff& m_handOff;
};
