// The audit trail's tables, rows and hash chain (see audit.h), and the calling thread's source.
#include "audit.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <pwd.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "recstore.h"
#include "store.h"

namespace recstore::audit {

namespace {

// Rows bound per run of the prepared insert when many rows are written at once: bounds the
// texts held for binding.
constexpr size_t kRowsPerRun = 4096;

constexpr int kColumns = 11;
constexpr char kInsertRow[] =
    "insert into AuditTable(Seq,ChangeTime,LoginName,ChangeKind,ChangeSource,RecordID,Field,"
    "OldText,NewText,PrevHash,RowHash) values(?,?,?,?,?,?,?,?,?,?,?);";

// Plain thread-local data: no destructor ties the library to the threads that set a source.
thread_local int tSource = AuditSourceProgram;
thread_local char tDetail[1024];

// AUTOINCREMENT: sqlite_sequence keeps the highest Seq ever written, in the page every add
// writes anyway (itemInfo's counter), so a removed tail is noticed at no cost to a change.
constexpr char kCreateTable[] =
    "create table AuditTable(Seq INTEGER primary key AUTOINCREMENT, ChangeTime TEXT, "
    "LoginName TEXT, ChangeKind TEXT, ChangeSource TEXT, RecordID INTEGER, Field TEXT, "
    "OldText TEXT, NewText TEXT, PrevHash TEXT, RowHash TEXT);";

// Finds the batch row that holds a record; only batch rows have entries.
constexpr char kBatchIndex[] =
    "create index AuditTable_Batch on AuditTable(RecordID) where Field='*batch';";

// Which rows are about which record, for a record's history. Filled in runs (kLookupRun) rather
// than with every change: an index on AuditTable would write one more encrypted page with each
// add.
const char* const kCreateLookup[] = {
    "create table AuditRecordTable(Seq INTEGER primary key, RecordID INTEGER);",
    "create index AuditRecordTable_RecordID on AuditRecordTable(RecordID);",
    "insert into AuditRecordTable(Seq,RecordID) select Seq,RecordID from AuditTable;",
};

// The user's login name: the password entry of the real user, else the environment, else the
// user number. Fixed for the process.
std::string FindLoginName() {
  const uid_t uid = getuid();
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  for (const char* name : {"LOGNAME", "USER"}) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "uid " + std::to_string(uid);
}

const std::string& LoginName() {
  static const std::string login = FindLoginName();
  return login;
}

// The time of a change as its rows show it.
std::string UtcNow() {
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char text[32];
  strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &utc);
  return text;
}

void AppendPart(std::string& out, const std::string& part) {
  out += std::to_string(part.size());
  out += ':';
  out += part;
}

}  // namespace

int CurrentSource() { return tSource; }

void SetSource(int source, const char* detail) {
  if (source < AuditSourceProgram || source > AuditSourceItemRename) source = AuditSourceProgram;
  tSource = source;
  vorlix::CopyField(tDetail, source == AuditSourceImport && detail != nullptr ? detail : "");
}

std::string SourceText() {
  switch (tSource) {
    case AuditSourceInstrument: return "instrument";
    case AuditSourceImport: return tDetail[0] == '\0' ? "import" : std::string("import ") + tDetail;
    case AuditSourceEditor: return "editor";
    case AuditSourceItemRename: return "item rename";
    default: return "program";
  }
}

std::string FieldText(const TestRecord& record, const FieldSpec& field) {
  return vorlix::FieldText(record, field.field);
}

ChangeUnit::~ChangeUnit() {
  if (kept_ || !kTrailWritten) return;
  db_->Rollback();  // never throws
  if (!redo_) return;
  try {
    db_->BeginTransaction();
    redo_();
  } catch (const CppSQLite3Exception&) {
    db_->Rollback();  // the operation then has nothing to commit
  }
}

std::string PackRecord(const TestRecord& record) {
  std::string packed;
  for (const FieldSpec& field : kFields) {
    AppendPart(packed, FieldText(record, field));
    packed += ';';
  }
  return packed;
}

namespace {

// Reads the eight packed texts starting at *at into *record (ID kept); moves *at past them.
bool UnpackTexts(const std::string& packed, size_t* at, TestRecord* record) {
  TestRecord out = {};
  out.ID = record->ID;
  size_t pos = *at;
  for (const FieldSpec& field : kFields) {
    size_t length = 0;
    size_t digits = 0;
    while (pos < packed.size() && packed[pos] >= '0' && packed[pos] <= '9' && digits < 4) {
      length = length * 10 + static_cast<size_t>(packed[pos++] - '0');
      ++digits;
    }
    if (digits == 0 || pos >= packed.size() || packed[pos] != ':') return false;
    ++pos;
    if (length >= field.width || packed.size() - pos < length + 1 ||
        packed[pos + length] != ';') {
      return false;
    }
    char* p = reinterpret_cast<char*>(&out) + field.offset;
    memcpy(p, packed.data() + pos, length);
    if (memchr(p, '\0', length) != nullptr) return false;
    pos += length + 1;
  }
  *record = out;
  *at = pos;
  return true;
}

// A batch's records, longest accepted before compression (a damaged length must not make the
// reader allocate without bound): far above kBatchRecords records of the longest texts.
constexpr size_t kMaxBatchText = 16u << 20;

std::string EncodeBatch(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                Z_BEST_SPEED) != Z_OK) {
    throw CppSQLite3Exception(-1, "cannot compress the audit rows of a batch");
  }
  std::string base64(4 * ((size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                      reinterpret_cast<const unsigned char*>(packed.data()),
                                      static_cast<int>(size));
  base64.resize(static_cast<size_t>(written));
  return std::to_string(text.size()) + ":" + base64;
}

bool DecodeBatch(const std::string& encoded, std::string* text) {
  const size_t colon = encoded.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 9) return false;
  size_t length = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (encoded[i] < '0' || encoded[i] > '9') return false;
    length = length * 10 + static_cast<size_t>(encoded[i] - '0');
  }
  const size_t base64Length = encoded.size() - colon - 1;
  if (length > kMaxBatchText || base64Length == 0 || base64Length % 4 != 0) return false;
  std::string packed(base64Length / 4 * 3, '\0');
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(packed.data()),
                                      reinterpret_cast<const unsigned char*>(encoded.data()) + colon + 1,
                                      static_cast<int>(base64Length));
  if (decoded < 0) return false;
  size_t padding = 0;
  for (size_t i = encoded.size(); i > encoded.size() - 2 && encoded[i - 1] == '='; --i) ++padding;
  packed.resize(static_cast<size_t>(decoded) - padding);
  text->assign(length, '\0');
  uLongf size = static_cast<uLongf>(length);
  return uncompress(reinterpret_cast<Bytef*>(text->data()), &size,
                    reinterpret_cast<const Bytef*>(packed.data()),
                    static_cast<uLong>(packed.size())) == Z_OK &&
         size == length;
}

}  // namespace

bool UnpackRecord(const std::string& packed, TestRecord* record) {
  size_t at = 0;
  TestRecord out = *record;
  if (!UnpackTexts(packed, &at, &out) || at != packed.size()) return false;
  *record = out;
  return true;
}

bool ExpandBatch(const Row& batch, std::vector<Row>* records) {
  std::string text;
  if (batch.field != kRecordBatch || !batch.oldText.empty() || !DecodeBatch(batch.newText, &text)) {
    return false;
  }
  std::vector<Row> out;
  for (size_t at = 0; at < text.size();) {
    long long id = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 10) {
      id = id * 10 + (text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || id > INT_MAX || at >= text.size() || text[at] != '=') return false;
    ++at;
    const size_t start = at;
    TestRecord record = {};
    if (!UnpackTexts(text, &at, &record)) return false;
    Row row;
    row.seq = batch.seq;
    row.time = batch.time;
    row.login = batch.login;
    row.kind = batch.kind;
    row.source = batch.source;
    row.recordId = static_cast<int>(id);
    row.recordIdText = std::to_string(id);
    row.field = kWholeRecord;
    row.newText = text.substr(start, at - start);
    out.push_back(std::move(row));
  }
  if (out.empty() || out.front().recordId != batch.recordId) return false;
  *records = std::move(out);
  return true;
}

Row RowAt(DbQuery* query) {
  Row row;
  row.seq = query->ColumnInt("Seq", 0);
  row.time = query->ColumnText("ChangeTime");
  row.login = query->ColumnText("LoginName");
  row.kind = query->ColumnText("ChangeKind");
  row.source = query->ColumnText("ChangeSource");
  row.recordId = query->ColumnInt("RecordID", 0);
  row.recordIdText = query->ColumnText("RecordID");
  row.field = query->ColumnText("Field");
  row.oldText = query->ColumnText("OldText");
  row.newText = query->ColumnText("NewText");
  row.prevHash = query->ColumnText("PrevHash");
  row.hash = query->ColumnText("RowHash");
  return row;
}

namespace {

// SHA-256 as fetched from the provider, once for the process: fetching looks the algorithm up
// under a lock, which costs more than hashing a row. Made on first use, after the crypto library
// started, so it is freed before the library's own clean-up at exit (or when this library is
// unloaded).
const EVP_MD* Sha256() {
  static const struct Fetched {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    ~Fetched() { EVP_MD_free(md); }
  } fetched;
  return fetched.md;
}

}  // namespace

RowHasher::RowHasher() : context_(EVP_MD_CTX_new()) {}
RowHasher::~RowHasher() { EVP_MD_CTX_free(context_); }

std::string RowHasher::operator()(const Row& row) {
  std::string content = row.prevHash;
  content += '\n';
  AppendPart(content, std::to_string(row.seq));
  for (const std::string* part : {&row.time, &row.login, &row.kind, &row.source}) {
    AppendPart(content, *part);
  }
  AppendPart(content, row.recordIdText);
  for (const std::string* part : {&row.field, &row.oldText, &row.newText}) {
    AppendPart(content, *part);
  }
  unsigned char digest[SHA256_DIGEST_LENGTH];
  unsigned int length = 0;
  if (context_ == nullptr || Sha256() == nullptr ||
      EVP_DigestInit_ex(context_, Sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context_, content.data(), content.size()) != 1 ||
      EVP_DigestFinal_ex(context_, digest, &length) != 1 || length != SHA256_DIGEST_LENGTH) {
    SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hex(2 * SHA256_DIGEST_LENGTH, '0');
  for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  return hex;
}

namespace {

bool IndexExists(DbConnection* db, const char* name) {
  DbQuery* found = db->RunQuery(
      Format("select 1 from sqlite_master where type='index' and name='%s';", name).c_str());
  if (found == nullptr) return false;
  db->FreeQuery(found);
  return true;
}

// Whether the trail is missing or kept as earlier versions kept it.
bool NeedsWork(DbConnection* db) {
  return !db->TableExists("AuditTable") || db->TableExists("AuditHeadTable") ||
         !db->TableExists("AuditRecordTable") || !IndexExists(db, "AuditTable_Batch") ||
         IndexExists(db, "AuditTable_RecordID");
}

// Trails written before the highest Seq was kept in sqlite_sequence kept it in a table of
// their own (AuditHeadTable, one row); the rows move into the present table unchanged.
void RebuildWithCounter(DbConnection* db) {
  db->RunStatement("alter table AuditTable rename to AuditTable_Old;");
  db->RunStatement("drop index if exists AuditTable_RecordID;");
  db->RunStatement("drop index if exists AuditTable_Batch;");
  db->RunStatement(kCreateTable);
  db->RunStatement("insert into AuditTable select * from AuditTable_Old order by Seq;");
  // A head ahead of the rows (a removed tail) stays ahead, so the gap is still found.
  db->RunStatement(
      "update sqlite_sequence set seq=max(seq,(select Seq from AuditHeadTable where ID=1)) "
      "where name='AuditTable';");
  db->RunStatement(
      "insert into sqlite_sequence(name,seq) select 'AuditTable',Seq from AuditHeadTable "
      "where ID=1 and not exists(select 1 from sqlite_sequence where name='AuditTable');");
  db->RunStatement("drop table AuditTable_Old;");
  db->RunStatement("drop table AuditHeadTable;");
}

}  // namespace

void EnsureTables(DbConnection* db) {
  if (!NeedsWork(db)) return;
  db->BeginTransaction();
  try {
    // Another connection may have done this while this one waited for the write lock. Trails
    // kept as earlier versions kept them are brought to the present form first.
    if (db->TableExists("AuditHeadTable")) RebuildWithCounter(db);
    db->RunStatement("drop index if exists AuditTable_RecordID;");
    if (db->TableExists("AuditTable")) {
      if (!IndexExists(db, "AuditTable_Batch")) db->RunStatement(kBatchIndex);
      if (!db->TableExists("AuditRecordTable")) {
        for (const char* statement : kCreateLookup) db->RunStatement(statement);
      }
    } else {
      db->RunStatement(kCreateTable);
      db->RunStatement(kBatchIndex);
      for (const char* statement : kCreateLookup) db->RunStatement(statement);
      if (db->TableExists("itemInfo")) {
        Trail trail(db);
        DbQuery* query = db->RunQuery("select * from itemInfo order by ID;");
        if (query != nullptr) {
          try {
            while (!query->AtEnd()) {
              trail.Existing(RecordFromRow(query));
              query->Advance();
            }
          } catch (...) {
            db->FreeQuery(query);
            throw;
          }
          db->FreeQuery(query);
        }
        trail.Write();
      }
    }
    db->Commit();
  } catch (...) {
    db->Rollback();
    throw;
  }
}

bool ReadRecord(DbConnection* db, int id, TestRecord* out) {
  DbQuery* query = db->RunQuery(Format("select * from itemInfo where ID=%d;", id).c_str());
  if (query == nullptr) return false;
  *out = RecordFromRow(query);
  db->FreeQuery(query);
  return true;
}

void Trail::Push(const char* kind, int recordId, const char* field, std::string oldText,
                 std::string newText) {
  if (!kTrailWritten) return;
  Row row;
  row.time = UtcNow();
  row.login = LoginName();
  row.kind = kind;
  row.source = SourceText();
  row.recordId = recordId;
  row.recordIdText = std::to_string(recordId);
  row.field = field;
  row.oldText = std::move(oldText);
  row.newText = std::move(newText);
  rows_.push_back(std::move(row));
}

void Trail::Whole(const char* kind, const TestRecord& record, bool asOld) {
  std::string packed = PackRecord(record);
  if (asOld) {
    Push(kind, record.ID, kWholeRecord, std::move(packed), "");
  } else {
    Push(kind, record.ID, kWholeRecord, "", std::move(packed));
  }
}

void Trail::AddedMany(const TestRecord* records, const int* ids, size_t count) {
  if (!kTrailWritten) return;
  for (size_t first = 0; first < count; first += kBatchRecords) {
    const size_t end = std::min(count, first + kBatchRecords);
    std::string text;
    for (size_t i = first; i < end; ++i) {
      text += std::to_string(ids[i]);
      text += '=';
      text += PackRecord(records[i]);
    }
    Push("add", ids[first], kRecordBatch, "", EncodeBatch(text));
  }
}

void Trail::Added(const TestRecord& record) { Whole("add", record, false); }
void Trail::Deleted(const TestRecord& before) { Whole("delete", before, true); }
void Trail::Restored(const TestRecord& record) { Whole("restore", record, false); }
void Trail::Existing(const TestRecord& record) { Whole("existing", record, false); }

bool Trail::Revised(const TestRecord& before, const TestRecord& after) {
  const char* kind = tSource == AuditSourceItemRename ? "rename" : "revise";
  bool any = false;
  for (const FieldSpec& field : kFields) {
    std::string oldText = FieldText(before, field);
    std::string newText = FieldText(after, field);
    if (oldText == newText) continue;
    Push(kind, before.ID, field.name, std::move(oldText), std::move(newText));
    any = true;
  }
  return any;
}

void Trail::Write() {
  if (rows_.empty()) return;  // also always in the baseline build: Push keeps nothing
  if (!headRead_) {
    // The chain goes on after the highest Seq ever written, from the last row there is: rows
    // removed behind the trail's back leave a gap the verification finds, however many rows
    // follow. The store stays usable.
    DbQuery* head = db_->RunQuery(
        "select max(coalesce((select seq from sqlite_sequence where name='AuditTable'),0),"
        "coalesce((select max(Seq) from AuditTable),0)) as Seq,"
        "(select RowHash from AuditTable order by Seq desc limit 1) as Hash,"
        "coalesce((select max(Seq) from AuditRecordTable),0) as Looked;");
    headSeq_ = 0;
    headHash_ = kGenesisHash;
    lookedUpTo_ = 0;
    if (head != nullptr) {
      headSeq_ = head->ColumnInt("Seq", 0);
      if (!head->ColumnIsNull("Hash")) headHash_ = head->ColumnText("Hash");
      lookedUpTo_ = head->ColumnInt("Looked", 0);
      db_->FreeQuery(head);
    }
    headRead_ = true;
  }
  std::vector<std::string> numbers;  // the Seq of each row of one run, as text
  std::vector<const char*> texts;
  for (size_t first = 0; first < rows_.size(); first += kRowsPerRun) {
    const size_t end = std::min(rows_.size(), first + kRowsPerRun);
    numbers.clear();
    texts.clear();
    for (size_t i = first; i < end; ++i) {
      Row& row = rows_[i];
      row.seq = ++headSeq_;
      row.prevHash = std::move(headHash_);
      row.hash = hasher_(row);
      headHash_ = row.hash;
      numbers.push_back(std::to_string(row.seq));
    }
    for (size_t i = first; i < end; ++i) {
      const Row& row = rows_[i];
      for (const char* text :
           {numbers[i - first].c_str(), row.time.c_str(), row.login.c_str(), row.kind.c_str(),
            row.source.c_str(), row.recordIdText.c_str(), row.field.c_str(), row.oldText.c_str(),
            row.newText.c_str(), row.prevHash.c_str(), row.hash.c_str()}) {
        texts.push_back(text);
      }
    }
    db_->RunForEachRow(kInsertRow, texts.data(), kColumns, static_cast<int>(end - first), nullptr);
  }
  rows_.clear();
  if (headSeq_ - lookedUpTo_ >= kLookupRun) {
    const std::string after = std::to_string(lookedUpTo_);
    const char* const bound[] = {after.c_str()};
    db_->RunForEachRow(
        "insert into AuditRecordTable(Seq,RecordID) select Seq,RecordID from AuditTable where Seq>?;",
        bound, 1, 1, nullptr);
    lookedUpTo_ = headSeq_;
  }
}

}  // namespace recstore::audit
