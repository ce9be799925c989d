// Compound file access with libgsf.
#include "container.h"

#include <fcntl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace xls {

namespace {

// The root is depth 0; a storage at depth 33 ends the read.
constexpr int kMaxDepth = 32;  // nesting of storages we follow
// Counted over the whole tree, not per storage.
constexpr size_t kMaxEntries = 65536;

// Drops every message it is given.
void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// call_once makes concurrent first calls run gsf_init and install the handlers only once.
void InitGsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    // libgsf reports damaged containers through GLib warnings as well as through its results;
    // the results are what we act on, so the warnings stay quiet.
    auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                 G_LOG_LEVEL_INFO |
                                 G_LOG_LEVEL_DEBUG);
    g_log_set_handler("libgsf:msole", levels, Quiet, nullptr);
    g_log_set_handler("libgsf", levels, Quiet, nullptr);
  });
}

// Used once per read. entries and bytes add up over the whole recursion, which bounds the total
// work. error holds the message of the failure that stopped the read.
struct Reader {
  size_t inputSize;
  size_t entries = 0;
  size_t bytes = 0;
  std::string error;

  // Walks depth first in libgsf's child order. An entry is added to its parent only after it is
  // fully read; any failure stops the whole walk.
  bool ReadStorage(GsfInfile* dir, OleEntry* into, int depth) {
    if (depth > kMaxDepth) {
      error = "storages nested too deeply";
      return false;
    }
    if (GSF_IS_INFILE_MSOLE(dir)) {
      gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(dir), into->clsid.data());
    }
    int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
      if (++entries > kMaxEntries) {
        error = "too many entries";
        return false;
      }
      GsfInput* child = gsf_infile_child_by_index(dir, i);
      if (!child) {
        error = "unreadable entry";
        return false;
      }
      auto entry = std::make_unique<OleEntry>();
      const char* name = gsf_infile_name_by_index(dir, i);
      entry->name = name ? name : "";
      bool ok;
      // A child counts as a storage when it is an infile that reports a child count of 0 or more;
      // anything else is read as a stream.
      if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
        entry->storage = true;
        ok = ReadStorage(GSF_INFILE(child), entry.get(), depth + 1);
      } else {
        ok = ReadStream(child, entry.get());
      }
      // Released before ok is checked, so it is also released on failure.
      g_object_unref(child);
      if (!ok) return false;
      into->children.push_back(std::move(entry));
    }
    return true;
  }

  bool ReadStream(GsfInput* in, OleEntry* into) {
    gsf_off_t size = gsf_input_size(in);
    // Every byte of a stream lives in the file, so a larger claim is damage.
    if (size < 0 || size_t(size) > inputSize || bytes + size_t(size) > 2 * inputSize) {
      error = "stream larger than the file";
      return false;
    }
    bytes += size_t(size);
    into->data.resize(size_t(size));
    size_t done = 0;
    while (done < into->data.size()) {
      // Read in pieces of at most 1 MiB.
      size_t chunk = std::min<size_t>(into->data.size() - done, 1 << 20);
      if (!gsf_input_read(in, chunk, into->data.data() + done)) {
        error = "stream cannot be read";
        return false;
      }
      done += chunk;
    }
    return true;
  }
};

// Little-endian 32-bit read.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Checks the directory of a compound file before libgsf reads it. libgsf refuses the same
// damage, but some of its refusals leak the half-built entry; a file that fails here never
// reaches it. Checked: the header's sector sizes, the FAT and directory sector chains (inside
// the file, without cycles), and every directory entry's type, name length, links and size.
bool CheckDirectory(const uint8_t* data, size_t size, std::string* error) {
  constexpr uint32_t kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu;
  auto fail = [&](const char* why) {
    *error = std::string("damaged compound file: ") + why;
    return false;
  };
  // The caller has checked that at least 512 bytes are there. Only a shift of 9 or 12 passes,
  // which gives 512- or 4096-byte sectors.
  uint16_t shift = uint16_t(data[0x1E] | (data[0x1F] << 8));
  if (shift != 9 && shift != 12) return fail("sector size");
  const size_t sector = size_t(1) << shift;
  // Only whole sectors count. at(n) maps sector n to byte (n + 1) * sector, or null past the end.
  // A 20480-byte file with 4096-byte sectors has sectors 0..3.
  const size_t sectors = size >= sector ? size / sector - 1 : 0;  // after the header sector
  auto at = [&](uint32_t n) -> const uint8_t* {
    return n < sectors ? data + (size_t(n) + 1) * sector : nullptr;
  };
  // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
  uint32_t fatCount = Le32(data + 0x2C);
  if (fatCount > sectors) return fail("FAT larger than the file");
  std::vector<uint32_t> fatSectors;
  for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) {
    fatSectors.push_back(Le32(data + 0x4C + 4 * i));
  }
  uint32_t difat = Le32(data + 0x44);
  // Each DIFAT sector holds sector / 4 - 1 numbers, 127 for 512 bytes, and ends with the link to
  // the next one. A chain through distinct sectors cannot take more than sectors steps, so more
  // steps means a cycle.
  for (size_t steps = 0; fatSectors.size() < fatCount; ++steps) {
    const uint8_t* d = at(difat);
    if (!d || steps > sectors) return fail("DIFAT chain");
    for (size_t i = 0; i + 1 < sector / 4 && fatSectors.size() < fatCount; ++i) {
      fatSectors.push_back(Le32(d + 4 * i));
    }
    difat = Le32(d + sector - 4);
  }
  // fat[n] is the sector that follows sector n.
  std::vector<uint32_t> fat;
  fat.reserve(fatSectors.size() * (sector / 4));
  for (uint32_t fs : fatSectors) {
    const uint8_t* d = at(fs);
    if (!d) return fail("FAT sector outside the file");
    for (size_t i = 0; i < sector / 4; ++i) fat.push_back(Le32(d + 4 * i));
  }
  // The directory chain.
  std::vector<const uint8_t*> dirSectors;
  std::vector<bool> seen(sectors, false);
  // seen rejects a sector that has already been visited, so a cyclic chain fails instead of
  // looping.
  for (uint32_t n = Le32(data + 0x30); n != kEnd;) {
    if (n >= sectors || n >= fat.size() || seen[n]) return fail("directory chain");
    seen[n] = true;
    dirSectors.push_back(at(n));
    n = fat[n];
  }
  if (dirSectors.empty()) return fail("no directory");
  // Entries are 128 bytes each, 4 per 512-byte sector.
  const size_t entries = dirSectors.size() * (sector / 128);
  for (size_t e = 0; e < entries; ++e) {
    const uint8_t* d = dirSectors[e / (sector / 128)] + (e % (sector / 128)) * 128;
    uint8_t type = d[0x42];
    // Type 0 entries are skipped. Of the others, only types 1, 2 and 5 pass, and a type 2 entry's
    // size at 0x78 must not exceed the file.
    if (type == 0) continue;
    if (type != 1 && type != 2 && type != 5) return fail("directory entry type");
    uint16_t nameLen = uint16_t(d[0x40] | (d[0x41] << 8));
    // The name length at 0x40 is a byte count: at most 64 and even.
    if (nameLen > 64 || (nameLen & 1)) return fail("directory entry name");
    for (int link = 0; link < 3; ++link) {
      uint32_t id = Le32(d + 0x44 + 4 * link);
      // Each of the three links at 0x44 is either kFree or the index of an entry in the directory
      // chain.
      if (id != kFree && id >= entries) return fail("directory entry link");
    }
    if (type == 2 && Le32(d + 0x78) > size) return fail("stream larger than the file");
  }
  return true;
}

bool WriteStream(GsfOutfile* dir, const char* name, const std::vector<uint8_t>& data,
                 std::string* error) {
  // An empty stream writes no bytes but is still created and closed; a failed close also counts as
  // failure.
  GsfOutput* out = gsf_outfile_new_child(dir, name, FALSE);
  if (!out) {
    *error = std::string("cannot create entry ") + name;
    return false;
  }
  bool ok = data.empty() || gsf_output_write(out, data.size(), data.data());
  if (!gsf_output_close(out)) ok = false;
  g_object_unref(out);
  if (!ok) *error = std::string("cannot write stream ") + name;
  return ok;
}

// workbook is given only for the root. The new Workbook stream is written first, and any stored
// stream named Workbook, in any letter case, is skipped. The recursion passes null, so nested
// storages keep their own streams. Class ids are set only when they are not all zero.
bool WriteStorage(GsfOutfile* dir, const OleEntry& entry, const std::vector<uint8_t>* workbook,
                  std::string* error) {
  static const std::array<uint8_t, 16> zero{};
  if (workbook && !WriteStream(dir, "Workbook", *workbook, error)) return false;
  for (const auto& child : entry.children) {
    if (workbook && !child->storage && !strcasecmp(child->name.c_str(), "Workbook")) continue;
    GsfOutput* out = gsf_outfile_new_child(dir, child->name.c_str(), child->storage);
    if (!out) {
      *error = "cannot create entry " + child->name;
      return false;
    }
    bool ok = true;
    if (child->storage) {
      if (child->clsid != zero && GSF_IS_OUTFILE_MSOLE(out)) {
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), child->clsid.data());
      }
      ok = WriteStorage(GSF_OUTFILE(out), *child, nullptr, error);
    } else if (!child->data.empty()) {
      ok = gsf_output_write(out, child->data.size(), child->data.data());
      if (!ok) *error = "cannot write stream " + child->name;
    }
    // The entry is closed even after a failed write. A close error is reported only when nothing
    // failed before, so the first message is kept.
    if (!gsf_output_close(out) && ok) {
      *error = "cannot close entry " + child->name;
      ok = false;
    }
    g_object_unref(out);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// The signature and a 512-byte minimum are checked, then CheckDirectory, and only then is libgsf
// used. On failure, root keeps the entries read before it.
bool ReadCompoundFile(const uint8_t* data, size_t size, OleEntry* root, std::string* error) {
  InitGsf();
  static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (size < 512 || std::memcmp(data, kSignature, 8) != 0) {
    *error = "not an OLE2 compound file";
    return false;
  }
  if (!CheckDirectory(data, size, error)) return false;
  // FALSE: libgsf does not free data, which stays owned by the caller.
  GsfInput* input = gsf_input_memory_new(data, gsf_off_t(size), FALSE);
  if (!input) {
    *error = "out of memory";
    return false;
  }
  GError* err = nullptr;
  GsfInfile* ole = gsf_infile_msole_new(input, &err);
  g_object_unref(input);
  if (!ole) {
    *error = std::string("damaged compound file: ") + (err && err->message ? err->message : "");
    if (err) g_error_free(err);
    return false;
  }
  // The file size limits each stream's claimed size in ReadStream.
  Reader reader{size, 0, 0, {}};
  root->name.clear();
  root->storage = true;
  root->children.clear();
  bool ok = reader.ReadStorage(ole, root, 0);
  g_object_unref(ole);
  if (!ok) *error = reader.error;
  return ok;
}

// Writes into memory and copies the bytes out only after everything has closed. Empty output also
// counts as failure, and *out is left as it was.
bool WriteCompoundFile(const OleEntry& root, const std::vector<uint8_t>& workbook,
                       std::vector<uint8_t>* out, std::string* error) {
  InitGsf();
  GsfOutput* sink = gsf_output_memory_new();
  GsfOutfile* ole = gsf_outfile_msole_new(sink);
  static const std::array<uint8_t, 16> zero{};
  if (root.clsid != zero) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole), root.clsid.data());
  bool ok = WriteStorage(ole, root, &workbook, error);
  if (!gsf_output_close(GSF_OUTPUT(ole)) && ok) {
    *error = "cannot finish the compound file";
    ok = false;
  }
  g_object_unref(ole);
  if (ok) {
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    gsf_off_t n = gsf_output_size(sink);
    if (bytes && n > 0) {
      out->assign(bytes, bytes + n);
    } else {
      *error = "empty compound file";
      ok = false;
    }
  }
  // Closes the memory sink if closing ole has not already done so.
  if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
  g_object_unref(sink);
  return ok;
}

// Writes to a new file beside the target, then flushes, syncs, closes and renames it over the
// target. On any failure the temporary file is removed and the target is left as it was.
bool WriteCompoundFileAtomically(const char* path, const OleEntry& root,
                                 const std::vector<uint8_t>& workbook, std::string* error) {
  InitGsf();
  std::string target = path;
  // open() with mode 0666 lets the process umask decide the permissions, as for any new file.
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  // O_EXCL means an existing file is never reused. Only EEXIST leads to another name, tried up to
  // 100 times.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = std::string("cannot create ") + path + ": " + std::strerror(errno);
    return false;
  }
  // On failure the descriptor is closed and the empty temporary file removed.
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    close(fd);
    unlink(tmp.c_str());
    return false;
  }
  // libgsf writes into our temporary file and leaves it open: finishing, syncing and renaming
  // stay here, so a failure never replaces the target.
  GsfOutput* sink = gsf_output_stdio_new_FILE(tmp.c_str(), file, TRUE);
  // If no sink is made, the write is skipped but the file is still flushed and closed below.
  bool ok = sink != nullptr;
  if (ok) {
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    static const std::array<uint8_t, 16> zero{};
    if (root.clsid != zero) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole), root.clsid.data());
    ok = WriteStorage(ole, root, &workbook, error);
    if (!gsf_output_close(GSF_OUTPUT(ole)) && ok) {
      *error = "cannot finish the compound file";
      ok = false;
    }
    g_object_unref(ole);
    if (!gsf_output_is_closed(sink) && !gsf_output_close(sink) && ok) {
      *error = "cannot write the compound file";
      ok = false;
    }
    g_object_unref(sink);
  }
  int saved = 0;
  // The data reaches disk before the rename, so the target's name never points at partly written
  // contents. Only the first failure's errno is kept, EIO when errno is 0.
  if (fflush(file) != 0 || ferror(file) || fsync(fileno(file)) != 0) {
    if (ok) saved = errno ? errno : EIO;
    ok = false;
  }
  // fclose runs on every path, so the descriptor is always released.
  if (fclose(file) != 0 && ok) {
    saved = errno;
    ok = false;
  }
  // The temporary file is in the target's directory, so rename replaces the target in one step.
  if (ok && rename(tmp.c_str(), target.c_str()) != 0) {
    saved = errno;
    ok = false;
  }
  if (!ok) {
    // A system error replaces the message; otherwise the libgsf message set earlier is kept.
    if (saved) *error = std::string("cannot write ") + path + ": " + std::strerror(saved);
    unlink(tmp.c_str());
  }
  return ok;
}

}  // namespace xls
