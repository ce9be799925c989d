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

// Runs a shell command, returns its exit status.
int RunCommand(const std::string& command);

}  // namespace vorlix::testing
