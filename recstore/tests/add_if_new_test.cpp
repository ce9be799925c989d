// AddDataIfNew through the exported entry, bound by name, on real SQLCipher files.
#include "recstore_support.h"

namespace {

using rstest::MakeRecord;
using rstest::Raw;

// Each test starts from a removed item.db, so the client's start creates it anew with the schema
// and indexes. AddDataIfNew is then taken from the bound library.
class AddIfNew : public ::testing::Test {
 protected:
  void SetUp() override {
    rstest::RemoveDb("item.db");
    store_ = std::make_unique<vorlix::RecstoreClient>();  // creates the database and its indexes
    add_ = (*store_)->AddDataIfNew;
    ASSERT_NE(add_, nullptr);
  }

  std::unique_ptr<vorlix::RecstoreClient> store_;
  decltype(&::AddDataIfNew) add_ = nullptr;
};

TEST_F(AddIfNew, TheSameResultIsStoredOnceAndAnyDifferentTextMakesANewRecord) {
  const TestRecord base = MakeRecord("CRP", "17", "12.500000", "2021/03/09 14:05:42", "",
                                     "2", "Plasma", "VX-2000");
  TestRecord r = base;
  r.ID = 99;  // ignored
  ASSERT_EQ(add_(&r), AddedNew);
  // The ID written back by the first add is the stored one that every later identical add must
  // return.
  const int id = r.ID;
  ASSERT_GT(id, 0);
  r = base;
  EXPECT_EQ(add_(&r), AlreadyStored);
  EXPECT_EQ(r.ID, id) << "the stored record's ID is written back";

  // One text changed at a time, each in its own field (quotes included): always a new record,
  // and each of these is then found again.
  int expected = 1;
  // Each pass replaces one field's text with a quote and a comment marker. The add must store it
  // as plain text, and a second add of the same record must find it and give back its ID.
  for (size_t offset : {offsetof(TestRecord, Analyte), offsetof(TestRecord, SampleNum),
                        offsetof(TestRecord, CheckData), offsetof(TestRecord, Unit),
                        offsetof(TestRecord, CheckTime), offsetof(TestRecord, SampleSource),
                        offsetof(TestRecord, SampleType), offsetof(TestRecord, MachineType)}) {
    SCOPED_TRACE(offset);
    TestRecord changed = base;
    char* field = reinterpret_cast<char*>(&changed) + offset;
    vorlix::CopyField(field, 32, "x'; --");
    EXPECT_EQ(add_(&changed), AddedNew);
    // Starting from the base record's 1, the eight passes make 9 stored records.
    ++expected;
    TestRecord again = changed;
    EXPECT_EQ(add_(&again), AlreadyStored);
    EXPECT_EQ(again.ID, changed.ID);
  }
  Raw raw(rstest::DbFile("item.db"));
  EXPECT_EQ(raw.Count("itemInfo"), expected);
  // Only the pass over MachineType brings a new machine text, so the table holds the base value
  // and that one.
  EXPECT_EQ(raw.Count("MachineTypeTable"), 2) << "lookup upkeep as OperaterData does it";
  EXPECT_EQ(raw.Count("AuditTable"), expected) << "one audit row per add, none for a check";
}

TEST_F(AddIfNew, TheCheckIsAnIndexedLookup) {
  TestRecord r = MakeRecord("CRP", "17", "12.5", "2021/03/09 14:05:42");
  ASSERT_EQ(add_(&r), AddedNew);
  Raw raw(rstest::DbFile("item.db"));
  std::vector<std::string> plan = raw.Rows(
      "explain query plan select ID from itemInfo where CheckTime='a' and SampleNum='b' and "
      "Analyte='c' and MachineType='d' and CheckData='e' and Unit='f' and SampleSource='g' and "
      "SampleType='h' limit 1;");
  // The plan must be a single step that uses the four-column index for the first four equalities;
  // the remaining four columns are compared on the rows it finds.
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_NE(plan[0].find("USING INDEX itemInfo_Record (CheckTime=? AND SampleNum=? AND Analyte=? AND MachineType=?)"),
            std::string::npos) << plan[0];
}

TEST_F(AddIfNew, FailuresAreReportedAndLogged) {
  // A null record fails before anything else is tried.
  EXPECT_EQ(add_(nullptr), AddFailed);
  store_.reset();
  rstest::RemoveDb("item.db");
  {
    FILE* f = fopen(rstest::DbFile("item.db").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("this is not a database, only text that is long enough to be read as a header.....", f);
    fclose(f);
  }
  // Binding the library directly skips the client's start, so the text file is not replaced by a
  // newly created database.
  vorlix::Binding<vorlix::RecstoreEntries> store;  // without InitSearch: the file stays as it is
  auto add = store->AddDataIfNew;
  ASSERT_NE(add, nullptr);
  const std::string before = rstest::ReadLog("Recstore");
  TestRecord r = MakeRecord("CRP", "17", "12.5", "2021/03/09 14:05:42");
  EXPECT_EQ(add(&r), AddFailed);
  EXPECT_EQ(r.ID, 0);
  // Only log text written after this add is counted, and the failure must appear in it exactly
  // once.
  const std::string log = rstest::ReadLog("Recstore").substr(before.size());
  EXPECT_EQ(rstest::CountOf(log, "AddDataIfNew"), 1) << log;
}

}  // namespace
