// Running a long library call (a spreadsheet import or export) off the window thread.
#pragma once

#include <atomic>
#include <functional>

class QString;
class QWidget;

// Runs `work` on a worker thread and returns when it has finished. Meanwhile the window thread
// keeps handling events (painting, device records) and, after a short moment, shows a
// window-modal busy dialog with `label`, which keeps the user from starting other commands.
// `work` must not touch widgets.
void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work);

// What a cancellable job reports while it runs: the work sets the count from its thread, the
// window thread shows it and sets the cancel request.
class JobProgress {
 public:
  void Set(int done, int total) {
    m_done.store(done, std::memory_order_relaxed);
    m_total.store(total, std::memory_order_relaxed);
  }
  int Done() const { return m_done.load(std::memory_order_relaxed); }
  int Total() const { return m_total.load(std::memory_order_relaxed); }
  void RequestCancel() { m_cancel.store(true); }
  bool CancelRequested() const { return m_cancel.load(); }

 private:
  std::atomic<int> m_done{0};
  std::atomic<int> m_total{0};
  std::atomic<bool> m_cancel{false};
};

// As above, and the dialog shows the count of `progress` ("done of total records") and a Cancel
// button, which asks the work to stop (progress->CancelRequested()); the call still returns only
// once `work` has finished.
void RunWithProgress(QWidget* parent, const QString& label, JobProgress* progress,
                     const std::function<void()>& work);
