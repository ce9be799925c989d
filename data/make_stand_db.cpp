// Build step: writes the encrypted standards database from its readable SQL source.
//
//   make_stand_db <source.sql> <output.db> <key>
//
// The output is replaced whole: it is written to a temporary name and renamed into place.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_stand_db <source.sql> <output.db> <key>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream sql;
  sql << in.rdbuf();
  const std::string temp = std::string(argv[2]) + ".tmp";
  std::remove(temp.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) {
    std::cerr << "cannot create " << temp << "\n";
    return 1;
  }
  const std::string key = argv[3];
  char* error = nullptr;
  int rc = sqlite3_key(db, key.data(), static_cast<int>(key.size()));
  // A rollback journal: the program opens the catalogue read-only, and reading a database in
  // this mode creates nothing beside it.
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, &error);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::cerr << "stand database: " << (error != nullptr ? error : sqlite3_errmsg(db)) << "\n";
    sqlite3_free(error);
    sqlite3_close(db);
    return 1;
  }
  sqlite3_close(db);
  if (std::rename(temp.c_str(), argv[2]) != 0) {
    std::cerr << "cannot rename to " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
