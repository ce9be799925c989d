// Helpers for the xls engine's tests: scratch files, the fixtures and the independent reader.
#pragma once

#include <string>
#include <vector>

#include "xls/xls.h"

namespace xls::testing {

// A fresh temporary folder for this test process, ending in '/'.
const std::string& ScratchDir();

// Path of a fixture workbook ("poi/ForShifting.xls").
std::string Fixture(const std::string& name);

// Runs the oracle (xls_oracle.py under /usr/bin/python3) with the arguments, each quoted.
// Returns the exit status; *output gets stdout and stderr.
int Oracle(const std::vector<std::string>& args, std::string* output = nullptr);

// Every non-empty cell of every sheet, in the oracle's "cells" format.
std::string CellDump(Book* book);

// A loaded book, or null with the reason in *error.
Book* Load(const std::string& path, std::string* error = nullptr);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Owns a book for a test's scope.
struct BookPtr {
  Book* book;
  explicit BookPtr(Book* b = Book::create()) : book(b) {}
  ~BookPtr() {
    if (book) book->release();
  }
  BookPtr(const BookPtr&) = delete;
  BookPtr& operator=(const BookPtr&) = delete;
  Book* operator->() const { return book; }
  Book* get() const { return book; }
};

}  // namespace xls::testing
