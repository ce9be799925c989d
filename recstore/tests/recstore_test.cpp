// The record store through its exported entries, bound by name as the program binds it, on real
// SQLCipher files. The database component is its test build, which records the statements it
// runs and can fail chosen ones.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "locales.h"
#include "recstore_support.h"

namespace {

using rstest::List;
using rstest::ListCall;
using rstest::MakeRecord;
using rstest::Raw;
using rstest::Records;

// Runs once before any test and switches the store to the test build of the database component,
// which records the statements it runs and can fail chosen ones; if the switch fails, the global
// setup fails.
class TestDatabaseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(vorlix::testing::UseTestDatabase()); }
};
// Registered during static initialisation so it is in place before any test runs; googletest takes
// ownership of the environment object.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestDatabaseEnvironment);

// The store writes to its own log and, for some entries, to the program's log named after the test
// binary, so the tests search both together.
std::string AllLogs() { return rstest::ReadLog("Recstore") + rstest::ReadLog("recstore_test"); }

class RecordStore : public ::testing::Test {
 protected:
  // The old item.db goes before the client is made, because binding runs the schema set-up on
  // whatever file is there; with the file gone, each test starts on an empty database with a fresh
  // schema.
  void SetUp() override {
    rstest::RemoveDb("item.db");
    store_ = std::make_unique<vorlix::RecstoreClient>();
    ASSERT_TRUE(store_->IsLoaded());
    // Drains the statements recorded while the schema was created, so a test's later
    // TakeStatements returns only what that test caused.
    vorlix::testing::TakeStatements();
    vorlix::testing::FailStatementsWith("");
  }
  // Clears any failure pattern even when a test ended early on a failed assertion, so the next
  // test does not inherit injected failures.
  void TearDown() override { vorlix::testing::FailStatementsWith(""); }

  // The record is taken by value; OperaterData writes the new row's ID into it, or leaves 0 when
  // nothing was stored, and that is returned.
  int Add(TestRecord r) {
    S().OperaterData(nullptr, &r);
    return r.ID;
  }

  std::vector<TestRecord> Search(const char* analyte, const char* sampleNum, const char* start,
                                 const char* end, const char* op = "", const char* value = "") {
    // Starts from a zeroed struct so every field not copied below is an empty string; an empty
    // operator or value sets no value condition.
    SearchCriteria c = {};
    vorlix::CopyField(c.Analyte, analyte);
    vorlix::CopyField(c.SampleNum, sampleNum);
    vorlix::CopyField(c.StartDate, start);
    vorlix::CopyField(c.EndDate, end);
    vorlix::CopyField(c.CompareOp, op);
    vorlix::CopyField(c.CompareValue, value);
    Records out;
    S().SearchData(&out, &c);
    return out.found;
  }

  // The store's entries.
  const vorlix::RecstoreEntries& S() const { return **store_; }

  // Reset by the locale test to bind again under another locale; all entries go through it via
  // S().
  std::unique_ptr<vorlix::RecstoreClient> store_;
};

TEST_F(RecordStore, FirstStartCreatesTheSchemaAndLaterStartsChangeNothing) {
  Raw raw(rstest::DbFile("item.db"));
  EXPECT_EQ(raw.Rows("select name from sqlite_master where type='table' and name not like "
                     "'sqlite_%' order by name"),
            (std::vector<std::string>{"AnalyteTable", "AuditRecordTable", "AuditTable",
                                      "MachineTypeTable", "SampleNumTable",
                                      "SampleSourceTable", "SampleTypeTable", "UitTable",
                                      "itemInfo"}));
  EXPECT_EQ(raw.Rows("select sql from sqlite_master where name='itemInfo'")[0],
            "CREATE TABLE itemInfo(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT, "
            "SampleNum TEXT,CheckData TEXT ,Unit TEXT,CheckTime TEXT,SampleSource TEXT,"
            "SampleType TEXT,MachineType TEXT)");

  // The logs persist across tests, so the count is taken before the second start and compared as a
  // difference.
  const int before = rstest::CountOf(AllLogs(), "InitSearch Create");
  vorlix::RecstoreClient second;  // binds again and runs InitSearch on the complete database
  const std::string statements = vorlix::testing::TakeStatements();
  // On the complete database only one create statement runs: the first fails because itemInfo
  // already exists, and that is the single new log line checked below.
  EXPECT_EQ(rstest::CountOf(statements, "create table"), 1) << statements;
  EXPECT_EQ(rstest::CountOf(AllLogs(), "InitSearch Create"), before + 1);
  EXPECT_NE(AllLogs().find("InitSearch Create table itemInfo already exists"), std::string::npos);
}

TEST_F(RecordStore, MissingLookupTableStaysMissingAndEarlierLookupValuesStay) {
  {
    Raw raw(rstest::DbFile("item.db"));
    // Dropped through a separate connection that is closed at the end of the block, before the
    // store binds again.
    raw.Exec("drop table SampleTypeTable");
  }
  vorlix::RecstoreClient again;
  Raw raw(rstest::DbFile("item.db"));
  // Count gives -1 when the select fails, so this shows the second start did not recreate the
  // dropped table.
  EXPECT_EQ(raw.Count("SampleTypeTable"), -1);

  TestRecord r = MakeRecord("GLU", "S1", "5.1", "2021/03/09 14:05:42");
  Records cb;
  S().OperaterData(&cb, &r);
  // Lookup inserts run one after another and stop at the first failing statement; nothing already
  // inserted is undone, and the record itself is never stored.
  EXPECT_EQ(r.ID, 0);
  EXPECT_TRUE(cb.inserted.empty());
  EXPECT_EQ(raw.Count("itemInfo"), 0);
  EXPECT_EQ(raw.Count("AnalyteTable"), 1);  // stored before the failing statement
  EXPECT_EQ(raw.Count("SampleSourceTable"), 1);
  EXPECT_EQ(raw.Count("MachineTypeTable"), 0);  // after it
  EXPECT_NE(AllLogs().find("OperaterData no such table: SampleTypeTable"), std::string::npos);
}

TEST_F(RecordStore, AddReviseDeleteKeepTheLookupTables) {
  Raw raw(rstest::DbFile("item.db"));
  Records cb;
  TestRecord a = MakeRecord("GLU", "S1", "5.1", "2021/03/09 14:05:42");
  S().OperaterData(&cb, &a);
  EXPECT_GT(a.ID, 0);
  EXPECT_EQ(cb.inserted, std::vector<int>{a.ID});
  TestRecord b = MakeRecord("GLU", "S2", "6.0", "2021/03/09 14:06:00");
  S().OperaterData(&cb, &b);
  // Consecutive because itemInfo uses AUTOINCREMENT and no other row was added between the two
  // calls.
  EXPECT_EQ(b.ID, a.ID + 1);
  EXPECT_EQ(raw.Count("itemInfo"), 2);
  EXPECT_EQ(raw.Count("AnalyteTable"), 1);  // GLU known after the first add
  EXPECT_EQ(raw.Count("SampleNumTable"), 2);
  EXPECT_EQ(raw.Count("UitTable"), 1);

  // A record of empty texts is added as a row of empty texts, and no lookup row.
  TestRecord empty = {};
  // A zero ID means an insert, even when every text is empty.
  S().OperaterData(nullptr, &empty);
  EXPECT_GT(empty.ID, b.ID);
  EXPECT_EQ(raw.Rows("select Analyte||SampleNum||CheckData||Unit||CheckTime||SampleSource||"
                     "SampleType||MachineType from itemInfo where ID=" +
                     std::to_string(empty.ID)),
            std::vector<std::string>{""});
  EXPECT_EQ(raw.Count("AnalyteTable"), 1);

  // Revising only the item changes that column alone; the new item enters its lookup list.
  TestRecord rename = {};
  // A nonzero ID with some texts set is a revision that writes only the non-empty fields; the
  // unchanged SampleNum, CheckData and Unit below show this.
  rename.ID = a.ID;
  vorlix::CopyField(rename.Analyte, "Glucose");
  S().OperaterData(&cb, &rename);
  EXPECT_EQ(cb.updated, std::vector<int>{a.ID});
  EXPECT_EQ(raw.Rows("select Analyte, SampleNum, CheckData, Unit from itemInfo where ID=" +
                     std::to_string(a.ID)),
            std::vector<std::string>{"Glucose|S1|5.1|mmol/L"});
  EXPECT_EQ(raw.Count("AnalyteTable"), 2);
  // The exact text, spacing included, is what the component recorded for the update.
  EXPECT_NE(vorlix::testing::TakeStatements().find(
                "update itemInfo set Analyte ='Glucose'  where ID=" + std::to_string(a.ID)),
            std::string::npos);

  // Deleting: an ID that does not exist is silent; an existing one goes, its lookups stay.
  TestRecord gone = {};
  gone.ID = 9999;
  // A nonzero ID with every text empty is a delete; a missing ID deletes nothing and raises no
  // error.
  S().OperaterData(&cb, &gone);
  gone.ID = b.ID;
  S().OperaterData(&cb, &gone);
  // Three rows (a, b, empty) less b leaves 2; SampleNumTable keeps S2, and deletes do not call
  // OnUpdated, so updated still holds only the rename.
  EXPECT_EQ(raw.Count("itemInfo"), 2);
  EXPECT_EQ(raw.Count("SampleNumTable"), 2);
  EXPECT_EQ(cb.updated.size(), 1u);
}

TEST_F(RecordStore, SearchBuildsTheStatementAndMatchesEachCondition) {
  Add(MakeRecord("GLU", "S1", "4.90", "2016/10/01 00:00:00"));
  Add(MakeRecord("GLU", "S2", "10", "2016/10/19 23:59:59"));
  Add(MakeRecord("GLU", "S3", "5.5", "2016/10/20 00:00:00"));
  Add(MakeRecord("TC", "S1", "3.2", "2016/10/05 08:00:00"));
  vorlix::testing::TakeStatements();

  auto found = Search("GLU", "", "2016/10/01", "2016/10/19");
  // The dates are widened to whole days, 00:00:00 for the start and 23:59:59 for the end, so S2 at
  // 23:59:59 on the 19th is in and S3 at midnight on the 20th is out.
  EXPECT_EQ(vorlix::testing::TakeStatements(),
            "select * from itemInfo WHERE Analyte ='GLU' AND CheckTime>='2016/10/01 00:00:00' "
            "AND CheckTime<='2016/10/19 23:59:59' ;\n");
  ASSERT_EQ(found.size(), 2u);
  // Results come in row order, so S1 (added first) is found[0].
  EXPECT_STREQ(found[0].SampleNum, "S1");
  EXPECT_STREQ(found[1].CheckData, "10");
  EXPECT_STREQ(found[1].Unit, "mmol/L");
  EXPECT_STREQ(found[1].MachineType, "0101");
  EXPECT_GT(found[0].ID, 0);

  struct Case {
    const char* name;
    const char* analyte;
    const char* sampleNum;
    const char* start;
    const char* end;
    const char* op;
    const char* value;
    size_t count;
  };
  // Traces: one day on 10/05 finds only TC; S1 is both GLU and TC; below 5 among GLU keeps 4.90,
  // since 10 and 5.5 compare as numbers; not 10 keeps 4.90 and 5.5; at least 5.5 over every
  // analyte keeps 10 and 5.5; an operator without a value finds all three GLU.
  const Case cases[] = {
      {"one day", "", "", "2016/10/05", "2016/10/05", "", "", 1},
      {"sample index", "", "S1", "", "", "", "", 2},
      {"below 5 matches 4.90 not 10", "GLU", "", "", "", "<", "5", 1},
      {"not equal", "GLU", "", "", "", "!=", "10", 2},
      {"at least 5.5", "", "", "", "", ">=", "5.5", 2},
      {"operator without value sets no condition", "GLU", "", "", "", "<", "", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(c.analyte, c.sampleNum, c.start, c.end, c.op, c.value).size(), c.count)
        << c.name;
  }
  // Conditions are joined so that none leaves a trailing AND before the semicolon.
  EXPECT_EQ(vorlix::testing::TakeStatements().find("AND;"), std::string::npos);
}

TEST_F(RecordStore, ValueSearchesReadFractionsInEveryLocale) {
  Add(MakeRecord("GLU", "S1", "4.90", "2016/10/01 10:00:00"));
  Add(MakeRecord("GLU", "S2", "5.5", "2016/10/01 11:00:00"));
  // The de_DE locale uses a comma as its decimal separator; the searches must still read "4.95"
  // with a dot.
  for (const char* name : {"C", "C.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    vorlix::testing::ScopedLocale locale(name);
    // A locale the system lacks is skipped rather than failed.
    if (!locale.ok()) continue;
    EXPECT_EQ(Search("GLU", "", "", "", "<", "4.95").size(), 1u);
    EXPECT_EQ(Search("GLU", "", "", "", ">=", "5.5").size(), 1u);
    // Matches the stored "4.90", so equality is numeric rather than textual.
    EXPECT_EQ(Search("GLU", "", "", "", "=", "4.9").size(), 1u);
    // A comma is no decimal point in a stored value, whatever the locale.
    EXPECT_TRUE(Search("GLU", "", "", "", "<", "4,95").empty());
  }
}

// The program folder's name is bytes on the file system, whatever the locale makes of them: a
// folder named in GB2312 holds its database under a GB2312 locale too. The test runs itself
// again from such a folder.
TEST_F(RecordStore, ProgramFolderNamedInTheLocalesCodePage) {
  // Set only by the command built below, so this branch runs in the child started from the new
  // folder.
  if (getenv("VORLIX_TEST_WIDE_FOLDER") != nullptr) {
    vorlix::testing::ScopedLocale locale("zh_CN.GB2312");
    if (!locale.ok()) GTEST_SKIP() << "no GB2312 locale";
    // A new client is bound after the locale is set, so the store opens its folder and database
    // while GB2312 is in effect.
    store_ = std::make_unique<vorlix::RecstoreClient>();
    Add(MakeRecord("GLU", "S1", "4.9", "2016/10/01 10:00:00"));
    EXPECT_EQ(Search("GLU", "", "2016/10/01", "2016/10/01").size(), 1u);
    struct stat st;
    EXPECT_EQ(stat((vorlix::ProgramFolder() + "db/item.db").c_str(), &st), 0);
    return;
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(vorlix::ProgramFolder()) / "\xD6\xD0\xCE\xC4";  // "中文"
  // Each entry in bin is linked to the same target, so the child binds the same libraries from
  // inside the new folder.
  fs::create_directories(folder / "bin");
  for (const auto& entry : fs::directory_iterator(fs::path(vorlix::ProgramFolder()) / "bin")) {
    fs::create_symlink(fs::read_symlink(entry.path()), folder / "bin" / entry.path().filename());
  }
  const fs::path self = fs::read_symlink("/proc/self/exe");
  // A hard link puts the test binary itself inside the new folder, so the child runs from there.
  fs::create_hard_link(self, folder / self.filename());
  // The child gets the marker variable, a scratch folder inside the new folder, and a filter so it
  // runs only this test.
  const std::string command = "VORLIX_TEST_WIDE_FOLDER=1 VORLIX_TEST_SCRATCH='" +
                              folder.string() + "' '" + (folder / self.filename()).string() +
                              "' --gtest_filter=RecordStore.ProgramFolderNamedInTheLocalesCodePage";
  // RunCommand gives the child's exit status; googletest exits nonzero when a test fails.
  EXPECT_EQ(vorlix::testing::RunCommand(command), 0);
}

TEST_F(RecordStore, EmptyCriteriaAndInvalidComparisonsDeliverNothing) {
  Add(MakeRecord("GLU", "S1", "4.9", "2016/10/01 10:00:00"));
  EXPECT_TRUE(Search("", "", "", "").empty());
  // Criteria with no condition at all send no statement and log an open error instead.
  EXPECT_NE(AllLogs().find("SearchData data open error SearchData"), std::string::npos);
  vorlix::testing::TakeStatements();
  const char* const badOps[] = {"<>", "= 1 or 1", "like", ";"};
  // Anything but the known comparison operators is refused before a statement is built.
  for (const char* op : badOps) EXPECT_TRUE(Search("GLU", "", "", "", op, "1").empty()) << op;
  // Values that do not parse as finite numbers are refused too; "1e999" overflows.
  const char* const badValues[] = {"abc", "1 or 1=1", "nan", "5;", "1e999"};
  for (const char* value : badValues) {
    EXPECT_TRUE(Search("GLU", "", "", "", "<", value).empty()) << value;
  }
  // None of them reached the database.
  EXPECT_EQ(vorlix::testing::TakeStatements(), "");
  // Spaces around the number are accepted: 4.9 < 5 gives the one record.
  EXPECT_EQ(Search("GLU", "", "", "", "<", " 5 ").size(), 1u);
}

TEST_F(RecordStore, HostileTextsAreStoredAndFoundAsTheyAre) {
  const char* const texts[] = {
      "O'Brien", "x'); drop table itemInfo; --", "''", "a' or '1'='1", "100%_\\",
      "\xE8\xA1\x80\xE7\xB3\x96 'quoted'",
  };
  Raw raw(rstest::DbFile("item.db"));
  for (const char* text : texts) {
    // The same text goes into every field, so each field's quoting is exercised in the insert, the
    // lookup inserts and the search.
    TestRecord r = MakeRecord(text, text, "1.0", "2020/01/01 00:00:00", text, text, text, text);
    Records cb;
    S().OperaterData(&cb, &r);
    ASSERT_GT(r.ID, 0) << text;
    auto found = Search(text, text, "", "");
    // Exactly one row per text shows that "100%_\\" is matched as it stands and not as a pattern.
    ASSERT_EQ(found.size(), 1u) << text;
    EXPECT_STREQ(found[0].Analyte, text);
    EXPECT_STREQ(found[0].SampleType, text);

    // A revision with the text changes the one row, and the text is its value.
    TestRecord revise = {};
    revise.ID = r.ID;
    vorlix::CopyField(revise.CheckData, text);
    S().OperaterData(&cb, &revise);
    EXPECT_EQ(raw.Rows("select CheckData from itemInfo where ID=" + std::to_string(r.ID)),
              std::vector<std::string>{text});
  }
  // Six texts, six rows; the six distinct texts also give six AnalyteTable rows.
  EXPECT_EQ(raw.Count("itemInfo"), 6);
  EXPECT_EQ(raw.Count("AnalyteTable"), 6);

  // Completion with a quote in the prefix finds the entry.
  List list;
  // The quote in the prefix is matched literally; no other stored analyte starts with "O'B" in any
  // case.
  S().InitDataByName(&list, LookupAnalyte, "O'B");
  EXPECT_EQ(list.Texts(), std::vector<std::string>{"O'Brien"});
  // Standards look-ups with quotes neither fail nor find anything.
  rstest::RemoveDb("stand.db");
  char buffer[32] = "untouched";
  S().LoadItemDataByStandName(buffer, sizeof(buffer), "x' or '1'='1", "y' or '1'='1");
  EXPECT_STREQ(buffer, "untouched");
}

TEST_F(RecordStore, LookupListsAndCompletion) {
  Add(MakeRecord("GLU", "2021A01", "1", "t", "mmol/L", "Ward 3", "Serum", "0101"));
  Add(MakeRecord("GLUC", "2021A02", "1", "t", "mg/dL", "Ward 3", "Plasma", "0201"));
  Add(MakeRecord("TC", "2021B01", "1", "t", "mmol/L", "ICU", "Serum", "0101"));

  // Indexed by kind: analyte, sample number, unit, source, type, machine. Repeated values
  // ("mmol/L", "Ward 3", "Serum", "0101") appear once.
  const std::vector<std::string> whole[] = {
      {"GLU", "GLUC", "TC"}, {"2021A01", "2021A02", "2021B01"}, {"mmol/L", "mg/dL"},
      {"Ward 3", "ICU"},     {"Serum", "Plasma"},                {"0101", "0201"},
  };
  // Without the standards file the unit list holds only the stored units.
  rstest::RemoveDb("stand.db");
  for (int kind = 0; kind <= 5; ++kind) {
    List list;
    S().InitData(&list, kind);
    EXPECT_EQ(list.Texts(), whole[kind]) << "kind " << kind;
    ASSERT_FALSE(list.calls.empty());
    // Every non-empty list ends with one extra call: the same kind, a null text and end set to 1;
    // all earlier calls have end 0.
    EXPECT_EQ(list.calls.back(), (ListCall{kind, "", true, 1})) << "kind " << kind;
    for (size_t i = 0; i + 1 < list.calls.size(); ++i) EXPECT_EQ(list.calls[i].end, 0);
  }
  List none;
  // Kinds outside 0 to 5 produce no call, not even the end marker.
  S().InitData(&none, 6);
  S().InitData(&none, -1);
  EXPECT_TRUE(none.calls.empty());

  struct Prefix {
    int kind;
    const char* prefix;
    std::vector<std::string> texts;
  };
  // "2021_0" matches both "2021A0..." and "2021B0..." because the prefix goes into LIKE unescaped.
  const Prefix prefixes[] = {
      {LookupAnalyte, "GL", {"GLU", "GLUC"}},
      {LookupAnalyte, "gl", {"GLU", "GLUC"}},  // LIKE ignores ASCII case
      {LookupSampleNum, "2021A", {"2021A01", "2021A02"}},
      {LookupSampleNum, "", {"2021A01", "2021A02", "2021B01"}},
      {LookupSampleNum, "2021_0", {"2021A01", "2021A02", "2021B01"}},  // _ is a wildcard
      {LookupSampleSource, "IC", {"ICU"}},
      {LookupSampleType, "P", {"Plasma"}},
      {LookupMachineType, "02", {"0201"}},
  };
  for (const Prefix& p : prefixes) {
    List list;
    S().InitDataByName(&list, p.kind, p.prefix);
    EXPECT_EQ(list.Texts(), p.texts) << p.prefix;
    // One call per text plus the end marker.
    EXPECT_EQ(list.calls.size(), p.texts.size() + 1) << p.prefix;
  }
  List nothing;
  S().InitDataByName(&nothing, LookupAnalyte, "XYZ");
  // Unit completion gets no calls even though "mmol/L" and "mg/dL" are stored.
  S().InitDataByName(&nothing, LookupUnit, "m");
  EXPECT_TRUE(nothing.calls.empty());

  // The log line names the kind and the value last sent.
  EXPECT_NE(AllLogs().find("InitData Open Success emType=5 info.sendData=0201!"),
            std::string::npos);
}

TEST_F(RecordStore, EmptyListSendsNoCallAtAll) {
  List list;
  // On a fresh database both lists are empty, and an empty list gets no end marker.
  S().InitData(&list, LookupMachineType);
  S().InitDataByName(&list, LookupAnalyte, "");
  EXPECT_TRUE(list.calls.empty());
}

TEST_F(RecordStore, UnitsStartWithTheStandardsUnits) {
  ASSERT_TRUE(vorlix::testing::CopyFromDist("db/stand.db"));
  Add(MakeRecord("GLU", "S1", "1", "t", "mmol/L"));
  Add(MakeRecord("GLU", "S2", "1", "t", "IU/mL"));
  List list;
  S().InitData(&list, LookupUnit);
  Raw stand(rstest::DbFile("stand.db"), "oqppkot_fxybk");
  // The expected order is the standards units first, as stored in standUnit, then the record units
  // in the order they were added.
  std::vector<std::string> expected = stand.Rows("select unitName from standUnit");
  ASSERT_FALSE(expected.empty());
  expected.push_back("mmol/L");
  expected.push_back("IU/mL");
  EXPECT_EQ(list.Texts(), expected);
  // Maps each call to "E" or "." and counts the "E"s: exactly one end marker for the combined
  // list.
  EXPECT_EQ(rstest::CountOf(
                [&] {
                  std::string ends;
                  for (auto& c : list.calls) ends += c.end ? "E" : ".";
                  return ends;
                }(),
                "E"),
            1);
}

// Collects standards from the callback: an entry with has 1 is a standard, a null entry with has 0
// is the closing call, and any other combination is ignored.
struct Stands : StandListCallBack {
  std::vector<std::pair<int, std::string>> entries;
  int closes = 0;
  void OnStand(const StandEntry* e, int has) override {
    if (e != nullptr && has == 1) {
      entries.emplace_back(e->ID, e->Name);
    } else if (e == nullptr && has == 0) {
      ++closes;
    }
  }
};

TEST_F(RecordStore, ShippedStandardsCatalogue) {
  ASSERT_TRUE(vorlix::testing::CopyFromDist("db/stand.db"));
  Stands stands;
  S().LoadStandName(&stands);
  ASSERT_GE(stands.entries.size(), 2u);
  // One closing call after the entries.
  EXPECT_EQ(stands.closes, 1);
  const std::string name = stands.entries[0].second;

  char text[64] = {};
  S().LoadItemDataByStandName(text, sizeof(text), "GLU", name.c_str());
  EXPECT_NE(std::string(text).find("mmol/L"), std::string::npos) << text;
  char small[6] = {};
  // The six-byte buffer takes five characters and the terminating zero.
  S().LoadItemDataByStandName(small, sizeof(small), "GLU", name.c_str());
  EXPECT_EQ(strlen(small), 5u);  // cut to the buffer, terminated
  char untouched[16] = "keep";
  S().LoadItemDataByStandName(untouched, sizeof(untouched), "NO-SUCH-ITEM", name.c_str());
  S().LoadItemDataByStandName(untouched, sizeof(untouched), "GLU", "No such standard");
  EXPECT_STREQ(untouched, "keep");
  // A null buffer of size zero is accepted without writing.
  S().LoadItemDataByStandName(nullptr, 0, "GLU", name.c_str());  // allowed
}

// The standards database is only read: shipped or supplied in another journal mode, it stays
// byte for byte as it was; a rollback-journal one (as shipped) gets nothing created beside it.
TEST_F(RecordStore, ReadingTheStandardsLeavesTheFileAsSupplied) {
  const std::string stand = rstest::DbFile("stand.db");
  // The empty mode is the file as shipped; "wal" converts a copy with the sqlcipher shell before
  // reading.
  for (const char* mode : {"", "wal"}) {
    SCOPED_TRACE(*mode != '\0' ? mode : "shipped");
    rstest::RemoveDb("stand.db");
    ASSERT_TRUE(vorlix::testing::CopyFromDist("db/stand.db"));
    if (*mode != '\0') {
      const std::string command = std::string("printf \"PRAGMA key='") + "oqppkot_fxybk" +
                                  "';\\nPRAGMA journal_mode=" + mode + ";\\n\" | sqlcipher '" +
                                  stand + "' >/dev/null";
      ASSERT_EQ(vorlix::testing::RunCommand(command), 0);
    }
    // Read after any conversion, so the comparison covers only what the store's reads do.
    const std::string before = vorlix::testing::ReadFile(stand);
    Stands stands;
    S().LoadStandName(&stands);
    ASSERT_GE(stands.entries.size(), 2u);
    char text[64] = {};
    S().LoadItemDataByStandName(text, sizeof(text), "GLU", stands.entries[0].second.c_str());
    EXPECT_NE(text[0], '\0');
    List units;
    S().InitData(&units, LookupUnit);
    EXPECT_FALSE(units.calls.empty());
    // Byte comparison of the whole file before and after the three reads.
    EXPECT_TRUE(vorlix::testing::ReadFile(stand) == before);
    if (*mode == '\0') {
      struct stat st;
      EXPECT_NE(stat((stand + "-wal").c_str(), &st), 0);
      EXPECT_NE(stat((stand + "-shm").c_str(), &st), 0);
    }
  }
}

TEST_F(RecordStore, StandardsEdgeCases) {
  rstest::RemoveDb("stand.db");
  {
    Raw raw(rstest::DbFile("stand.db"), "oqppkot_fxybk");
    // Two standards share the name "Twin", names and analytes contain quotes, and TC has two rows
    // under one standard.
    raw.Exec("create table stand(ID INTEGER primary key, standName TEXT);"
             "create table standItem(ID INTEGER primary key, standID INTEGER, analyte TEXT,"
             " itemData TEXT);"
             "insert into stand values(1,'Twin'),(2,'Twin'),(3,'Q''s standard');"
             "insert into standItem(standID, analyte, itemData) values"
             " (1,'GLU','first'),(2,'GLU','second'),(3,'it''s','quoted'),(3,'TC','a'),"
             " (3,'TC','b');");
  }
  char text[32] = {};
  S().LoadItemDataByStandName(text, sizeof(text), "GLU", "Twin");
  // With duplicate names the later standard wins, so 635 writes "second"; the same buffer is
  // reused and overwritten by each call below.
  EXPECT_STREQ(text, "second");  // the standard listed last
  S().LoadItemDataByStandName(text, sizeof(text), "it's", "Q's standard");
  EXPECT_STREQ(text, "quoted");
  S().LoadItemDataByStandName(text, sizeof(text), "TC", "Q's standard");
  EXPECT_STREQ(text, "b");  // the last row stays

  {
    Raw raw(rstest::DbFile("stand.db"), "oqppkot_fxybk");
    raw.Exec("delete from stand");
  }
  Stands stands;
  S().LoadStandName(&stands);
  EXPECT_TRUE(stands.entries.empty());
  // An empty catalogue still gets its closing call, with no entries before it.
  EXPECT_EQ(stands.closes, 1);

  // A missing catalogue: logged, no closing call.
  rstest::RemoveDb("stand.db");
  Stands missing;
  S().LoadStandName(&missing);
  // A missing file sends no call at all, not even the closing one; only the log shows it.
  EXPECT_EQ(missing.closes, 0);
  EXPECT_NE(AllLogs().find("LoadStandName"), std::string::npos);
}

TEST_F(RecordStore, InjectedFailuresEndTheOperationAndReturnTheConnection) {
  // Any statement containing this text fails; the double space matches the store's insert
  // statement exactly, so only the itemInfo insert fails.
  vorlix::testing::FailStatementsWith("insert into  itemInfo");
  Records cb;
  TestRecord r = MakeRecord("NEW", "S9", "1", "2020/01/01 00:00:00");
  S().OperaterData(&cb, &r);
  EXPECT_EQ(r.ID, 0);
  EXPECT_TRUE(cb.inserted.empty());
  Raw raw(rstest::DbFile("item.db"));
  // The lookup value for "NEW" was inserted before the failing insert and is not undone.
  EXPECT_EQ(raw.Count("AnalyteTable"), 1);  // the lookup value stays
  EXPECT_EQ(raw.Count("itemInfo"), 0);

  vorlix::testing::FailStatementsWith("MachineTypeTable");
  List list;
  S().InitData(&list, LookupMachineType);
  EXPECT_TRUE(list.calls.empty());
  EXPECT_NE(AllLogs().find("ModeMachineType error InitData"), std::string::npos);
  vorlix::testing::FailStatementsWith("");

  // Many operations after failures: no connection was leaked (the pool would run dry).
  for (int i = 0; i < 100; ++i) {
    // Odd rounds fail every statement naming itemInfo, so half of the adds fail partway through.
    vorlix::testing::FailStatementsWith(i % 2 ? "itemInfo" : "");
    Add(MakeRecord("X", "S", "1", "t"));
  }
  vorlix::testing::FailStatementsWith("");
  // After 50 failed adds this still succeeds, so each failure gave its connection back.
  EXPECT_GT(Add(MakeRecord("X", "S", "1", "t")), 0);
}

TEST_F(RecordStore, TwoThreadsAddingAtOnceLoseNothing) {
  std::set<int> ids;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        // Sample numbers differ per thread and round, so each add also inserts one new
        // SampleNumTable row: 200 in all.
        TestRecord r = MakeRecord("GLU", ("T" + std::to_string(t) + "-" + std::to_string(i)).c_str(),
                                  "1", "2020/01/01 00:00:00");
        S().OperaterData(nullptr, &r);
        std::lock_guard<std::mutex> lock(mutex);
        ids.insert(r.ID);
      }
    });
  }
  // The window thread searches meanwhile.
  for (int i = 0; i < 20; ++i) Search("GLU", "", "", "");
  for (auto& th : threads) th.join();
  // 200 distinct IDs, none of them 0: every add got its own row.
  EXPECT_EQ(ids.size(), 200u);
  EXPECT_EQ(ids.count(0), 0u);
  Raw raw(rstest::DbFile("item.db"));
  EXPECT_EQ(raw.Count("itemInfo"), 200);
  EXPECT_EQ(raw.Count("SampleNumTable"), 200);
}

TEST_F(RecordStore, AddedRecordsSurviveAKill) {
  int ids[2];
  ASSERT_EQ(pipe(ids), 0);
  // The child inherits the store bound in SetUp and adds records until it is killed, writing each
  // returned ID to the pipe.
  pid_t child = fork();
  if (child == 0) {
    close(ids[0]);
    for (int i = 0;; ++i) {
      TestRecord r = MakeRecord("GLU", ("K" + std::to_string(i)).c_str(), "1", "t");
      S().OperaterData(nullptr, &r);
      // _exit on a broken pipe skips the inherited test framework's exit handling.
      if (write(ids[1], &r.ID, sizeof(r.ID)) != sizeof(r.ID)) _exit(1);
    }
  }
  close(ids[1]);
  std::vector<int> reported;
  int id = 0;
  while (reported.size() < 40 && read(ids[0], &id, sizeof(id)) == sizeof(id)) reported.push_back(id);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  while (read(ids[0], &id, sizeof(id)) == sizeof(id)) reported.push_back(id);
  close(ids[0]);
  ASSERT_GE(reported.size(), 40u);

  Raw raw(rstest::DbFile("item.db"));
  EXPECT_EQ(raw.Rows("pragma integrity_check"), std::vector<std::string>{"ok"});
  for (int reportedId : reported) {
    // Each ID the child saw returned must be on disk after a SIGKILL.
    EXPECT_EQ(raw.Count("itemInfo where ID=" + std::to_string(reportedId)), 1) << reportedId;
  }
  // The store goes on working on the file the killed process left.
  EXPECT_GT(Add(MakeRecord("GLU", "after", "1", "t")), reported.back());
}

TEST_F(RecordStore, SearchesAndCompletionUseIndexes) {
  Raw raw(rstest::DbFile("item.db"));
  auto plan = [&](const std::string& sql) {
    std::string all;
    for (const std::string& row : raw.Rows("explain query plan " + sql)) all += row + "\n";
    return all;
  };
  // The same statement the search test recorded for an analyte and date range.
  const std::string byItem = plan(
      "select * from itemInfo WHERE Analyte ='GLU' AND CheckTime>='2016/10/01 00:00:00' AND "
      "CheckTime<='2016/10/19 23:59:59' ;");
  EXPECT_NE(byItem.find("INDEX itemInfo_Analyte_CheckTime (Analyte=? AND CheckTime>? AND "
                        "CheckTime<?)"),
            std::string::npos) << byItem;
  EXPECT_NE(plan("select * from itemInfo WHERE SampleNum ='S1' ;").find("SEARCH"),
            std::string::npos);
  EXPECT_NE(plan("select * from itemInfo WHERE CheckTime>='2016/10/01 00:00:00' AND "
                 "CheckTime<='2016/10/19 23:59:59' ;").find("SEARCH"),
            std::string::npos);
  const std::string prefix = plan("select * from SampleNumTable where SampleNum like '2021A%'");
  // LIKE ignores ASCII case, so SQLite's LIKE prefix optimisation needs a case-insensitive index
  // such as this one; the equality look-up below uses the plain index.
  EXPECT_NE(prefix.find("INDEX SampleNumTable_SampleNum_nocase (SampleNum>? AND SampleNum<?)"),
            std::string::npos) << prefix;
  const std::string known = plan("select * from SampleNumTable where SampleNum='2021A01';");
  EXPECT_NE(known.find("INDEX SampleNumTable_SampleNum (SampleNum=?)"), std::string::npos)
      << known;
  // None of the three plans scans a whole table.
  EXPECT_EQ((byItem + prefix + known).find("SCAN"), std::string::npos);
}

}  // namespace

namespace {

// Replaces a database file (and its WAL companions) with bytes that are not a database. A new
// file, so no handle the component keeps open for the old one is reused.
void WriteNotADatabase(const char* name) {
  rstest::RemoveDb(name);
  // 8192 bytes of 'x', so SQLite rejects the file with its "not a database" error when reading it.
  std::ofstream(rstest::DbFile(name), std::ios::binary) << std::string(8192, 'x');
}

TEST_F(RecordStore, EveryEntryOnAFileThatIsNoDatabaseWritesExactlyOneErrorLine) {
  WriteNotADatabase("item.db");
  WriteNotADatabase("stand.db");
  struct Case {
    const char* entry;
    std::function<void()> call;
  };
  Records cb;
  List list;
  // Callbacks are ignored here; only the log lines matter.
  struct : StandListCallBack {
    void OnStand(const StandEntry*, int) override {}
  } stands;
  SearchCriteria criteria = {};
  vorlix::CopyField(criteria.Analyte, "GLU");
  TestRecord record = MakeRecord("GLU", "S1", "5.1", "2021/03/09 14:05:42");
  char reference[64] = {};
  // InitData appears three times with different kinds, one each for an item-database list, the
  // units list (which also reads the standards file) and the machine list.
  const Case cases[] = {
      {"InitSearch", [&] { S().InitSearch(); }},
      {"SearchData", [&] { S().SearchData(&cb, &criteria); }},
      {"OperaterData", [&] { S().OperaterData(&cb, &record); }},
      {"InitData", [&] { S().InitData(&list, LookupAnalyte); }},
      {"InitData", [&] { S().InitData(&list, LookupUnit); }},
      {"InitData", [&] { S().InitData(&list, LookupMachineType); }},
      {"InitDataByName", [&] { S().InitDataByName(&list, LookupSampleNum, "S"); }},
      {"LoadStandName", [&] { S().LoadStandName(&stands); }},
      {"LoadItemDataByStandName",
       [&] { S().LoadItemDataByStandName(reference, sizeof reference, "GLU", "WS"); }},
  };
  // The lines an entry adds to the two logs the store writes (SearchData switches to the
  // program's).
  auto linesAddedBy = [](const std::function<void()>& call) {
    // Measures each log's length before the call and keeps what was appended after, so earlier
    // lines do not count.
    const char* const logs[] = {"Recstore", "recstore_test"};
    size_t sizes[2];
    for (int i = 0; i < 2; ++i) sizes[i] = rstest::ReadLog(logs[i]).size();
    call();
    std::string added;
    for (int i = 0; i < 2; ++i) added += rstest::ReadLog(logs[i]).substr(sizes[i]);
    return added;
  };
  for (const Case& c : cases) {
    const std::string added = linesAddedBy(c.call);
    EXPECT_EQ(rstest::CountOf(added, "[error]"), 1) << c.entry << ":\n" << added;
    const size_t line = added.find("[error]");
    // From "[error]" to the end of its line, or to the end of the text when it has no newline.
    const std::string errorLine = added.substr(line, added.find('\n', line) - line);
    EXPECT_NE(errorLine.find(c.entry), std::string::npos) << errorLine;
    EXPECT_NE(errorLine.find("is not a database"), std::string::npos) << errorLine;
  }
  EXPECT_TRUE(cb.found.empty());
  EXPECT_TRUE(cb.inserted.empty());
  EXPECT_TRUE(list.calls.empty());
}

}  // namespace

namespace {

// Returns true to go on while done is below the given point; total must be the batch size, 3.
struct CancelAt : ProgressCallBack {
  int at;
  std::vector<int> seen;
  explicit CancelAt(int at) : at(at) {}
  bool OnProgress(int done, int total) override {
    seen.push_back(done);
    // Each progress call must report the batch size as the total.
    EXPECT_EQ(total, 3);
    return done < at;
  }
};

// AddRecords keeps the lookup lists and calls back as one-by-one adds do, and stores all or
// nothing.
TEST_F(RecordStore, AddRecordsStoresAllOrNothingInOneTransaction) {
  Raw raw(rstest::DbFile("item.db"));
  TestRecord batch[3] = {MakeRecord("GLU", "S1", "5.1", "2021/03/09 14:05:42"),
                         MakeRecord("GLU", "S2", "6.0", "2021/03/09 14:06:00", "mg/dL"),
                         MakeRecord("TC", "S3", "3.2", "2021/03/09 14:07:00")};

  // A cancel and a failure in the middle leave nothing behind, lookup values included.
  CancelAt cancel(1);
  // Progress arrives with done 0, which continues, then done 3, which is not below 1 and cancels;
  // cancelling even after the last chunk rolls everything back, and 0 is returned.
  EXPECT_EQ(S().AddRecords(nullptr, batch, 3, &cancel), 0);
  // Only the third record mentions "TC", so the failure comes after the first two records'
  // statements have run; they are rolled back with it.
  vorlix::testing::FailStatementsWith("TC");
  Records failed;
  EXPECT_EQ(S().AddRecords(&failed, batch, 3, nullptr), 0);
  vorlix::testing::FailStatementsWith("");
  EXPECT_TRUE(failed.inserted.empty());
  // A failed or cancelled batch leaves the IDs at 0.
  EXPECT_EQ(batch[0].ID, 0);
  for (const char* table : {"itemInfo", "AnalyteTable", "SampleNumTable", "UitTable"}) {
    EXPECT_EQ(raw.Count(table), 0) << table;
  }
  EXPECT_NE(AllLogs().find("AddRecords"), std::string::npos);

  Records cb;
  CancelAt never(1000);
  EXPECT_EQ(S().AddRecords(&cb, batch, 3, &never), 3);
  // Three records fit in one chunk, so progress is reported only before it (0) and after it (3).
  EXPECT_EQ(never.seen, (std::vector<int>{0, 3}));  // before and after the one chunk
  ASSERT_EQ(cb.inserted.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(batch[i].ID, cb.inserted[static_cast<size_t>(i)]);
  // IDs within a batch are consecutive and given in array order, matching the order of the
  // OnInserted calls.
  EXPECT_EQ(batch[1].ID, batch[0].ID + 1);
  EXPECT_EQ(raw.Count("itemInfo"), 3);
  // GLU and TC; units mmol/L and mg/dL; every record has machine type "0101".
  EXPECT_EQ(raw.Count("AnalyteTable"), 2);  // GLU once
  EXPECT_EQ(raw.Count("SampleNumTable"), 3);
  EXPECT_EQ(raw.Count("UitTable"), 2);
  EXPECT_EQ(raw.Count("MachineTypeTable"), 1);
  EXPECT_EQ(raw.Rows("select Analyte, SampleNum, Unit from itemInfo where ID=" +
                     std::to_string(batch[1].ID)),
            std::vector<std::string>{"GLU|S2|mg/dL"});
  // An empty batch and a null array both store nothing and return 0.
  EXPECT_EQ(S().AddRecords(&cb, batch, 0, nullptr), 0);
  EXPECT_EQ(S().AddRecords(&cb, nullptr, 3, nullptr), 0);
}

}  // namespace
