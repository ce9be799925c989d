// The utility library libtool.so: 41 plain functions on paths, texts, character sets, time,
// files, compression, configuration values, processes and services.
//
// Conventions for every entry:
// - Texts are NUL-terminated byte strings in the process code page; integers are 32-bit signed.
// - "Copy-out": a null output buffer returns 0 at once; otherwise the text is copied with its NUL
//   into the buffer of the given size and its length is returned. A text that does not fit is
//   refused (0, buffer holds an empty text) rather than cut silently.
// - Entries never throw and never log; failures give neutral results (0, false, empty output).
// - Texts that the library allocates for a caller (ListDirs, LoadFile, LoadFolder, Regex) are
//   released by calling the same entry again with the same result pointer.
// - Every entry may be called from any thread unless its comment says otherwise.
#pragma once

#include <cstdint>

#include "vorlix/export.h"

// A calendar time of eight 16-bit fields (16 bytes), passed by value or through a pointer.
struct SystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;  // 0 = Sunday
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
static_assert(sizeof(SystemTime) == 16, "SystemTime is a 16-byte block");

// A GUID in the usual layout: a 32-bit, two 16-bit fields, eight bytes.
struct Guid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(Guid) == 16, "Guid is a 16-byte block");

// Module paths and code conversion.
VORLIX_EXPORT int GetCurrentTempPath(char* out, int size);
VORLIX_EXPORT int GetCurrentFilePath(char* out, int size);
VORLIX_EXPORT int GetCurrentFileName(char* out, int size);
VORLIX_EXPORT int CreateDirs(const char* path);
VORLIX_EXPORT bool CodeConvert(const char* fromCharset, const char* toCharset, const char* input,
                               int inputLength, char* out, int outSize);
VORLIX_EXPORT int SplitString(char** parts, int partSize, int count, const char* text,
                              const char* delimiter, bool keepEmptyLast);
VORLIX_EXPORT int GetHostTime(int format, char* out, int size);
VORLIX_EXPORT int GetLastErrorMessage(int code, char* out, int size);

// Text, identifier and time utilities.
// An empty search text replaces nothing; a result that does not fit out is refused (empty text).
VORLIX_EXPORT void ReplaceString(const char* text, const char* search, const char* replacement,
                                 char* out, int size);
// PCRE2, no options, bounded by a match limit (a runaway pattern returns a PCRE2 error code).
// n > 0: *results receives n texts (the match, then each group; an unset group is empty). The
// release call frees the whole array whatever `count` says. A null `results` only matches.
VORLIX_EXPORT int Regex(const char* subject, const char* pattern, char*** results, int count);
VORLIX_EXPORT bool CreateRadomStr(const char* alphabet, int alphabetSize, char* out, int outLength);
VORLIX_EXPORT void GetGUID(Guid* out);
VORLIX_EXPORT int GetStrFromGUID(Guid guid, char* out, int size);
VORLIX_EXPORT int GetTimeForFile(char* out, int size);
VORLIX_EXPORT int64_t StrToTime(const char* text);
VORLIX_EXPORT int SystemTimeToInt64(SystemTime time, int64_t* outSeconds);
VORLIX_EXPORT int Int64ToSystemTime(int64_t seconds, SystemTime* out);
// SNTP to VORLIX_NTP_SERVER ("host" or "host:port"; default pool.ntp.org:123), 10 s wait.
VORLIX_EXPORT SystemTime* GetTimeForNet(SystemTime* out);

// Files, compression and configuration utilities.
VORLIX_EXPORT void ListDirs(const char* folder, bool recursive, bool includeFiles, char** result);
VORLIX_EXPORT int GetFilesSize(const char* path);
VORLIX_EXPORT int DeleteFiles(const char* folder, bool ignored, const char* extension);
// From the ELF file's SONAME or real name "lib*.so.A.B.C.D" (the file is read, never loaded).
VORLIX_EXPORT int GetFileVersion(const char* path, char* out, int size);
VORLIX_EXPORT int Compress(unsigned char* out, int outCapacity, const unsigned char* input,
                           int inputLength);
// out must hold the whole result, whose size is not passed: ask for it first with a null out,
// which returns the length only. A stream inflating beyond 1 GiB is refused (0).
VORLIX_EXPORT int UnCompress(unsigned char* out, const unsigned char* input, int inputLength);
VORLIX_EXPORT bool ZipFilePath(const char* sourceFolder, const char* archiveName,
                               const char* targetFolder);
// Writes only inside targetFolder: absolute names, ".." parts, link entries and existing links
// are refused; the total unpacked size is bounded by VORLIX_UNZIP_MAX_BYTES (default 4 GiB).
// True only when every entry was unpacked; the first failure stops.
VORLIX_EXPORT bool UnZipFilePath(const char* archivePath, const char* targetFolder);
// Per-user store $XDG_CONFIG_HOME/vorlix/config-store.ini, replaced atomically on each write.
VORLIX_EXPORT void ReadConfig(const char* keyPath, const char* valueName, char* out, int size);
VORLIX_EXPORT bool SetConfig(const char* keyPath, const char* valueName, const char* value);
// The module's "VorlixResources" table (tool_resources.h); a null module is the program.
VORLIX_EXPORT bool LoadFileFromRecources(void* module, int resourceNumber, int resourceType,
                                         const char* filePath, bool visible);
// Choosers run zenity or kdialog; without DISPLAY/WAYLAND_DISPLAY or either program they return
// 0 at once with no result.
VORLIX_EXPORT int LoadFile(const char* title, const char* filter, bool multiple, char** result);
VORLIX_EXPORT int LoadFolder(void* ownerWindow, char** result);

// Process, service and system utilities.
VORLIX_EXPORT int GetCurrentCPUNum();
VORLIX_EXPORT int GetCurrentPageSize();
VORLIX_EXPORT int GetCurrentMemeory();
VORLIX_EXPORT void GetIpByHostName(const char* hostName, char* out, int size);
VORLIX_EXPORT bool CheckProcessByPID(int pid);
VORLIX_EXPORT bool CheckProcessByName(const char* fileName);
VORLIX_EXPORT bool StopProcessByName(const char* fileName);
// Processes are stopped with SIGKILL; Linux gives them no exit code of the caller's choosing.
VORLIX_EXPORT void StopProcessByPath(const char* fullPath, const char* fileName);
// systemd units of the system manager, through systemctl; false without systemd.
VORLIX_EXPORT bool OperaterService(const char* serviceName, int operation);
// Raises CAP_SYS_PTRACE into the calling thread's effective set when it is permitted.
VORLIX_EXPORT bool AdjustProcessTokenPrivilege();
