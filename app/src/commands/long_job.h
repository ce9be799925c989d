// Running a long library call (a spreadsheet import or export) off the window thread.
#pragma once

#include <functional>

class QString;
class QWidget;

// Runs `work` on a worker thread and returns when it has finished. Meanwhile the window thread
// keeps handling events (painting, device records) and, after a short moment, shows a
// window-modal busy dialog with `label`, which keeps the user from starting other commands.
// `work` must not touch widgets.
void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work);
