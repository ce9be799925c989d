// Test support: run each test executable from its own scratch program folder.
//
// The deliverables find the program folder through /proc/self/exe. A test executable therefore
// re-executes itself from a fresh temporary folder holding a copy of itself and a bin/ folder of
// links to the built shared objects, so every test process starts with an empty db/ and log/ and
// can remove a library from its bin/ to see how the others cope.
#pragma once

#include <string>

namespace vorlix::testing {

// The built program folder (VORLIX_DIST), ending in '/'.
std::string DistFolder();

// The scratch program folder this test runs in, ending in '/'.
std::string ScratchFolder();

// Copies a file from the built program folder into the scratch folder (same relative path).
bool CopyFromDist(const std::string& relativePath);

// Removes a library's link from the scratch bin/ folder ("log" removes bin/liblog.so).
void RemoveLibrary(const std::string& name);

// Puts the database component's test build (statement record, injected failures) into the
// scratch bin/ in place of the product. Must run before anything loads the component.
bool UseTestDatabase();

// The test build's hooks; null unless UseTestDatabase() ran and the component is loaded.
// Statements run since the last call, one per line.
std::string TakeStatements();
// Statements containing `text` fail from now on; "" ends that.
void FailStatementsWith(const std::string& text);

// Runs body(argc, argv) inside a fresh scratch program folder: when this process is not yet
// running from one, creates it, re-executes the program there and returns the child's exit
// status; inside the folder, sets the locale from the environment and calls body.
int RunInScratchFolder(int argc, char** argv, int (*body)(int, char**));

// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// How many times `what` occurs in `text` (overlapping occurrences included).
int CountOf(const std::string& text, const std::string& what);

// Runs a shell command, returns its exit status.
int RunCommand(const std::string& command);

}  // namespace vorlix::testing
