// The version numbers a shared object carries, read from its ELF file without loading it.
//
// The version is the numbered suffix of the object's name, "libname.so.MAJOR.MINOR.BUILD.REV":
// the SONAME recorded in its dynamic section, or the file's real name (after symbolic links)
// when that extends the SONAME's numbers (libz.so.1 -> libz.so.1.2.13 gives 1.2.13.0). Missing
// numbers are 0. A file that is not ELF, or whose names carry no numbers, has no version.
// Nothing of the file is executed: it is only read.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "copy_out.h"
#include "tool.h"

namespace {

// Bounds-checked reads from an open file.
class FileReader {
 public:
  explicit FileReader(int fd) : fd_(fd) {
    struct stat st;
    size_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  }
  bool Read(uint64_t offset, void* buffer, uint64_t length) const {
    if (offset > size_ || length > size_ - offset) return false;
    return pread(fd_, buffer, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
  }
  // A NUL-terminated text at offset, at most `limit` bytes long.
  bool ReadText(uint64_t offset, size_t limit, std::string* text) const {
    text->clear();
    char c;
    while (text->size() < limit && Read(offset + text->size(), &c, 1)) {
      if (c == '\0') return true;
      text->push_back(c);
    }
    return false;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

// The SONAME of an ELF file of one class; false when the file is not such an object.
template <typename Ehdr, typename Shdr, typename Dyn>
bool ReadSoname(const FileReader& file, std::string* soname) {
  Ehdr header;
  if (!file.Read(0, &header, sizeof(header))) return false;
  if (header.e_shentsize != sizeof(Shdr)) return true;  // no usable section table: no SONAME
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Shdr section;
    if (!file.Read(header.e_shoff + uint64_t{i} * sizeof(Shdr), &section, sizeof(section))) break;
    if (section.sh_type != SHT_DYNAMIC || section.sh_link >= header.e_shnum) continue;
    Shdr strings;
    if (!file.Read(header.e_shoff + uint64_t{section.sh_link} * sizeof(Shdr), &strings,
                   sizeof(strings))) {
      break;
    }
    const uint64_t entries = section.sh_size / sizeof(Dyn);
    for (uint64_t e = 0; e < entries; ++e) {
      Dyn dyn;
      if (!file.Read(section.sh_offset + e * sizeof(Dyn), &dyn, sizeof(dyn))) break;
      if (dyn.d_tag == DT_NULL) break;
      if (dyn.d_tag == DT_SONAME && dyn.d_un.d_val < strings.sh_size) {
        file.ReadText(strings.sh_offset + dyn.d_un.d_val, PATH_MAX, soname);
        return true;
      }
    }
    break;
  }
  return true;
}

// Numbers after ".so." in a name, up to four.
std::vector<int> NameVersion(const std::string& name) {
  std::vector<int> numbers;
  size_t pos = name.rfind(".so.");
  if (pos == std::string::npos) return numbers;
  const char* p = name.c_str() + pos + 4;
  while (numbers.size() < 4 && *p >= '0' && *p <= '9') {
    char* end = nullptr;
    unsigned long value = strtoul(p, &end, 10);
    numbers.push_back(value > INT_MAX ? INT_MAX : static_cast<int>(value));
    if (*end != '.') break;
    p = end + 1;
  }
  return numbers;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int GetFileVersion(const char* path, char* out, int size) {
  if (out == nullptr) return 0;
  out[0] = size > 0 ? '\0' : out[0];
  if (path == nullptr) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  FileReader file(fd);
  unsigned char ident[EI_NIDENT];
  std::string soname;
  bool elf = file.Read(0, ident, sizeof(ident)) && ident[EI_MAG0] == ELFMAG0 &&
             ident[EI_MAG1] == ELFMAG1 && ident[EI_MAG2] == ELFMAG2 && ident[EI_MAG3] == ELFMAG3 &&
             ident[EI_DATA] == ELFDATA2LSB;
  if (elf && ident[EI_CLASS] == ELFCLASS64) {
    elf = ReadSoname<Elf64_Ehdr, Elf64_Shdr, Elf64_Dyn>(file, &soname);
  } else if (elf && ident[EI_CLASS] == ELFCLASS32) {
    elf = ReadSoname<Elf32_Ehdr, Elf32_Shdr, Elf32_Dyn>(file, &soname);
  } else {
    elf = false;
  }
  close(fd);
  if (!elf) return 0;

  std::vector<int> version = NameVersion(soname);
  char* real = realpath(path, nullptr);
  if (real != nullptr) {
    std::vector<int> fileVersion = NameVersion(BaseName(real));
    free(real);
    bool extends = fileVersion.size() > version.size();
    for (size_t i = 0; extends && i < version.size(); ++i) extends = fileVersion[i] == version[i];
    if (extends) version = fileVersion;
  }
  if (version.empty()) return 0;
  version.resize(4, 0);
  char text[64];
  snprintf(text, sizeof(text), "%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
  return tool::CopyOut(text, out, size);
}
