// The program without the record store library: searches list nothing, the model and completion
// lists stay empty, imported records are not listed, and Delete still clears the rows. Nothing
// is reported and nothing fails.
#include <QComboBox>
#include <QTest>

#include "app_test_support.h"
#include "commands/record_commands.h"
#include "program_folder.h"
#include "records/record_list_model.h"
#include "search/search_panel.h"
#include "search/completion.h"
#include "window/main_window.h"

namespace {

TEST(NoRecordStoreTest, WindowWorksWithoutStoredData) {
  vorlix::testing::RemoveLibrary("Recstore");
  apptest::App();
  apptest::ScriptedPrompt prompt;
  MainWindow window;
  window.show();
  RecordCommands& commands = window.Commands();
  commands.ConnectLibraries();
  EXPECT_EQ(commands.SearchStore()->SearchData, nullptr);

  commands.RunSearch();
  EXPECT_EQ(commands.Model()->rowCount(), 0);
  EXPECT_EQ(window.Panel()->ModelBox()->count(), 0);

  TestRecord read = apptest::MakeRecord("GLU", "S1", "5.5");
  commands.OnRecord(&read);  // cannot be stored, so it gets no ID and is not listed
  QCoreApplication::processEvents();
  EXPECT_EQ(commands.Model()->rowCount(), 0);

  QTest::mouseClick(window.Panel()->ItemEdit(), Qt::LeftButton);
  QTest::keyClicks(window.Panel()->ItemEdit(), "G");
  EXPECT_FALSE(window.Panel()->ItemEdit()->Popup()->isVisible());

  // Rows listed otherwise can still be deleted from the list.
  for (int id = 1; id <= 3; ++id) {
    TestRecord r = apptest::MakeRecord("GLU", "S" + std::to_string(id), "1");
    r.ID = id;
    commands.OnRecordFound(&r);
  }
  commands.Model()->SetChecked(1, true);
  prompt.answers = {UserPrompt::AnswerYes};
  commands.OnDelete();
  EXPECT_EQ(commands.Model()->rowCount(), 2);
  EXPECT_EQ(prompt.Texts(), QStringList({"Delete data or not"}));
}

}  // namespace
