// The record store without one of the libraries it binds: the features that need the missing
// library silently do nothing, and nothing crashes. Built once per missing library.
#include <sys/stat.h>

#include "recstore_support.h"

namespace {

class MissingLibrary : public ::testing::Environment {
 public:
  void SetUp() override { vorlix::testing::RemoveLibrary(MISSING_LIBRARY); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MissingLibrary);

TEST(MissingLibrary, EveryEntryRunsQuietly) {
  const vorlix::RecstoreClient store;
  ASSERT_TRUE(store.IsLoaded());
  TestRecord r = rstest::MakeRecord("GLU", "S1", "5.0", "2020/01/01 10:00:00");
  rstest::Records cb;
  store->OperaterData(&cb, &r);
  SearchCriteria c = {};
  vorlix::CopyField(c.Analyte, "GLU");
  store->SearchData(&cb, &c);
  rstest::List list;
  store->InitData(&list, LookupAnalyte);
  store->InitDataByName(&list, LookupAnalyte, "G");

  struct stat st;
  EXPECT_EQ(stat((vorlix::testing::ScratchFolder() + "db").c_str(), &st), 0)
      << "the db folder is created either way";
  const std::string missing = MISSING_LIBRARY;
  if (missing == "log") {
    // Everything works; no line is written anywhere.
    EXPECT_GT(r.ID, 0);
    EXPECT_EQ(cb.found.size(), 1u);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"GLU", "GLU"}));
    EXPECT_NE(stat((vorlix::testing::ScratchFolder() + "log/Recstore.log").c_str(), &st), 0);
  } else {
    // No database component: nothing stored, found or listed, and no database file.
    EXPECT_EQ(r.ID, 0);
    EXPECT_TRUE(cb.inserted.empty());
    EXPECT_TRUE(cb.found.empty());
    EXPECT_TRUE(list.calls.empty());
    EXPECT_NE(stat(rstest::DbFile("item.db").c_str(), &st), 0);
  }
}

}  // namespace
