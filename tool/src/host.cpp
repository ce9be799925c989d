// Local time as text and the system's error texts.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "copy_out.h"
#include "tool.h"

// Formats the current local time by `format`: 0 gives the date with Chinese unit characters,
// converted from UTF-8 to the process code page; 1 gives YYYY-MM-DD hh:mm:ss; 2 gives today at
// 00:00:00; any other value gives an empty text and 0.
int GetHostTime(int format, char* out, int size) {
  if (out == nullptr) return 0;
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char text[128];
  switch (format) {
    case 0:
      snprintf(text, sizeof(text), "%04d年%02d月%02d日 %02d时%02d分%02d秒", t.tm_year + 1900,
               t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
      return tool::CopyOut(tool::FromUtf8(text), out, size);
    case 1:
      snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
               t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
      return tool::CopyOut(text, out, size);
    case 2:
      snprintf(text, sizeof(text), "%04d-%02d-%02d 00:00:00", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday);
      return tool::CopyOut(text, out, size);
    default:
      return tool::CopyOut(std::string(), out, size);
  }
}

int GetLastErrorMessage(int code, char* out, int size) {
  if (out == nullptr) return 0;
  char text[260] = {};
  // GNU strerror_r returns the message, which may or may not be in the buffer given.
  const char* message = strerror_r(code, text, sizeof(text));
  // strerror_r may return its own static text rather than `text`, so the message is copied into a
  // local buffer, cut to at most 259 bytes, before CopyOut.
  char formatted[260] = {};
  snprintf(formatted, sizeof(formatted), "%s", message != nullptr ? message : "");
  return tool::CopyOut(formatted, out, size);
}
