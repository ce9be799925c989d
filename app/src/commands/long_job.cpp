#include "commands/long_job.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

namespace {
// Jobs shorter than this finish without the dialog flashing up.
constexpr int kShowAfterMs = 400;
}  // namespace

void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work) {
  QProgressDialog progress(label, QString(), 0, 0, parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setCancelButton(nullptr);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(kShowAfterMs);
  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, &progress, &QProgressDialog::show);
  showTimer.start(kShowAfterMs);

  QEventLoop loop;
  std::thread worker([&] {
    work();
    // Queued: runs inside loop.exec() below even when the work ends before exec starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  showTimer.stop();
  progress.hide();
}
