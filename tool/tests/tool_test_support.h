// Helpers shared by the utility library's tests: the library bound by name as every deliverable
// binds it, and scratch files inside the test's program folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_folder.h"
#include "vorlix/library.h"
#include "vorlix/tool_table.h"

namespace tooltest {

// The process's binding of libtool.so; a test fails when the library was not found.
inline const vorlix::ToolTable& T() {
  const vorlix::ToolTable& tools = vorlix::Tools();
  EXPECT_TRUE(tools.IsLoaded()) << "libtool.so not found in bin/";
  return tools;
}

// An empty folder of the program folder, ending in '/'.
inline std::string Scratch(const std::string& name) {
  std::string folder = vorlix::ProgramFolder() + name + "/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Writes a file, creating its folders.
inline void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

using vorlix::testing::ReadFile;

}  // namespace tooltest
