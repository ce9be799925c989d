// The desktop's file and folder choosers, shown through zenity (GNOME and most desktops) or
// kdialog (KDE), whichever is installed.
//
// A chooser is shown only when the process has a display (DISPLAY or WAYLAND_DISPLAY set) and one
// of the two programs is found in PATH; otherwise the entry returns at once with no result, so a
// process without a display never waits for a dialog nobody can see. The owner window of
// LoadFolder has no meaning to these programs and is not used.
//
// The filter of LoadFile has the form "Description|*.txt;*.csv|All files (*.*)|*.*||": pairs of a
// description and its patterns, ended by an empty description. A filter without '|' is one list
// of patterns. "*.*" means every file.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "allocated.h"
#include "run_program.h"
#include "tool.h"

namespace {

// The room the chosen names may take, as the open-file dialog's name buffer allows.
constexpr size_t kMaxChooserOutput = 266240;

struct FilterEntry {
  std::string description;
  std::vector<std::string> patterns;
};

bool HasDisplay() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> Patterns(const std::string& text) {
  std::vector<std::string> patterns;
  for (const std::string& pattern : Split(text, ';')) {
    if (pattern.empty()) continue;
    patterns.push_back(pattern == "*.*" ? "*" : pattern);
  }
  return patterns;
}

std::vector<FilterEntry> ParseFilter(const char* filter) {
  std::vector<FilterEntry> entries;
  if (filter == nullptr || *filter == '\0') return entries;
  const std::string text(filter);
  if (text.find('|') == std::string::npos) {
    entries.push_back(FilterEntry{text, Patterns(text)});
    return entries;
  }
  std::vector<std::string> parts = Split(text, '|');
  for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    std::vector<std::string> patterns = Patterns(parts[i + 1]);
    if (!patterns.empty()) entries.push_back(FilterEntry{parts[i], patterns});
  }
  return entries;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

// The command line of the first installed chooser program; empty when there is none.
std::vector<std::string> ChooserCommand(bool folder, const char* title,
                                        const std::vector<FilterEntry>& filters, bool multiple) {
  std::vector<std::string> argv;
  const bool hasTitle = title != nullptr && *title != '\0';
  std::string program = tool::FindProgram("zenity");
  if (!program.empty()) {
    argv = {program, "--file-selection"};
    if (folder) argv.push_back("--directory");
    if (hasTitle) argv.push_back(std::string("--title=") + title);
    if (multiple) {
      argv.push_back("--multiple");
      argv.push_back("--separator=\n");
    }
    for (const FilterEntry& entry : filters) {
      argv.push_back("--file-filter=" + entry.description + " | " + Join(entry.patterns, " "));
    }
    return argv;
  }
  program = tool::FindProgram("kdialog");
  if (!program.empty()) {
    argv = {program};
    if (hasTitle) {
      argv.push_back("--title");
      argv.push_back(title);
    }
    if (folder) {
      argv.push_back("--getexistingdirectory");
      argv.push_back(".");
      return argv;
    }
    argv.push_back("--getopenfilename");
    argv.push_back(".");
    std::vector<std::string> lines;
    for (const FilterEntry& entry : filters) {
      lines.push_back(Join(entry.patterns, " ") + "|" + entry.description);
    }
    argv.push_back(Join(lines, "\n"));
    if (multiple) {
      argv.push_back("--multiple");
      argv.push_back("--separate-output");
    }
  }
  return argv;
}

// The chosen paths of that kind that exist, one per output line; empty when cancelled.
std::vector<std::string> RunChooser(const std::vector<std::string>& argv, bool folder) {
  std::vector<std::string> chosen;
  std::string output;
  if (argv.empty() || tool::RunProgram(argv, &output, kMaxChooserOutput) != 0) return chosen;
  for (std::string& line : Split(output, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    struct stat st;
    if (line.empty() || stat(line.c_str(), &st) != 0) continue;
    if (folder ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode)) chosen.push_back(line);
  }
  return chosen;
}

}  // namespace

int LoadFile(const char* title, const char* filter, bool multiple, char** result) {
  if (result == nullptr || tool::ReleaseResult(result) || !HasDisplay()) return 0;
  std::vector<std::string> chosen =
      RunChooser(ChooserCommand(false, title, ParseFilter(filter), multiple), false);
  if (chosen.empty()) return 0;
  if (!multiple) return tool::StoreResult(chosen.front(), result);
  std::string text;
  for (const std::string& path : chosen) text += path + "\r\n";
  return tool::StoreResult(text, result);
}

int LoadFolder(void* ownerWindow, char** result) {
  if (result == nullptr || tool::ReleaseResult(result) || !HasDisplay()) return 0;
  std::vector<std::string> chosen = RunChooser(ChooserCommand(true, nullptr, {}, false), true);
  return chosen.empty() ? 0 : tool::StoreResult(chosen.front(), result);
}
