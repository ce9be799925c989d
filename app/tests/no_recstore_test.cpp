// The view without the record store library: searches list nothing, the model and completion
// lists stay empty, imported records are not listed, and Delete still clears the rows. Nothing
// is reported and nothing fails.
#include <QComboBox>
#include <QTest>

#include "app_test_support.h"
#include "program_folder.h"
#include "record_list_model.h"
#include "search_edit.h"
#include "vorlix_view.h"

namespace {

TEST(NoRecordStoreTest, ViewWorksWithoutStoredData) {
  vorlix::testing::RemoveLibrary("Recstore");
  apptest::App();
  apptest::ScriptedPrompt prompt;
  CVorlixView view;
  view.show();
  view.OnInitialUpdate();
  EXPECT_EQ(view.SearchStore().SearchData, nullptr);

  view.RunSearch();
  EXPECT_EQ(view.Model()->rowCount(), 0);
  EXPECT_EQ(view.ModelBox()->count(), 0);

  TestRecord read = apptest::MakeRecord("GLU", "S1", "5.5");
  view.OnRecord(&read);  // cannot be stored, so it gets no ID and is not listed
  QCoreApplication::processEvents();
  EXPECT_EQ(view.Model()->rowCount(), 0);

  QTest::mouseClick(view.ItemEdit(), Qt::LeftButton);
  QTest::keyClicks(view.ItemEdit(), "G");
  EXPECT_FALSE(view.ItemEdit()->Popup()->isVisible());

  // Rows listed otherwise can still be deleted from the list.
  for (int id = 1; id <= 3; ++id) {
    TestRecord r = apptest::MakeRecord("GLU", "S" + std::to_string(id), "1");
    r.ID = id;
    view.OnRecordFound(&r);
  }
  view.Model()->SetChecked(1, true);
  prompt.answers = {UserPrompt::AnswerYes};
  view.OnDelete();
  EXPECT_EQ(view.Model()->rowCount(), 2);
  EXPECT_EQ(prompt.Texts(), QStringList({"Delete data or not"}));
}

}  // namespace
