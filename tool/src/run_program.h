// Running helper programs (dialogs, systemctl) without a shell.
#pragma once

#include <string>
#include <vector>

namespace tool {

// The full path of an executable `name` found in PATH; "" when there is none.
std::string FindProgram(const char* name);

// Runs argv[0] (a full path) with argv as its arguments and waits for it. Standard input is
// /dev/null, standard error is discarded and standard output is captured into *output (nullptr
// discards it). Output beyond maxOutput bytes makes the run fail. Returns the exit status, or -1
// when the program could not run, was killed or said too much.
int RunProgram(const std::vector<std::string>& argv, std::string* output, size_t maxOutput);

}  // namespace tool
