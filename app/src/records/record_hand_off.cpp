#include "records/record_hand_off.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>

RecordHandOff::RecordHandOff(Deliver deliver, QObject* parent)
    : QObject(parent), m_deliver(std::move(deliver)) {
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd >= 0) {
    m_wakeNotifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
    connect(m_wakeNotifier, &QSocketNotifier::activated, this, &RecordHandOff::Drain);
  }
}

RecordHandOff::~RecordHandOff() {
  delete m_wakeNotifier;
  if (m_wakeFd >= 0) close(m_wakeFd);
}

void RecordHandOff::Push(const TestRecord& record) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(record);
    if (!m_posted) {
      m_posted = true;
      wake = true;
    }
  }
  if (wake && m_wakeFd >= 0) {
    const uint64_t one = 1;
    // Only fails when the counter is full, and then a wake-up is pending anyway.
    (void)!write(m_wakeFd, &one, sizeof(one));
  }
}

void RecordHandOff::Drain() {
  if (m_wakeFd >= 0) {
    uint64_t count = 0;
    (void)!read(m_wakeFd, &count, sizeof(count));
  }
  std::deque<TestRecord> batch;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_posted = false;
    if (m_holds > 0) return;
    batch.swap(m_queue);
  }
  for (size_t i = 0; i < batch.size(); ++i) {
    // A delivery may reach a nested event loop in which a command takes a hold; the rest of the
    // batch then goes back to the front of the queue, in order, until the release.
    if (m_holds > 0) {
      std::lock_guard<std::mutex> lock(m_lock);
      m_queue.insert(m_queue.begin(), batch.begin() + static_cast<std::ptrdiff_t>(i), batch.end());
      return;
    }
    m_deliver(&batch[i]);
  }
}

void RecordHandOff::Hold() { ++m_holds; }

void RecordHandOff::Release() {
  if (m_holds > 0 && --m_holds == 0 && Pending() > 0) PostDrain();
}

void RecordHandOff::PostDrain() {
  // On the window thread: the drain runs once the command that held deliveries has returned.
  QTimer::singleShot(0, this, &RecordHandOff::Drain);
}

size_t RecordHandOff::Pending() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_queue.size();
}
