// The log and database components, bound by name as the deliverables bind them.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db_component.h"
#include "program_folder.h"
#include "vorlix/library.h"
#include "vorlix/log_table.h"

namespace {

using vorlix::testing::CountOf;
using vorlix::testing::ReadFile;

TEST(LogComponent, LevelsGoToTheNamedLogWithTimeAndThread) {
  vorlix::StartLog("unit");
  WriteLog(vorlix::LogInfo, "%d %s info line", 7, "Fn");
  WriteLog(vorlix::LogDebug, "debug line");
  WriteLog(vorlix::LogWarn, "warn line");
  WriteLog(vorlix::LogError, "error line %s", "x");
  WriteLog(9, "never written");
  std::string log = ReadFile(vorlix::testing::ScratchFolder() + "log/unit.log");
  EXPECT_NE(log.find("[info] ["), std::string::npos) << log;
  EXPECT_NE(log.find("7 Fn info line"), std::string::npos);
  EXPECT_NE(log.find("[debug]"), std::string::npos);
  EXPECT_NE(log.find("[warning]"), std::string::npos);
  EXPECT_NE(log.find("[error]"), std::string::npos);
  EXPECT_EQ(log.find("never written"), std::string::npos);
  // A long line is cut to the 4095 characters of the formatting buffer, not dropped.
  std::string longText(6000, 'z');
  WriteLog(vorlix::LogInfo, "%s", longText.c_str());
  log = ReadFile(vorlix::testing::ScratchFolder() + "log/unit.log");
  EXPECT_NE(log.find(std::string(4095, 'z')), std::string::npos);
  EXPECT_EQ(log.find(std::string(4096, 'z')), std::string::npos);
}

TEST(LogComponent, SeveralThreadsWriteWholeLines) {
  vorlix::StartLog("threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 250; ++i) WriteLog(vorlix::LogInfo, "thread %d line %d end", t, i);
    });
  }
  for (auto& th : threads) th.join();
  std::string log = ReadFile(vorlix::testing::ScratchFolder() + "log/threads.log");
  EXPECT_EQ(CountOf(log, " end\n"), 1000);
  EXPECT_EQ(CountOf(log, "\n"), 1000);
}

TEST(LogComponent, HostileNamesStayInsideTheLogFolder) {
  vorlix::StartLog("../escape");
  WriteLog(vorlix::LogInfo, "contained");
  EXPECT_NE(ReadFile(vorlix::testing::ScratchFolder() + "log/.._escape.log").find("contained"),
            std::string::npos);
}

class DatabaseComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = vorlix::Binding<DatabaseEntries>();
    ASSERT_TRUE(database_.IsLoaded());
    get_ = database_->GetFreeConnect;
    put_ = database_->PutbackConnect;
    ASSERT_NE(get_, nullptr);
    ASSERT_NE(put_, nullptr);
    path_ = vorlix::testing::ScratchFolder() +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
  }
  vorlix::Binding<DatabaseEntries> database_{vorlix::kNoLibrary};
  GetFreeConnectFn get_ = nullptr;
  PutbackConnectFn put_ = nullptr;
  std::string path_;
};

// Index of a virtual function in its vtable, from the Itanium representation of a pointer to a
// virtual member function (1 + byte offset).
template <typename F>
long SlotOf(F member) {
  static_assert(sizeof(F) == 2 * sizeof(void*));
  long raw = 0;
  memcpy(&raw, &member, sizeof(raw));
  return (raw - 1) / static_cast<long>(sizeof(void*));
}

TEST(DatabaseInterface, SlotsAreWhereCallersLookForThem) {
  EXPECT_EQ(SlotOf(&DbConnection::OpenFile), 3);
  EXPECT_EQ(SlotOf(&DbConnection::RunStatement), 6);
  EXPECT_EQ(SlotOf(&DbConnection::RunQuery), 7);
  EXPECT_EQ(SlotOf(&DbConnection::LastInsertId), 8);
  EXPECT_EQ(SlotOf(&DbConnection::FreeQuery), 13);
  EXPECT_EQ(SlotOf(&DbQuery::ColumnText), 1);
  EXPECT_EQ(SlotOf(&DbQuery::ColumnInt), 2);
  EXPECT_EQ(SlotOf(&DbQuery::AtEnd), 8);
  EXPECT_EQ(SlotOf(&DbQuery::Advance), 9);
  EXPECT_EQ(SlotOf(&CppSQLite3Exception::MessageText), 1);
}

TEST_F(DatabaseComponent, StatementsQueriesAndErrorsAcrossTheLibraryBoundary) {
  DbConnection* db = get_();
  ASSERT_NE(db, nullptr);
  db->OpenFile(path_.c_str(), "k1");
  db->RunStatement("create table t(ID INTEGER primary key AUTOINCREMENT, name TEXT);");
  db->RunStatement("insert into t(name) values('a');");
  db->RunStatement("insert into t(name) values(NULL);");
  EXPECT_EQ(db->LastInsertId(), 2);

  // A select without rows gives null rather than an empty query.
  EXPECT_EQ(db->RunQuery("select * from t where name='zz';"), nullptr);

  DbQuery* q = db->RunQuery("select * from t order by ID;");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->ColumnInt("ID", -1), 1);
  EXPECT_STREQ(q->ColumnText("name"), "a");
  q->Advance();
  EXPECT_STREQ(q->ColumnText("name"), "");  // NULL reads as an empty text
  EXPECT_EQ(q->ColumnInt("name", 42), 42);
  q->Advance();
  EXPECT_TRUE(q->AtEnd());
  db->FreeQuery(q);

  // The exception thrown inside libDatabase.so is caught here by its type.
  bool caught = false;
  try {
    db->RunStatement("this is not sql");
  } catch (CppSQLite3Exception& e) {
    caught = true;
    EXPECT_NE(std::string(e.MessageText()).find("syntax error"), std::string::npos);
  }
  EXPECT_TRUE(caught);
  caught = false;
  try {
    db->RunQuery("select nothing from nowhere");
  } catch (CppSQLite3Exception&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  put_(db);
}

// Statements are prepared once per open database and reused; every reuse must behave as a
// fresh statement would.
TEST_F(DatabaseComponent, ReusedStatementsBehaveAsFreshOnes) {
  DbConnection* db = get_();
  db->OpenFile(path_.c_str(), "k");
  db->RunStatement("create table t(ID INTEGER primary key, name TEXT unique);");
  const char* const insert = "insert into t(ID,name) values(?,?);";
  const char* const first[] = {"1", "a", "2", "b"};
  EXPECT_EQ(db->RunForEachRow(insert, first, 2, 2, nullptr), 2);

  // A failing row leaves nothing bound or pending for the next run.
  const char* const clash[] = {"3", "a"};
  EXPECT_THROW(db->RunForEachRow(insert, clash, 2, 1, nullptr), CppSQLite3Exception);
  const char* const next[] = {"3", "c"};
  EXPECT_EQ(db->RunForEachRow(insert, next, 2, 1, nullptr), 1);

  // The same text read twice at once: the second read does not disturb the first.
  const char* const select = "select name from t order by ID;";
  DbQuery* outer = db->RunQuery(select);
  ASSERT_NE(outer, nullptr);
  outer->Advance();
  DbQuery* inner = db->RunQuery(select);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->FieldText(0), "a");
  EXPECT_STREQ(outer->FieldText(0), "b");
  db->FreeQuery(inner);
  outer->Advance();
  EXPECT_STREQ(outer->FieldText(0), "c");
  db->FreeQuery(outer);

  // A reused statement sees a change of the table it reads.
  db->RunStatement("alter table t add column note TEXT;");
  db->RunStatement("update t set note='x' where ID=2;");
  DbQuery* again = db->RunQuery("select * from t where ID=2;");
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->ColumnText("note"), "x");
  db->FreeQuery(again);

  // More texts than are kept, then the first ones again.
  for (int i = 0; i < 40; ++i) {
    const std::string sql = "select " + std::to_string(i) + " from t where ID=1;";
    DbQuery* q = db->RunQuery(sql.c_str());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(atoi(q->FieldText(0)), i);
    db->FreeQuery(q);
  }
  const char* const last[] = {"4", "d"};
  EXPECT_EQ(db->RunForEachRow(insert, last, 2, 1, nullptr), 1);

  // More texts read at once than are kept: each read keeps its own statement.
  std::vector<DbQuery*> reading;
  for (int i = 0; i < 20; ++i) {
    const std::string sql = "select " + std::to_string(100 + i) + ", name from t order by ID;";
    reading.push_back(db->RunQuery(sql.c_str()));
    ASSERT_NE(reading.back(), nullptr);
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(atoi(reading[i]->FieldText(0)), 100 + i);
    reading[i]->Advance();
    EXPECT_STREQ(reading[i]->FieldText(1), "b");
    db->FreeQuery(reading[i]);
  }

  // A query still open when its connection goes back to the pool stays readable, and freeing
  // it afterwards is safe.
  DbQuery* open = db->RunQuery(select);
  ASSERT_NE(open, nullptr);
  put_(db);
  EXPECT_STREQ(open->FieldText(0), "a");
  DbConnection* other = get_();
  other->OpenFile(path_.c_str(), "k");  // takes the pooled handle
  DbQuery* meanwhile = other->RunQuery(select);
  ASSERT_NE(meanwhile, nullptr);
  EXPECT_STREQ(meanwhile->FieldText(0), "a");
  other->FreeQuery(meanwhile);
  open->Advance();
  EXPECT_STREQ(open->FieldText(0), "b");
  db->FreeQuery(open);
  put_(other);

  // Even when the pool closes that database meanwhile (its file was replaced).
  db = get_();
  db->OpenFile(path_.c_str(), "k");
  open = db->RunQuery(select);
  ASSERT_NE(open, nullptr);
  put_(db);
  std::remove(path_.c_str());
  other = get_();
  other->OpenFile(path_.c_str(), "k");  // closes the pooled handle of the removed file
  put_(other);
  EXPECT_STREQ(open->FieldText(0), "a");
  db->FreeQuery(open);
}

TEST_F(DatabaseComponent, FilesAreEncryptedWithTheKey) {
  DbConnection* db = get_();
  db->OpenFile(path_.c_str(), "right key");
  db->RunStatement("create table secret(v TEXT); insert into secret values('plain text marker');");
  put_(db);

  // The file's bytes do not show the text, and another key cannot read it.
  EXPECT_EQ(ReadFile(path_).find("plain text marker"), std::string::npos);
  EXPECT_EQ(ReadFile(path_ + "-wal").find("plain text marker"), std::string::npos);
  db = get_();
  bool refused = false;
  try {
    db->OpenFile(path_.c_str(), "wrong key");
  } catch (CppSQLite3Exception&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  put_(db);

  // An independent SQLCipher handle with the right key reads it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
  sqlite3_key(raw, "right key", 9);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "select v from secret", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "plain text marker");
  sqlite3_finalize(stmt);
  sqlite3_close(raw);
}

TEST_F(DatabaseComponent, PooledHandlesFollowAReplacedFile) {
  DbConnection* db = get_();
  db->OpenFile(path_.c_str(), "k");
  db->RunStatement("create table a(x);");
  put_(db);
  // The file is deleted and created anew behind the pool's back.
  std::remove(path_.c_str());
  std::remove((path_ + "-wal").c_str());
  std::remove((path_ + "-shm").c_str());
  db = get_();
  db->OpenFile(path_.c_str(), "k");
  EXPECT_EQ(db->RunQuery("select * from sqlite_master where name='a';"), nullptr);
  db->RunStatement("create table a(x);");  // a stale handle would fail here
  put_(db);
}

TEST_F(DatabaseComponent, ConcurrentWritersAllCommit) {
  DbConnection* setup = get_();
  setup->OpenFile(path_.c_str(), "k");
  setup->RunStatement("create table r(ID INTEGER primary key AUTOINCREMENT, t TEXT);");
  put_(setup);
  std::vector<std::thread> threads;
  std::vector<int> failures(3, 0);
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        DbConnection* db = get_();
        try {
          db->OpenFile(path_.c_str(), "k");
          db->BeginTransaction();
          db->RunStatement("insert into r(t) values('x');");
          DbQuery* q = db->RunQuery("select count(*) as n from r;");
          db->FreeQuery(q);
          db->Commit();
        } catch (CppSQLite3Exception&) {
          ++failures[t];
        }
        put_(db);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(3, 0));
  DbConnection* db = get_();
  db->OpenFile(path_.c_str(), "k");
  DbQuery* q = db->RunQuery("select count(*) as n from r;");
  EXPECT_EQ(q->ColumnInt("n", 0), 180);
  db->FreeQuery(q);
  put_(db);
}

}  // namespace
