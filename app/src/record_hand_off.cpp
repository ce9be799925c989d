#include "record_hand_off.h"

#include <QMetaObject>

RecordHandOff::RecordHandOff(Deliver deliver, QObject* parent)
    : QObject(parent), m_deliver(std::move(deliver)) {}

void RecordHandOff::Push(const TestRecord& record) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(record);
    if (!m_posted) {
      m_posted = true;
      post = true;
    }
  }
  // A queued call to an object that is destroyed before it runs is dropped by Qt.
  if (post) QMetaObject::invokeMethod(this, &RecordHandOff::Drain, Qt::QueuedConnection);
}

void RecordHandOff::Drain() {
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
  if (m_holds > 0 && --m_holds == 0) {
    bool post = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (!m_queue.empty() && !m_posted) {
        m_posted = true;
        post = true;
      }
    }
    if (post) QMetaObject::invokeMethod(this, &RecordHandOff::Drain, Qt::QueuedConnection);
  }
}

size_t RecordHandOff::Pending() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_queue.size();
}
