// Helper of the real-X test (run_x11_test.py), run on the test's X display:
//
//   x11_helper seed <n>        stores n records for today through the record store of the program
//                              folder this helper was copied into (record k: sample index
//                              "S-row<k>", item "IT-row<k>", time today 10:<10+k>:00)
//   x11_helper layout <w> <h>  lays out a main window of w x h and prints where its parts are,
//                              relative to the window's top left corner: "name x y w h" lines
//   x11_helper clipboard       prints the clipboard's text
//
// The layout comes from the program's own MainWindow class on the same display, fonts and
// style, so the pointer can be aimed at the real window's parts.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include <cstdio>
#include <cstring>
#include <string>

#include "records/record_list_view.h"
#include "search/search_panel.h"
#include "search/completion.h"
#include "vorlix/records.h"
#include "vorlix/recstore_client.h"
#include "window/main_window.h"

namespace {

int Seed(int count) {
  vorlix::RecstoreClient store;
  if (store->OperaterData == nullptr) return 1;
  const std::string today = QDate::currentDate().toString("yyyy/MM/dd").toStdString();
  for (int k = 1; k <= count; ++k) {
    const std::string tag = "row" + std::to_string(k);
    TestRecord r = {};
    vorlix::CopyField(r.Analyte, ("IT-" + tag).c_str());
    vorlix::CopyField(r.SampleNum, ("S-" + tag).c_str());
    vorlix::CopyField(r.CheckData, (std::to_string(k) + ".5").c_str());
    vorlix::CopyField(r.Unit, "mmol/L");
    vorlix::CopyField(r.CheckTime, (today + " 10:" + std::to_string(10 + k) + ":00").c_str());
    vorlix::CopyField(r.SampleSource, ("Src-" + tag).c_str());
    vorlix::CopyField(r.SampleType, ("Typ-" + tag).c_str());
    vorlix::CopyField(r.MachineType, "0201");
    store->OperaterData(nullptr, &r);
    if (r.ID == 0) return 1;
  }
  return 0;
}

void Print(const char* name, const QRect& r) {
  printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
}

QRect On(QWidget* window, QWidget* part) {
  return QRect(part->mapTo(window, QPoint(0, 0)), part->size());
}

int Layout(int width, int height) {
  MainWindow window;
  window.resize(width, height);
  window.show();
  window.InitialUpdate();
  window.resize(width, height);
  QApplication::processEvents();
  QMenuBar* bar = window.menuBar();
  const QRect systemTitle = bar->actionGeometry(bar->actions().at(0));
  Print("system-menu", QRect(bar->mapTo(&window, systemTitle.topLeft()), systemTitle.size()));
  QMenu* systemMenu = bar->actions().at(0)->menu();
  systemMenu->adjustSize();
  // Relative to the menu's own top left corner, which opens under the title.
  Print("close-item", systemMenu->actionGeometry(window.Command(32774)));
  Print("edit-button", On(&window, window.ToolBar()->widgetForAction(window.Command(32775))));
  Print("item-edit", On(&window, window.Panel()->ItemEdit()));
  Print("value-edit", On(&window, window.Panel()->ValueEdit()));
  Print("search-button", On(&window, window.Panel()->SearchButton()));
  Print("rows", On(&window, window.List()->viewport()));
  printf("row-height %d\n", window.List()->verticalHeader()->defaultSectionSize());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "seed") == 0) return Seed(atoi(argv[2]));
  QApplication app(argc, argv);
  if (argc >= 4 && strcmp(argv[1], "layout") == 0) return Layout(atoi(argv[2]), atoi(argv[3]));
  if (argc >= 2 && strcmp(argv[1], "clipboard") == 0) {
    printf("%s\n", QGuiApplication::clipboard()->text().toUtf8().constData());
    return 0;
  }
  fprintf(stderr, "usage: x11_helper seed <n> | layout <w> <h> | clipboard\n");
  return 2;
}
