// AutoImport from the simulated instrument (both models of the shipped demo scenario): records
// reach the list from the reader threads while the window stays usable, a search in between
// rebuilds the list, commands that rewrite rows never interleave with arriving records, and
// closing the window during an import joins the readers.

#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

#include "app_test_support.h"
#include "hid_read.h"
#include "program_folder.h"
#include "commands/record_commands.h"
#include "records/record_hand_off.h"
#include "records/record_list_model.h"

namespace {

// Results stored in the demo scenario: 36 of model 0201 and 30 of model 0101.
constexpr size_t kDemoResults = 66;

struct AutoImportTest : ::testing::Test {
  static void SetUpTestSuite() {
    apptest::App();
    ASSERT_TRUE(vorlix::testing::CopyFromDist("items/items.xml"));
    const std::string scenario = vorlix::testing::DistFolder() + "sim/demo.scenario";
    setenv("VORLIX_HID_SIM", scenario.c_str(), 1);
  }
  void SetUp() override {
    commands = std::make_unique<RecordCommands>();
    // The demo results are from 2021.
    commands->SetCriteriaSource([] {
      PanelTexts texts = apptest::LastThirtyDays();
      texts.startDate = "2021/01/01";
      return texts;
    });
    commands->ConnectLibraries();
  }

  // Rows and m_RowRecords agree: keys are 0..n-1, each row shows its record, no ID twice.
  void ExpectListAndIndexAgree() {
    const RecordListModel* model = commands->Model();
    ASSERT_EQ(commands->RowRecords().size(), static_cast<size_t>(model->rowCount()));
    std::set<int> ids;
    int expectedRow = 0;
    for (const auto& [row, record] : commands->RowRecords()) {
      EXPECT_EQ(row, expectedRow++);
      EXPECT_EQ(model->Text(row, RecordListModel::ColumnNumber), QString::number(row + 1));
      EXPECT_EQ(model->Text(row, RecordListModel::ColumnTime), QString::fromUtf8(record->CheckTime));
      EXPECT_EQ(model->Text(row, RecordListModel::ColumnAnalyte), QString::fromUtf8(record->Analyte));
      EXPECT_TRUE(ids.insert(record->ID).second) << "ID " << record->ID << " listed twice";
    }
  }

  std::unique_ptr<RecordCommands> commands;
};

TEST_F(AutoImportTest, ImportFillsTheListAndASearchInBetweenRebuildsIt) {
  const size_t storedBefore = apptest::StoredRecords().size();
  commands->OnAutoImport();
  ASSERT_TRUE(apptest::WaitFor([&] { return commands->Model()->rowCount() >= 10; }, 30000));

  commands->RunSearch();  // empties the list and lists what is stored so far
  const int searched = commands->Model()->rowCount();
  EXPECT_GE(searched, 10);
  ExpectListAndIndexAgree();

  ASSERT_TRUE(apptest::WaitFor(
      [&] { return apptest::StoredRecords().size() == storedBefore + kDemoResults; }, 60000));
  ASSERT_TRUE(apptest::WaitFor([&] {
    return commands->HandOff().Pending() == 0 &&
           commands->Model()->rowCount() == static_cast<int>(storedBefore + kDemoResults);
  }));
  ExpectListAndIndexAgree();
  // Everything stored is listed once: the search results first, later records after them.
  std::set<int> listed;
  for (const auto& entry : commands->RowRecords()) listed.insert(entry.second->ID);
  for (const TestRecord& stored : apptest::StoredRecords()) EXPECT_EQ(listed.count(stored.ID), 1u);
}

TEST_F(AutoImportTest, RecordsArrivingDuringDeleteWaitUntilItIsDone) {
  apptest::ScriptedPrompt prompt;
  commands->RunSearch();
  const int before = commands->Model()->rowCount();
  ASSERT_GT(before, 2);
  commands->Model()->SetChecked(0, true);
  commands->Model()->SetChecked(2, true);

  commands->OnAutoImport();
  int rowsDuringQuestion = -1;
  size_t waitingRecords = 0;
  prompt.answers = {UserPrompt::AnswerYes};
  prompt.onQuestion = [&] {
    // While the question is open, records keep arriving but the list does not change.
    apptest::WaitFor([&] { return commands->HandOff().Pending() >= 3; }, 30000);
    rowsDuringQuestion = commands->Model()->rowCount();
    waitingRecords = commands->HandOff().Pending();
  };
  commands->OnDelete();
  EXPECT_EQ(rowsDuringQuestion, before);
  EXPECT_GE(waitingRecords, 3u);
  EXPECT_EQ(commands->Model()->rowCount(), before - 2);  // rebuilt before anything was appended
  ExpectListAndIndexAgree();

  ASSERT_TRUE(apptest::WaitFor([&] { return commands->Model()->rowCount() > before - 2; }));
  ExpectListAndIndexAgree();
  commands->FirstReader()->Stop();
  commands->SecondReader()->Stop();
}

TEST_F(AutoImportTest, ClosingDuringAnImportJoinsTheReaders) {
  commands->OnAutoImport();
  ASSERT_TRUE(apptest::WaitFor([&] { return commands->Model()->rowCount() >= 2; }, 30000));
  QElapsedTimer timer;
  timer.start();
  commands.reset();  // stops and joins both reader threads; records still queued are dropped
  EXPECT_LT(timer.elapsed(), 10000);
  QCoreApplication::processEvents();
}

TEST_F(AutoImportTest, ASecondImportStoresNothingTwiceAndSaysSo) {
  QString status;
  QObject::connect(commands.get(), &RecordCommands::readStatusChanged,
                   [&](const QString& text) { status = text; });
  const QString secondEnd =
      "Instrument 0201: 36 results read, 0 new, 36 already stored; "
      "Instrument 0101: 30 results read, 0 new, 30 already stored";
  commands->OnAutoImport();
  ASSERT_TRUE(apptest::WaitFor([&] { return status.startsWith("Instrument 0201: 36 results read") &&
                                            status.contains("Instrument 0101: 30 results read"); },
                               60000)) << status.toStdString();
  const size_t stored = apptest::StoredRecords().size();
  commands->OnAutoImport();
  EXPECT_TRUE(apptest::WaitFor([&] { return status.startsWith("Reading instrument 0201"); }))
      << status.toStdString();
  ASSERT_TRUE(apptest::WaitFor([&] { return status == secondEnd; }, 60000)) << status.toStdString();
  EXPECT_EQ(apptest::StoredRecords().size(), stored);
  std::set<std::string> distinct;
  for (const TestRecord& r : apptest::StoredRecords()) {
    distinct.insert(std::string(r.Analyte) + '|' + r.SampleNum + '|' + r.CheckData + '|' + r.Unit +
                    '|' + r.CheckTime + '|' + r.SampleSource + '|' + r.SampleType + '|' + r.MachineType);
  }
  EXPECT_EQ(distinct.size(), stored) << "no result is stored twice";
}

}  // namespace
