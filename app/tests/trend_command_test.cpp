// The Trend command of the main window: it opens the chart of the listed records of the selected
// row's item, shows the window again with the list as it is now, and a point clicked in the chart
// selects that record's row.
#include <QAction>
#include <QComboBox>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTest>

#include "app_test_support.h"
#include "commands/record_commands.h"
#include "records/record_list_view.h"
#include "texts.h"
#include "trend/trend_chart_view.h"
#include "trend/trend_window.h"
#include "window/main_window.h"

using apptest::MakeRecord;

namespace {

constexpr int kTrend = 32785;

struct TrendCommandTest : ::testing::Test {
  void SetUp() override {
    apptest::App();
    window = std::make_unique<MainWindow>();
    window->resize(1100, 600);
    window->show();
    commands = &window->Commands();
    commands->ConnectLibraries();
  }
  void TearDown() override { window.reset(); }

  void List(const char* item, const char* value, const char* time, int id) {
    TestRecord record = MakeRecord(item, "S" + std::to_string(id), value, time);
    record.ID = id;
    commands->OnRecordFound(&record);
  }

  std::unique_ptr<MainWindow> window;
  RecordCommands* commands = nullptr;
};

TEST_F(TrendCommandTest, EmptyListSaysSoAndOpensNothing) {
  apptest::ScriptedPrompt prompt;
  window->Command(kTrend)->trigger();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, texts::kNoData);
  EXPECT_EQ(window->Trend(), nullptr);
}

TEST_F(TrendCommandTest, OpensTheSelectedItemAndAClickedPointSelectsItsRow) {
  apptest::ScriptedPrompt prompt;
  List("GLU", "5.1", "2026/01/01 08:00:00", 11);
  List("TC", "4.0", "2026/01/01 09:00:00", 12);
  List("GLU", "5.5", "2026/01/02 08:00:00", 13);
  List("GLU", "4.9", "2026/01/03 08:00:00", 14);
  List("TC", "4.4", "2026/01/02 09:00:00", 15);
  RecordListView* list = window->List();
  list->selectRow(1);  // TC

  window->Command(kTrend)->trigger();
  TrendWindow* trend = window->Trend();
  ASSERT_NE(trend, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(trend));
  EXPECT_TRUE(trend->isWindow());
  EXPECT_EQ(trend->Model().Item(), "TC");
  EXPECT_EQ(trend->ValueSeries()->count(), 2);
  EXPECT_EQ(trend->ItemBox()->count(), 2);

  // The chart's second TC point is the record in row 4.
  trend->ShowItem("GLU");
  TrendChartView* view = trend->ChartView();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->PositionOf(1).toPoint());
  EXPECT_EQ(list->SelectedRow(), 2);

  // The list changed under the open chart: a search listed the records again in another order.
  // The row reported for the record is found by its ID.
  commands->OnRefresh(0);
  List("GLU", "4.9", "2026/01/03 08:00:00", 14);
  List("GLU", "5.5", "2026/01/02 08:00:00", 13);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->PositionOf(1).toPoint());
  EXPECT_EQ(list->SelectedRow(), 1);
  // A record no longer listed selects nothing else.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->PositionOf(0).toPoint());
  EXPECT_EQ(list->SelectedRow(), 1);

  // The command again shows the same window with the list as it is now.
  window->Command(kTrend)->trigger();
  EXPECT_EQ(window->Trend(), trend);
  EXPECT_EQ(trend->Model().Item(), "GLU");
  EXPECT_EQ(trend->ValueSeries()->count(), 2);

  trend->close();  // deletes itself
  QTest::qWait(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window->Trend(), nullptr);
}

}  // namespace
