// Services are systemd units of the system manager, driven through systemctl (no shell). On a
// machine not booted with systemd every operation is false.
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "run_program.h"
#include "tool.h"

namespace {

constexpr size_t kMaxSystemctlOutput = 4096;

bool BootedWithSystemd() {
  struct stat st;
  return lstat("/run/systemd/system/", &st) == 0 && S_ISDIR(st.st_mode);
}

// A unit name systemctl cannot mistake for an option or a pattern.
bool IsUnitName(const char* name) {
  if (name == nullptr || *name == '\0' || *name == '-') return false;
  for (const char* p = name; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!isalnum(c) && c != ':' && c != '_' && c != '.' && c != '@' && c != '-' && c != '\\') {
      return false;
    }
  }
  return true;
}

class Systemctl {
 public:
  Systemctl() : program_(tool::FindProgram("systemctl")) {}
  bool Available() const { return !program_.empty(); }

  // A property of the unit ("" when systemctl fails).
  std::string Property(const char* unit, const char* property) const {
    std::string output;
    if (tool::RunProgram({program_, "show", "--property", property, "--value", "--", unit},
                         &output, kMaxSystemctlOutput) != 0) {
      return std::string();
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
  }

  bool Run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return tool::RunProgram(argv, nullptr, kMaxSystemctlOutput) == 0;
  }

 private:
  std::string program_;
};

bool IsRunningState(const std::string& state) {
  return state == "active" || state == "activating" || state == "reloading" ||
         state == "deactivating";
}

}  // namespace

bool OperaterService(const char* serviceName, int operation) {
  if (operation < 0 || operation > 2 || !IsUnitName(serviceName) || !BootedWithSystemd()) {
    return false;
  }
  Systemctl systemctl;
  if (!systemctl.Available()) return false;
  const std::string load = systemctl.Property(serviceName, "LoadState");
  if (load.empty() || load == "not-found") return false;
  if (operation == 0) return true;
  const std::string active = systemctl.Property(serviceName, "ActiveState");
  if (operation == 1) {
    // Only a stopped service is started.
    if (active.empty() || IsRunningState(active)) return false;
    return systemctl.Run({"start", "--no-ask-password", "--", serviceName});
  }
  // Only a running service is told to stop; the call does not wait for it to finish.
  if (active != "active") return false;
  return systemctl.Run({"stop", "--no-block", "--no-ask-password", "--", serviceName});
}
