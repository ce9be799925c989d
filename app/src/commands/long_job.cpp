#include "commands/long_job.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace {
// Jobs shorter than this finish without the dialog flashing up.
constexpr int kShowAfterMs = 400;
// How often a cancellable job's count is shown anew.
constexpr int kCountEveryMs = 100;

QString CountText(const QString& label, int done, int total) {
  if (total <= 0) return label;
  return label + "\n" +
         QCoreApplication::translate("LongJob", "%1 of %2 records").arg(done).arg(total);
}
}  // namespace

void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work) {
  RunWithProgress(parent, label, nullptr, work);
}

void RunWithProgress(QWidget* parent, const QString& label, JobProgress* progress,
                     const std::function<void()>& work) {
  QProgressDialog dialog(label, QString(), 0, 0, parent);
  dialog.setObjectName("longJobProgress");
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(kShowAfterMs);
  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, &dialog, &QProgressDialog::show);
  QTimer countTimer;
  if (progress == nullptr) {
    dialog.setCancelButton(nullptr);
  } else {
    dialog.setCancelButtonText(QCoreApplication::translate("LongJob", "Cancel"));
    QProgressBar* bar = dialog.findChild<QProgressBar*>();
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
      progress->RequestCancel();
      showTimer.stop();
      countTimer.stop();
    });
    QObject::connect(&countTimer, &QTimer::timeout, [&, bar] {
      if (progress->CancelRequested()) return;
      const int total = progress->Total();
      const int done = progress->Done();
      dialog.setLabelText(CountText(label, done, total));
      // The bar is set directly: QProgressDialog::setValue on a modal dialog processes events
      // itself, inside this timer's call.
      if (total > 0 && bar != nullptr) {
        bar->setRange(0, total);
        bar->setValue(std::min(done, total));
      }
    });
    countTimer.start(kCountEveryMs);
  }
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
  countTimer.stop();
  dialog.hide();
}
