// The audit trail through the record store's exported entries, bound by name as the program
// binds them, on real SQLCipher files. Tampering is done with the sqlcipher command-line tool and
// the database key, as someone with the key would do it.
#include <filesystem>
#include <sstream>
#include <pwd.h>
#include <unistd.h>

#include <ctime>
#include <thread>

#include "recstore_support.h"
#include "vorlix/library.h"

namespace {

using rstest::MakeRecord;
using rstest::Raw;
using rstest::Records;

class TestDatabaseEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test; a false result fails the run at this point.
  void SetUp() override { ASSERT_TRUE(vorlix::testing::UseTestDatabase()); }
};
// Registered during static set-up, before main. gtest owns the environment object; the pointer is
// kept only so that the call is made.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestDatabaseEnvironment);

// One delivered row, flattened for comparison.
struct Seen {
  int seq;
  std::string kind, source;
  int id;
  std::string field, oldText, newText;
  // Defaulted equality lets whole vectors of rows be compared, and the printer below shows each
  // row of a failing comparison.
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.seq << " " << s.kind << " '" << s.source << "' " << s.id << " "
             << s.field << " '" << s.oldText << "' -> '" << s.newText << "'}";
}

// Collects what the audit entries deliver. Login and time go into lists of their own, so expected
// rows need not know the user or the clock.
struct Trail : AuditCallBack {
  std::vector<Seen> rows;
  std::vector<std::string> times, logins;
  std::vector<TestRecord> deleted;
  std::vector<Seen> deletions;
  void OnAuditRow(const AuditRow* r) override {
    // The row's texts are copied into strings during the call.
    rows.push_back({r->Seq, r->ChangeKind, r->ChangeSource, r->RecordID, r->Field, r->OldText,
                    r->NewText});
    times.push_back(r->ChangeTime);
    logins.push_back(r->LoginName);
  }
  void OnDeletedRecord(const TestRecord* record, const AuditRow* r) override {
    // A deleted record's texts and its deletion row arrive together in one call.
    deleted.push_back(*record);
    deletions.push_back({r->Seq, r->ChangeKind, r->ChangeSource, r->RecordID, r->Field,
                         r->OldText, r->NewText});
  }
};

// The order of the eight fields as each whole-record change reads; Whole pairs it with the
// record's texts in the same order.
const char* const kFieldNames[] = {"Analyte",   "SampleNum",    "CheckData",  "Unit",
                                   "CheckTime", "SampleSource", "SampleType", "MachineType"};

// The eight rows of an add, delete, restore or existing record.
std::vector<Seen> Whole(int seq, const char* kind, const char* source, const TestRecord& r,
                        bool asOld) {
  const char* texts[] = {r.Analyte,   r.SampleNum,    r.CheckData,  r.Unit,
                         r.CheckTime, r.SampleSource, r.SampleType, r.MachineType};
  std::vector<Seen> rows;
  // All eight rows share one Seq. With asOld the texts go into OldText, as a delete reads;
  // otherwise they go into NewText, as an add, restore or existing record reads.
  for (int i = 0; i < 8; ++i) {
    rows.push_back({seq, kind, source, r.ID, kFieldNames[i], asOld ? texts[i] : "",
                    asOld ? "" : texts[i]});
  }
  return rows;
}

std::vector<Seen> Join(std::initializer_list<std::vector<Seen>> parts) {
  std::vector<Seen> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Runs statements on item.db with the sqlcipher tool and the record key.
void Tamper(const std::string& sql) {
  const std::string command = "sqlcipher '" + rstest::DbFile("item.db") +
                              "' \"PRAGMA key='wexbotk_db';" + sql + "\" >/dev/null";
  ASSERT_EQ(vorlix::testing::RunCommand(command), 0) << command;
}

// Each test starts on a removed item.db with no statement made to fail. TearDown puts the test
// thread's source back to program so it cannot carry over into the next test.
class AuditTrail : public ::testing::Test {
 protected:
  void SetUp() override {
    rstest::RemoveDb("item.db");
    Bind();
    vorlix::testing::FailStatementsWith("");
  }
  void TearDown() override {
    vorlix::testing::FailStatementsWith("");
    SetAuditSource(AuditSourceProgram, nullptr);
  }

  void Bind() {
    // The old client is destroyed before the new one is made, so each Bind is a fresh start on the
    // file as it is now.
    store_.reset();
    store_ = std::make_unique<vorlix::RecstoreClient>();
    ASSERT_NE(store_->library().Handle(), nullptr);
    const struct {
      void** slot;
      const char* name;
    } entries[] = {
        {reinterpret_cast<void**>(&SetAuditSource_), "SetAuditSource"},
        {reinterpret_cast<void**>(&ReadRecordHistory_), "ReadRecordHistory"},
        {reinterpret_cast<void**>(&ReadAuditTrail_), "ReadAuditTrail"},
        {reinterpret_cast<void**>(&ListDeletedRecords_), "ListDeletedRecords"},
        {reinterpret_cast<void**>(&RestoreRecord_), "RestoreRecord"},
        {reinterpret_cast<void**>(&VerifyAuditTrail_), "VerifyAuditTrail"},
        {reinterpret_cast<void**>(&AddRecords_), "AddRecords"},
    };
    // Every entry is looked up by its exported name, and a missing one fails the test with that
    // name.
    for (const auto& entry : entries) {
      *entry.slot = vorlix::LookupSymbol(store_->library().Handle(), entry.name);
      ASSERT_NE(*entry.slot, nullptr) << entry.name;
    }
  }

  void SetAuditSource(int source, const char* detail) {
    // Guarded because TearDown calls this even after a Bind that stopped before the entry was
    // found.
    if (SetAuditSource_ != nullptr) SetAuditSource_(source, detail);
  }

  // OperaterData writes the new ID back into r; a 0 is what the tests read as a failed add.
  int Add(TestRecord r) {
    (*store_)->OperaterData(nullptr, &r);
    return r.ID;
  }
  void Change(TestRecord r) { (*store_)->OperaterData(nullptr, &r); }
  // A record with only its ID set is what these tests use to delete through OperaterData.
  void Delete(int id) {
    TestRecord r = {};
    r.ID = id;
    (*store_)->OperaterData(nullptr, &r);
  }

  std::vector<Seen> History(int id) {
    Trail t;
    ReadRecordHistory_(&t, id);
    return t.rows;
  }
  // Empty bounds mean no bound, as RowsOfADateRange shows.
  std::vector<Seen> All(const char* from = "", const char* to = "") {
    Trail t;
    ReadAuditTrail_(&t, from, to);
    return t.rows;
  }
  AuditVerdict Verify() {
    AuditVerdict v;
    // Filled with 0x55 bytes first, so a field the entry leaves unwritten shows up as a wrong
    // value instead of a lucky zero.
    memset(&v, 0x55, sizeof(v));
    const int status = VerifyAuditTrail_(&v);
    // The returned status must equal the one written into the verdict.
    EXPECT_EQ(status, v.Status);
    return v;
  }
  int AuditRows() { return Raw(rstest::DbFile("item.db")).Count("AuditTable"); }

  std::unique_ptr<vorlix::RecstoreClient> store_;
  decltype(&::SetAuditSource) SetAuditSource_ = nullptr;
  decltype(&::ReadRecordHistory) ReadRecordHistory_ = nullptr;
  decltype(&::ReadAuditTrail) ReadAuditTrail_ = nullptr;
  decltype(&::ListDeletedRecords) ListDeletedRecords_ = nullptr;
  decltype(&::RestoreRecord) RestoreRecord_ = nullptr;
  decltype(&::VerifyAuditTrail) VerifyAuditTrail_ = nullptr;
  decltype(&::AddRecords) AddRecords_ = nullptr;
};

std::string UtcToday() {
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  // Sixteen bytes hold the ten characters of YYYY/MM/DD plus the terminator. This is the form of
  // the first ten characters of every ChangeTime.
  char text[16];
  strftime(text, sizeof(text), "%Y/%m/%d", &utc);
  return text;
}

// Three sources are used in turn, followed by a revision, an item rename and a delete. Each
// change's rows must carry its own kind and source.
TEST_F(AuditTrail, EachKindOfChangeLeavesItsRowsWithSourceUserAndTime) {
  // The instrument source drops its detail text, while import keeps it: b's rows read "import
  // /home/lab/run 7.xls".
  SetAuditSource(AuditSourceInstrument, "ignored");
  TestRecord a = MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00");
  a.ID = Add(a);
  SetAuditSource(AuditSourceImport, "/home/lab/run 7.xls");
  TestRecord b = MakeRecord("TC", "S2", "4.1", "2016/10/01 08:31:00");
  b.ID = Add(b);
  SetAuditSource(AuditSourceEditor, nullptr);
  TestRecord c = MakeRecord("TG", "it's", "1.2", "2016/10/01 08:32:00");
  c.ID = Add(c);
  ASSERT_GT(a.ID, 0);
  ASSERT_GT(b.ID, 0);
  ASSERT_GT(c.ID, 0);

  // A revision names only the fields whose text changed; equal and empty texts are no change.
  TestRecord revision = {};
  revision.ID = a.ID;
  vorlix::CopyField(revision.CheckData, "6.0");
  vorlix::CopyField(revision.Unit, "mmol/L");
  vorlix::CopyField(revision.SampleSource, "Ward '4'");
  Change(revision);

  SetAuditSource(AuditSourceItemRename, "ignored");
  TestRecord rename = {};
  rename.ID = a.ID;
  vorlix::CopyField(rename.Analyte, "Glucose");
  Change(rename);

  SetAuditSource(AuditSourceEditor, nullptr);
  Delete(b.ID);

  // Seqs: the adds of a, b and c are 1, 2 and 3. Each revised field takes its own Seq, 4 and 5,
  // then the rename takes 6 and the delete of b takes 7.
  std::vector<Seen> expectA = Join({
      Whole(1, "add", "instrument", a, false),
      {{4, "revise", "editor", a.ID, "CheckData", "5.5", "6.0"},
       {5, "revise", "editor", a.ID, "SampleSource", "Ward 3", "Ward '4'"},
       {6, "rename", "item rename", a.ID, "Analyte", "GLU", "Glucose"}},
  });
  EXPECT_EQ(History(a.ID), expectA);
  EXPECT_EQ(History(b.ID), Join({Whole(2, "add", "import /home/lab/run 7.xls", b, false),
                                 Whole(7, "delete", "editor", b, true)}));
  EXPECT_EQ(History(c.ID), Whole(3, "add", "editor", c, false));
  EXPECT_TRUE(History(99).empty());

  // The whole trail in order; every row carries the user's login name and the UTC time.
  Trail all;
  ReadAuditTrail_(&all, nullptr, nullptr);
  // Three adds and one delete read as eight rows each, plus three single-field rows: 35.
  EXPECT_EQ(all.rows.size(), 8u + 8u + 8u + 3u + 8u);
  const struct passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  for (size_t i = 0; i < all.rows.size(); ++i) {
    EXPECT_EQ(all.logins[i], user->pw_name);
    ASSERT_EQ(all.times[i].size(), 19u) << all.times[i];
    EXPECT_EQ(all.times[i].substr(0, 10), UtcToday()) << all.times[i];  // not run at midnight
    if (i > 0) {
      // The order is not strictly increasing, since the eight rows of one add share their Seq.
      EXPECT_LE(all.rows[i - 1].seq, all.rows[i].seq);
    }
  }
  EXPECT_EQ(Verify().Status, AuditIntact);
}

TEST_F(AuditTrail, TheSourceBelongsToTheCallingThread) {
  SetAuditSource(AuditSourceImport, "a.xls");
  int other = 0;
  // The other thread never set a source, so its first add reads program even though this thread
  // chose import. Its second add is looked up by the next consecutive ID.
  std::thread reader([&] {
    other = Add(MakeRecord("GLU", "T", "1", "2016/10/01 08:30:00"));  // never set: "program"
    SetAuditSource(AuditSourceInstrument, nullptr);
    Add(MakeRecord("GLU", "T", "2", "2016/10/01 08:30:00"));
  });
  reader.join();
  const int mine = Add(MakeRecord("GLU", "M", "3", "2016/10/01 08:30:00"));
  SetAuditSource(99, "x.xls");  // unknown: "program", the detail dropped
  const int unknown = Add(MakeRecord("GLU", "M", "4", "2016/10/01 08:30:00"));
  EXPECT_EQ(History(other).at(0).source, "program");
  EXPECT_EQ(History(other + 1).at(0).source, "instrument");
  EXPECT_EQ(History(mine).at(0).source, "import a.xls");
  EXPECT_EQ(History(unknown).at(0).source, "program");
}

TEST_F(AuditTrail, ChangesThatChangeNothingLeaveNoRows) {
  const int id = Add(MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00"));
  // Counted after the add; none of the calls below may change it.
  const int before = AuditRows();
  TestRecord same = MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00");
  same.ID = id;
  Change(same);  // every text as stored
  TestRecord missing = MakeRecord("GLU", "S1", "9", "");
  missing.ID = id + 100;
  Change(missing);   // no such record
  Delete(id + 100);  // no such record
  EXPECT_EQ(RestoreRecord_(nullptr, id), 0);  // stored, not deleted
  EXPECT_EQ(RestoreRecord_(nullptr, id + 100), 0);  // never stored
  EXPECT_EQ(AuditRows(), before);
  EXPECT_EQ(Verify().Status, AuditIntact);
}

// A change that fails stores neither itself nor audit rows; a failing audit write undoes the
// change. Lookup values stored ahead of the failure stay, as they always did.
TEST_F(AuditTrail, AFailedChangeLeavesNoAuditRow) {
  // One record stays and one is deleted, so a restore can be tried in every case.
  const int id = Add(MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00"));
  const int gone = Add(MakeRecord("TC", "S2", "4.1", "2016/10/01 08:30:00"));
  Delete(gone);
  const struct {
    const char* failing;  // statements containing this text fail
    int change;           // 0 add, 1 revise, 2 delete, 3 restore
  } cases[] = {
      {"insert into itemInfo(ID", 3}, {"insert into AuditTable", 3},
      {"insert into  itemInfo", 0}, {"update itemInfo", 1},  {"delete from itemInfo", 2},
      {"insert into AuditTable", 0}, {"insert into AuditTable", 1},
      {"insert into AuditTable", 2}, {"from sqlite_sequence", 0},  {"from sqlite_sequence", 2},
      {"select * from itemInfo where ID=", 1},
  };
  // Each case makes statements containing its text fail during one change, then checks that
  // itemInfo and AuditTable read exactly as before and the trail still verifies. The texts must
  // match the statements' own spelling, including the two blanks in "insert into  itemInfo".
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + " change " + std::to_string(c.change));
    Raw raw(rstest::DbFile("item.db"));
    const std::vector<std::string> records = raw.Rows("select * from itemInfo order by ID");
    const int rows = raw.Count("AuditTable");
    vorlix::testing::FailStatementsWith(c.failing);
    if (c.change == 0) {
      // A failed add writes back no ID.
      EXPECT_EQ(Add(MakeRecord("TC", "New sample", "1", "2016/10/01 08:30:00")), 0);
    } else if (c.change == 1) {
      TestRecord r = MakeRecord("", "", "7.7", "");
      r.ID = id;
      Change(r);
    } else if (c.change == 2) {
      Delete(id);
    } else {
      EXPECT_EQ(RestoreRecord_(nullptr, gone), 0);
    }
    vorlix::testing::FailStatementsWith("");
    EXPECT_EQ(raw.Rows("select * from itemInfo order by ID"), records);
    EXPECT_EQ(raw.Count("AuditTable"), rows);
    EXPECT_EQ(Verify().Status, AuditIntact);
  }
  EXPECT_EQ(RestoreRecord_(nullptr, gone), gone);  // nothing was left half done
  // The add that failed at its audit rows still kept its new lookup values.
  EXPECT_EQ(Raw(rstest::DbFile("item.db")).Count("SampleNumTable where SampleNum='New sample'"), 1);
}

TEST_F(AuditTrail, DeletedRecordsAreListedAndRestoredWithTheirTexts) {
  const int a = Add(MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00"));
  const int b = Add(MakeRecord("TC", "S2", "4.1", "2016/10/02 09:00:00", "mg/dL"));
  Delete(a);
  Delete(b);

  // Deleted records come in the order they were deleted, each with its deletion row, which names
  // no field.
  Trail listed;
  ListDeletedRecords_(&listed);
  ASSERT_EQ(listed.deleted.size(), 2u);
  EXPECT_EQ(listed.deleted[0].ID, a);
  EXPECT_STREQ(listed.deleted[1].Unit, "mg/dL");
  EXPECT_EQ(listed.deletions[1].kind, "delete");
  EXPECT_EQ(listed.deletions[1].field, "");

  SetAuditSource(AuditSourceEditor, nullptr);
  Records callback;
  // A restore returns the record's ID and reports it to the callback as inserted.
  EXPECT_EQ(RestoreRecord_(&callback, b), b);
  EXPECT_EQ(callback.inserted, std::vector<int>{b});
  EXPECT_EQ(RestoreRecord_(nullptr, b), 0);  // restored once only

  Records found;
  SearchCriteria criteria = {};
  vorlix::CopyField(criteria.Analyte, "TC");
  (*store_)->SearchData(&found, &criteria);
  ASSERT_EQ(found.found.size(), 1u);
  TestRecord expected = MakeRecord("TC", "S2", "4.1", "2016/10/02 09:00:00", "mg/dL");
  expected.ID = b;
  // Compared byte for byte, so the restored record must equal the original in every field, ID
  // included.
  EXPECT_EQ(memcmp(&found.found[0], &expected, sizeof(TestRecord)), 0);

  const std::vector<Seen> history = History(b);
  // The add, the delete and the restore read as eight rows each, 24 in all. The last is the
  // restore's MachineType row with the default 0101.
  ASSERT_EQ(history.size(), 24u);
  EXPECT_EQ(history.back(), (Seen{history.back().seq, "restore", "editor", b, "MachineType", "",
                                  "0101"}));

  Trail after;
  ListDeletedRecords_(&after);
  ASSERT_EQ(after.deleted.size(), 1u);
  EXPECT_EQ(after.deleted[0].ID, a);

  // A restored record can be deleted and restored again; the later deletion is the one listed.
  TestRecord revision = {};
  revision.ID = b;
  vorlix::CopyField(revision.CheckData, "4.2");
  Change(revision);
  Delete(b);
  Trail again;
  ListDeletedRecords_(&again);
  ASSERT_EQ(again.deleted.size(), 2u);
  // The later deletion is listed second and carries the revised CheckData.
  EXPECT_STREQ(again.deleted[1].CheckData, "4.2");
  EXPECT_EQ(RestoreRecord_(nullptr, b), b);
  EXPECT_EQ(Verify().Status, AuditIntact);
}

// An import (AddRecords) keeps its adds in a few compressed batch rows, which read everywhere as
// one add of eight fields per record, under the batch's Seq.
TEST_F(AuditTrail, AnImportReadsAsOneAddPerRecord) {
  // single is Seq 1, so the import's first batch row is Seq 2. batch[0] and batch[5] fall in that
  // row and batch[2099] in the next one, Seq 3.
  TestRecord single = MakeRecord("GLU", "S0", "1.0", "2016/10/01 08:30:00");
  single.ID = Add(single);
  SetAuditSource(AuditSourceImport, "/home/lab/run 8.xls");
  std::vector<TestRecord> batch;
  for (int i = 0; i < 2100; ++i) {  // more than one batch row holds
    batch.push_back(MakeRecord(i % 2 ? "TC" : "GLU", ("I" + std::to_string(i)).c_str(),
                               std::to_string(i % 97).c_str(), "2016/10/02 09:00:00"));
  }
  // Quotes, a semicolon and a colon must come back unchanged from the compressed batch row.
  vorlix::CopyField(batch[5].SampleSource, "it's \"quoted\"; 3:4");
  ASSERT_EQ(AddRecords_(nullptr, batch.data(), static_cast<int>(batch.size()), nullptr), 2100);
  SetAuditSource(AuditSourceEditor, nullptr);
  const int after = Add(MakeRecord("GLU", "S9", "9.0", "2016/10/03 08:30:00"));
  // The 2102 adds are kept in fewer than ten stored rows, though they read as 16816.
  EXPECT_LT(AuditRows(), 10);

  const char* const source = "import /home/lab/run 8.xls";
  EXPECT_EQ(History(batch[0].ID), Whole(2, "add", source, batch[0], false));
  EXPECT_EQ(History(batch[5].ID), Whole(2, "add", source, batch[5], false));
  EXPECT_EQ(History(batch[2099].ID), Whole(3, "add", source, batch[2099], false));
  EXPECT_EQ(History(single.ID), Whole(1, "add", "program", single, false));
  EXPECT_EQ(History(after).size(), 8u);
  EXPECT_TRUE(History(after + 1).empty());
  EXPECT_EQ(All().size(), 8u * (2100 + 2));

  // Later changes of an imported record follow its add.
  TestRecord revision = {};
  revision.ID = batch[7].ID;
  vorlix::CopyField(revision.CheckData, "7.5");
  Change(revision);
  Delete(batch[8].ID);
  // Nine rows for batch[7]: the eight of its add and the one revised field. Sixteen for batch[8]:
  // its add and its delete.
  EXPECT_EQ(History(batch[7].ID).size(), 9u);
  EXPECT_EQ(History(batch[8].ID).size(), 16u);
  EXPECT_EQ(Verify().Status, AuditIntact);
  EXPECT_EQ(RestoreRecord_(nullptr, batch[8].ID), batch[8].ID);
  EXPECT_EQ(Verify().Status, AuditIntact);

  // A trail written before batch rows gains their index at the next start.
  Tamper("drop index AuditTable_Batch;");
  Bind();
  Raw raw(rstest::DbFile("item.db"));
  EXPECT_EQ(raw.Count("sqlite_master where name='AuditTable_Batch'"), 1);
  EXPECT_EQ(History(batch[2099].ID), Whole(3, "add", source, batch[2099], false));

  // A batch row altered, or an imported record changed behind the trail, is found.
  const std::vector<std::string> seqs = raw.Rows("select Seq from AuditTable where Field='*batch'");
  ASSERT_EQ(seqs.size(), 2u);
  // batch[9] lies in the first batch, so the difference is reported at that batch row's Seq.
  Tamper("update itemInfo set CheckData='0' where ID=" + std::to_string(batch[9].ID) + ";");
  AuditVerdict v = Verify();
  EXPECT_EQ(v.Status, AuditRecordDiffers);
  EXPECT_EQ(v.RecordID, batch[9].ID);
  EXPECT_EQ(std::to_string(v.Row), seqs[0]);
  // One character inside the second batch row's NewText is replaced, which breaks the trail at
  // that row.
  Tamper("update AuditTable set NewText=substr(NewText,1,40)||'A'||substr(NewText,42) where Seq=" +
         seqs[1] + ";");
  v = Verify();
  EXPECT_EQ(v.Status, AuditRowBroken);
  EXPECT_EQ(std::to_string(v.Row), seqs[1]);
}

// A record's rows are found whether they are already in the lookup of records' rows or among
// the last rows, which it takes in only every so many rows; a lookup that names a row wrongly
// breaks the trail at that row.
TEST_F(AuditTrail, ARecordsRowsAreFoundBeforeAndAfterTheyAreLookedUp) {
  // Seqs: the add is 1, the first revision 2, the hundred adds 3 to 102 and the second revision
  // 103.
  TestRecord first = MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00");
  const int id = first.ID = Add(first);
  TestRecord r = MakeRecord("", "", "6.0", "");
  r.ID = id;
  Change(r);
  int last = 0;
  for (int i = 0; i < 100; ++i) last = Add(MakeRecord("TC", ("T" + std::to_string(i)).c_str(), "1", "2016/10/01 08:30:00"));
  vorlix::CopyField(r.CheckData, "6.5");
  Change(r);
  {
    Raw raw(rstest::DbFile("item.db"));
    const int looked = raw.Count("AuditRecordTable");
    EXPECT_GE(looked, 2);
    // Fewer than 64 rows are outside the lookup, and the last two rows are not in it yet.
    EXPECT_LT(AuditRows() - looked, 64);
    EXPECT_EQ(raw.Count("AuditRecordTable where Seq>" + std::to_string(AuditRows() - 2)), 0);
  }
  std::vector<Seen> want = Whole(1, "add", "program", first, false);
  want.push_back({2, "revise", "program", id, "CheckData", "5.5", "6.0"});
  want.push_back({103, "revise", "program", id, "CheckData", "6.0", "6.5"});
  // Drops the statements recorded so far, so the next call returns only those made by this
  // History.
  vorlix::testing::TakeStatements();
  EXPECT_EQ(History(id), want);
  {
    // The history reads the record's rows, not the whole trail.
    std::istringstream statements(vorlix::testing::TakeStatements());
    std::string sql, plan;
    while (std::getline(statements, sql)) {
      if (sql.find("AuditRecordTable") == std::string::npos) continue;
      for (const std::string& step : Raw(rstest::DbFile("item.db")).Rows("explain query plan " + sql)) {
        plan += step + "\n";
      }
    }
    EXPECT_NE(plan.find("AuditRecordTable_RecordID"), std::string::npos) << plan;
    // SQLite prints a full scan either as SCAN TABLE or as SCAN, so both spellings are refused.
    EXPECT_EQ(plan.find("SCAN TABLE AuditTable"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("SCAN AuditTable"), std::string::npos) << plan;
  }
  // The last two adds must be found whether or not their rows are in the lookup yet.
  EXPECT_EQ(History(last).size(), 8u);
  EXPECT_EQ(History(last - 1).size(), 8u);
  EXPECT_EQ(Verify().Status, AuditIntact);

  const struct {
    const char* what;
    const char* sql;
    int row;
  } cases[] = {
      {"entry removed", "delete from AuditRecordTable where Seq=2;", 2},
      {"entry names another record", "update AuditRecordTable set RecordID=RecordID+1 where Seq=5;", 5},
      {"entry for a row that is not there", "insert into AuditRecordTable values(1000,1);", 65},
  };
  // The name of the intact copy, which is removed at the end.
  const std::string intact = rstest::DbFile("item.db") + ".intact";
  // The store is closed and the write-ahead log checkpointed into the file before copying, so each
  // case starts from the same complete trail.
  store_.reset();
  Tamper("PRAGMA wal_checkpoint(TRUNCATE);");
  std::filesystem::copy_file(rstest::DbFile("item.db"), intact);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store_.reset();
    rstest::RemoveDb("item.db");
    std::filesystem::copy_file(intact, rstest::DbFile("item.db"));
    // Each case tampers a fresh copy of the intact file and then starts the store again.
    Tamper(c.sql);
    Bind();
    const AuditVerdict v = Verify();
    EXPECT_EQ(v.Status, AuditRowBroken);
    EXPECT_EQ(v.Row, c.row);
  }
  std::remove(intact.c_str());
}

TEST_F(AuditTrail, RowsOfADateRange) {
  Add(MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00"));
  const std::string today = UtcToday();
  EXPECT_EQ(All().size(), 8u);
  // Today's UTC date as both bounds includes the rows written just now.
  EXPECT_EQ(All(today.c_str(), today.c_str()).size(), 8u);
  EXPECT_EQ(All(today.c_str(), "").size(), 8u);
  EXPECT_EQ(All("", "2000/01/01").size(), 0u);
  EXPECT_EQ(All("2999/01/01", "").size(), 0u);
  EXPECT_EQ(All("2999/01/01' or '1'='1", "").size(), 0u);  // a date is a text, never SQL
}

// A trail of 2 adds, a revision of 2 fields and a deletion: rows 1..5.
class Tampering : public AuditTrail {
 protected:
  // Row 1 adds first_, row 2 adds second_, rows 3 and 4 revise first_'s CheckData and Unit, and
  // row 5 deletes second_.
  void SetUp() override {
    AuditTrail::SetUp();
    first_ = Add(MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00"));
    second_ = Add(MakeRecord("TC", "S2", "4.1", "2016/10/01 08:31:00"));
    TestRecord r = MakeRecord("", "", "6.0", "", "mg/dL");
    r.ID = first_;
    Change(r);
    Delete(second_);
    ASSERT_EQ(AuditRows(), 5);
    const AuditVerdict v = Verify();
    ASSERT_EQ(v.Status, AuditIntact);
    // An intact verdict counts the rows and writes 0 for Row and RecordID over the 0x55 fill.
    EXPECT_EQ(v.Rows, 5);
    EXPECT_EQ(v.Row, 0);
    EXPECT_EQ(v.RecordID, 0);
  }
  int first_ = 0, second_ = 0;
};

TEST_F(Tampering, AlteredRemovedOrReorderedRowsAreFoundAtThatRow) {
  const struct {
    const char* what;
    const char* sql;
    int row;
  } cases[] = {
      {"new text altered", "update AuditTable set NewText='5.0' where Seq=3;", 3},
      {"login altered", "update AuditTable set LoginName='someone' where Seq=1;", 1},
      {"time altered", "update AuditTable set ChangeTime='2016/01/01 00:00:00' where Seq=4;", 4},
      {"record ID altered", "update AuditTable set RecordID='1x' where Seq=3;", 3},
      {"hash recomputed badly", "update AuditTable set RowHash=PrevHash where Seq=2;", 2},
      {"middle row removed", "delete from AuditTable where Seq=3;", 3},
      {"first row removed", "delete from AuditTable where Seq=1;", 1},
      {"last row removed", "delete from AuditTable where Seq=5;", 5},
      {"rows 2 and 4 swapped",
       "update AuditTable set Seq=-2 where Seq=2; update AuditTable set Seq=2 where Seq=4;"
       "update AuditTable set Seq=4 where Seq=-2;",
       2},
      {"row 3 moved to the end", "update AuditTable set Seq=6 where Seq=3;", 3},
      {"a row added behind the trail",
       "insert into AuditTable select 6,ChangeTime,LoginName,ChangeKind,ChangeSource,RecordID,"
       "Field,OldText,NewText,RowHash,RowHash from AuditTable where Seq=5;",
       6},
      {"highest Seq set back", "update sqlite_sequence set seq=4 where name='AuditTable';", 5},
      {"highest Seq removed", "delete from sqlite_sequence where name='AuditTable';", 1},
      {"last row removed and the highest Seq set back",
       "delete from AuditTable where Seq=5; update sqlite_sequence set seq=4 where "
       "name='AuditTable'; update AuditTable set RowHash=upper(RowHash) where Seq=4;",
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp removes item.db and builds the five rows again, so each case tampers a fresh trail.
    SetUp();
    Tamper(c.sql);
    const AuditVerdict v = Verify();
    EXPECT_EQ(v.Status, AuditRowBroken);
    EXPECT_EQ(v.Row, c.row);
    // A broken row names no record.
    EXPECT_EQ(v.RecordID, 0);
  }
}

TEST_F(Tampering, RecordsChangedBehindTheTrailAreFound) {
  const struct {
    const char* what;
    const char* sql;
    int record;  // 1 = first_, 2 = second_, 3 = a record the trail never saw
    int row;     // the first record's last row is 4, the second's 5; 0 none
  } cases[] = {
      {"text altered", "update itemInfo set CheckData='9.9' where ID=1;", 1, 4},
      {"record removed", "delete from itemInfo where ID=1;", 1, 4},
      {"deleted record put back", "insert into itemInfo(ID,Analyte) values(2,'TC');", 2, 5},
      {"record inserted", "insert into itemInfo(Analyte) values('X');", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The cases' statements name IDs 1 and 2, so first_ must be 1.
    ASSERT_EQ(first_, 1);
    Tamper(c.sql);
    const AuditVerdict v = Verify();
    EXPECT_EQ(v.Status, AuditRecordDiffers);
    EXPECT_EQ(v.RecordID, c.record);
    EXPECT_EQ(v.Row, c.row);
  }
  // A revision made after a change behind the trail's back finds the altered old text: the
  // difference shows at that revision's row even though the record now matches its last row.
  SetUp();
  // The revision below records IU as the old Unit, while the trail's last Unit for this record is
  // mg/dL. The difference therefore shows at the revision's row, 6.
  Tamper("update itemInfo set Unit='IU' where ID=1;");
  TestRecord r = MakeRecord("", "", "", "", "U/L");
  r.ID = first_;
  Change(r);
  const AuditVerdict v = Verify();
  EXPECT_EQ(v.Status, AuditRecordDiffers);
  EXPECT_EQ(v.RecordID, first_);
  EXPECT_EQ(v.Row, 6);
}

TEST_F(AuditTrail, AnOldDatabaseGainsTheTrailWithItsRecords) {
  // Starts from a file holding only the schema's tables and two records, with no trail tables.
  store_.reset();
  rstest::RemoveDb("item.db");
  {
    // The schema as databases before the trail have it, with two records.
    Raw raw(rstest::DbFile("item.db"));
    raw.Exec(
        "create table itemInfo(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT, SampleNum "
        "TEXT,CheckData TEXT ,Unit TEXT,CheckTime TEXT,SampleSource TEXT,SampleType TEXT,"
        "MachineType TEXT);"
        "create table AnalyteTable(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT);"
        "create table SampleNumTable(ID INTEGER primary key AUTOINCREMENT, SampleNum TEXT);"
        "create table SampleSourceTable(ID INTEGER primary key AUTOINCREMENT, SampleSource TEXT);"
        "create table UitTable(ID INTEGER primary key AUTOINCREMENT, Uit TEXT);"
        "create table SampleTypeTable(ID INTEGER primary key AUTOINCREMENT, SampleType TEXT);"
        "create table MachineTypeTable(ID INTEGER primary key AUTOINCREMENT, MachineType TEXT);"
        "insert into itemInfo values(3,'GLU','S1','5.5','mmol/L','2016/10/01 08:30:00','Ward 3',"
        "'Serum','0101');"
        "insert into itemInfo(ID,Analyte,CheckData) values(7,'TC',NULL);");
  }
  Bind();  // InitSearch
  TestRecord three = MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00");
  three.ID = 3;
  TestRecord seven = {};
  seven.ID = 7;
  vorlix::CopyField(seven.Analyte, "TC");
  // Each record present before the trail gets one existing row that reads as eight. Record 7's
  // NULL CheckData reads as an empty text, like its unset fields.
  EXPECT_EQ(History(3), Whole(1, "existing", "program", three, false));
  EXPECT_EQ(History(7), Whole(2, "existing", "program", seven, false));
  EXPECT_EQ(Verify().Status, AuditIntact);

  Bind();  // a later start adds nothing
  // Still only the two rows of the first start.
  EXPECT_EQ(AuditRows(), 2);
  Delete(3);
  // The delete follows the two existing rows as Seq 3.
  EXPECT_EQ(History(3).back().seq, 3);
  EXPECT_EQ(Verify().Status, AuditIntact);
}

// Trails that kept their highest Seq in a table of their own (AuditHeadTable) keep their rows,
// their history and their verdict, and go on as trails made now do.
TEST_F(AuditTrail, ATrailWithAHeadTableIsCarriedOver) {
  // In the second case the head claims Seq 6 while the last row is 4, as if rows 5 and 6 had been
  // removed. The break shows at row 5, and the next change takes Seq 7.
  const struct {
    const char* what;
    const char* headSeq;  // the head row's Seq
    AuditStatus status;
    int row;
  } cases[] = {
      {"head at the last row", "max(Seq)", AuditIntact, 0},
      {"head ahead of the rows: a removed tail", "max(Seq)+2", AuditRowBroken, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const int id = Add(MakeRecord("GLU", "S1", "5.5", "2016/10/01 08:30:00"));
    TestRecord r = MakeRecord("", "", "6.1", "");
    r.ID = id;
    Change(r);
    // Rows: add 1, revision 2, add of the second record 3, and its delete 4.
    Delete(Add(MakeRecord("TC", "S2", "4.1", "2016/10/01 08:30:00")));
    const std::vector<Seen> history = History(id);
    const std::vector<Seen> all = All();
    ASSERT_EQ(all.back().seq, 4);
    // The client is closed before the command-line tool rebuilds the trail.
    store_.reset();
    // The trail as it was kept before: Seq without AUTOINCREMENT, the head in a table.
    Tamper(std::string(
               "create table Rows(Seq INTEGER primary key, ChangeTime TEXT, LoginName TEXT, "
               "ChangeKind TEXT, ChangeSource TEXT, RecordID INTEGER, Field TEXT, OldText TEXT, "
               "NewText TEXT, PrevHash TEXT, RowHash TEXT);"
               "insert into Rows select * from AuditTable; drop table AuditTable;"
               "drop table AuditRecordTable;"
               "alter table Rows rename to AuditTable;"
               "create index AuditTable_RecordID on AuditTable(RecordID);"
               "create index AuditTable_Batch on AuditTable(RecordID) where Field='*batch';"
               "create table AuditHeadTable(ID INTEGER primary key, Seq INTEGER, Hash TEXT);"
               "insert into AuditHeadTable select 1,") +
           c.headSeq + ",(select RowHash from AuditTable order by Seq desc limit 1) from AuditTable;");
    Bind();  // InitSearch
    {
      Raw raw(rstest::DbFile("item.db"));
      // After InitSearch the head table is gone, the audit indexes are exactly these two, and the
      // lookup holds four entries, as many as there are rows.
      EXPECT_EQ(raw.Count("sqlite_master where name='AuditHeadTable'"), 0);
      EXPECT_EQ(raw.Rows("select name from sqlite_master where type='index' and tbl_name like "
                         "'Audit%' order by name"),
                (std::vector<std::string>{"AuditRecordTable_RecordID", "AuditTable_Batch"}));
      EXPECT_EQ(raw.Count("AuditRecordTable"), 4);
    }
    EXPECT_EQ(History(id), history);
    EXPECT_EQ(All(), all);
    AuditVerdict v = Verify();
    EXPECT_EQ(v.Status, c.status);
    EXPECT_EQ(v.Row, c.row);
    // The next change goes on after the highest Seq.
    Delete(id);
    const std::vector<Seen> after = History(id);
    ASSERT_FALSE(after.empty());
    // The next Seq follows the higher of the last row and the head: 5 when intact, 7 after the
    // head's 6.
    EXPECT_EQ(after.back().seq, c.status == AuditIntact ? 5 : 7);
    v = Verify();
    EXPECT_EQ(v.Status, c.status);
    EXPECT_EQ(v.Row, c.row);
  }
}

TEST_F(AuditTrail, WithoutTheTrailVerificationSaysUnreadable) {
  rstest::RemoveDb("item.db");  // no InitSearch after this
  { Raw(rstest::DbFile("item.db")).Exec("create table other(x);"); }
  AuditVerdict v;
  // A database without the trail tables is unreadable. Row is still set to 0, and a null verdict
  // gives the same status.
  EXPECT_EQ(VerifyAuditTrail_(&v), AuditUnreadable);
  EXPECT_EQ(v.Row, 0);
  EXPECT_EQ(VerifyAuditTrail_(nullptr), AuditUnreadable);
}

}  // namespace
