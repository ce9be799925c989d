// The log component liblog.so, as the deliverables call it.
//
// Five plain entries, each taking one NUL-terminated text; none has a result:
//   CreateLog(name)  later lines go to the log `name`: the file log/<name>.log in the program
//                    folder (rotated by size). Before any CreateLog, lines go to log/vorlix.log.
//   Debug, Info, Warn, Error(text)  write one line at that level, with time stamp and thread.
// All entries are safe to call from several threads; a line is on disk when the call returns.
// Logging never fails its caller: when the folder cannot be written, lines are dropped.
#pragma once

#include "vorlix/export.h"

VORLIX_EXPORT void CreateLog(const char* name);
VORLIX_EXPORT void Debug(const char* text);
VORLIX_EXPORT void Info(const char* text);
VORLIX_EXPORT void Warn(const char* text);
VORLIX_EXPORT void Error(const char* text);
