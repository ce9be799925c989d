// The utility library's text, identifier and time entries, bound by name.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tool_test_support.h"
#include "vorlix/tool_table.h"

namespace {

using namespace tooltest;

// A buffer with guard bytes after its usable size, to show writes past the size given.
struct Guarded {
  // Filled entirely with '#' by the constructor, so any byte from index size onward that is no
  // longer '#' shows a write past the length handed to the call.
  char bytes[64];
  explicit Guarded(int size) : size(size) { memset(bytes, '#', sizeof(bytes)); }
  bool GuardIntact() const {
    // Only the tail beyond the usable size is checked; bytes 0..size-1 may hold anything the call
    // wrote.
    for (size_t i = static_cast<size_t>(size); i < sizeof(bytes); ++i) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
  // Set by the constructor's initializer list before the body fills bytes; for Guarded(8), indices
  // 8 to 63 are the guard.
  int size;
};

// Each case runs separately into a zeroed 64-byte buffer, so a short result is always
// NUL-terminated.
TEST(ToolReplace, ReplacesEveryOccurrenceWithoutRescanningInsertedText) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"aaaa", "aa", "a", "aa"},
      {"aa", "a", "aa", "aaaa"},
      {"a-b-c", "-", "--", "a--b--c"},
      {"abc", "x", "y", "abc"},
      {"abc", "", "y", "abc"},   // empty search: nothing to replace
      {"abcb", "b", nullptr, "ac"},  // null replacement removes
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    char out[64] = {};
    T()->ReplaceString(c.text, c.search, c.replacement, out, sizeof(out));
    EXPECT_STREQ(out, c.expected) << c.text << " / " << (c.search ? c.search : "(null)");
  }
}

TEST(ToolReplace, ResultLargerThanOutIsRefusedNotOverflowed) {
  Guarded out(8);
  // Four 'a' each become three characters, so the result is 12 + 4 = 16 characters, which is more
  // than 8 bytes; the call must leave an empty text and touch no guard byte.
  T()->ReplaceString("abababab", "a", "xyz", out.bytes, out.size);
  EXPECT_EQ(out.bytes[0], '\0');
  EXPECT_TRUE(out.GuardIntact());
  // Exactly fitting (7 characters and the NUL) is copied.
  Guarded fits(8);
  T()->ReplaceString("abab", "b", "zz", fits.bytes, fits.size);
  EXPECT_STREQ(fits.bytes, "azzazz");
  // Only checks that a null output with a nonzero size does not crash.
  T()->ReplaceString("abc", "a", "b", nullptr, 10);  // no output: nothing happens
}

TEST(ToolRegex, MatchGivesWholeMatchAndGroupsAndReleaseFreesThem) {
  char** results = nullptr;
  // The count is the whole match plus one entry per group: 1 + 2 = 3.
  ASSERT_EQ(T()->Regex("12-34", "(\\d+)-(\\d+)", &results, 0), 3);
  ASSERT_NE(results, nullptr);
  EXPECT_STREQ(results[0], "12-34");
  EXPECT_STREQ(results[1], "12");
  EXPECT_STREQ(results[2], "34");
  // Release with a count that does not match still frees every text (the leak checker sees it).
  EXPECT_EQ(T()->Regex(nullptr, nullptr, &results, 1), 0);
  EXPECT_EQ(results, nullptr);

  // A group that took no part gives an empty text.
  ASSERT_EQ(T()->Regex("xb", "(a)|(b)", &results, 0), 3);
  EXPECT_STREQ(results[0], "b");
  EXPECT_STREQ(results[1], "");
  EXPECT_STREQ(results[2], "b");
  T()->Regex(nullptr, nullptr, &results, 3);
}

TEST(ToolRegex, NoMatchAndBadPatternLeaveResultsUntouched) {
  char** results = nullptr;
  // No match gives a negative count, while a pattern that does not compile gives 0; in both cases
  // results stays null.
  EXPECT_LT(T()->Regex("abc", "\\d+", &results, 0), 0);
  EXPECT_EQ(results, nullptr);
  EXPECT_EQ(T()->Regex("abc", "(unclosed", &results, 0), 0);
  EXPECT_EQ(results, nullptr);
}

TEST(ToolRegex, ManyGroupsOnAShortSubjectAndRunawayPatternsAreBounded) {
  // 20 groups on a 20-byte subject: the result vector follows the pattern, not the subject.
  std::string pattern;
  // Builds "(a)(a)...(a)" with 20 groups, so a match needs 20 + 1 = 21 result entries.
  for (int i = 0; i < 20; ++i) pattern += "(a)";
  char** results = nullptr;
  ASSERT_EQ(T()->Regex(std::string(20, 'a').c_str(), pattern.c_str(), &results, 0), 21);
  // Index 20 is the last group; reading it shows the array was sized for every group.
  EXPECT_STREQ(results[20], "a");
  T()->Regex(nullptr, nullptr, &results, 21);

  // Catastrophic backtracking ends at the match limit instead of running for ages.
  auto start = std::chrono::steady_clock::now();
  std::string subject = std::string(40, 'a') + "b";
  // The closing 'b' makes a match impossible, and the nested '+' lets the 40 'a' be split in
  // exponentially many ways; the call must stop with a value below -1 and leave results null.
  EXPECT_LT(T()->Regex(subject.c_str(), "^(a+)+$", &results, 0), -1);
  EXPECT_EQ(results, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ToolRandom, DrawsOnlyFromTheAlphabetAndWritesNoTerminator) {
  Guarded out(16);
  // A one-letter alphabet makes every drawn byte 'z'; all 16 bytes are drawn and byte 16 stays
  // '#', so no terminator is written.
  ASSERT_TRUE(T()->CreateRadomStr("z", 1, out.bytes, 16));
  EXPECT_EQ(std::string(out.bytes, 16), std::string(16, 'z'));
  EXPECT_TRUE(out.GuardIntact());

  char big[4000];
  ASSERT_TRUE(T()->CreateRadomStr("abc", 3, big, sizeof(big)));
  // With 4000 draws from three letters, a missing letter is vanishingly unlikely, so the set must
  // be exactly {a, b, c}.
  std::set<char> seen(big, big + sizeof(big));
  EXPECT_EQ(seen, (std::set<char>{'a', 'b', 'c'}));

  // Two texts drawn at once differ (no seeding by the clock's seconds).
  char first[32], second[32];
  const char* alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  ASSERT_TRUE(T()->CreateRadomStr(alphabet, 36, first, 32));
  ASSERT_TRUE(T()->CreateRadomStr(alphabet, 36, second, 32));
  // Two 32-character draws from 36 letters made back to back should differ; equal texts would
  // point to a generator reseeded from the same second.
  EXPECT_NE(std::string(first, 32), std::string(second, 32));

  char small[4];
  EXPECT_FALSE(T()->CreateRadomStr("", 0, small, 4));
  // The declared alphabet size 2 is below strlen("abc") = 3, which the call refuses.
  EXPECT_FALSE(T()->CreateRadomStr("abc", 2, small, 4));  // size below the alphabet's length
  EXPECT_FALSE(T()->CreateRadomStr("abc", 3, small, 0));
  EXPECT_FALSE(T()->CreateRadomStr("abc", 3, nullptr, 4));
}

TEST(ToolGuid, NewGuidsAreRandomVersion4AndFormatAsText) {
  Guid a{}, b{};
  T()->GetGUID(&a);
  T()->GetGUID(&b);
  EXPECT_NE(memcmp(&a, &b, sizeof(a)), 0);
  // The top four bits of Data3 hold the version, which must be 4.
  EXPECT_EQ(a.Data3 >> 12, 4);
  // The top two bits of Data4[0] must be binary 10, the variant used with version 4.
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
  T()->GetGUID(nullptr);

  Guid known{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  char text[64];
  // 38 = 32 hex digits + 4 dashes + 2 braces; the NUL is not counted.
  EXPECT_EQ(T()->GetStrFromGUID(known, text, sizeof(text)), 38);
  EXPECT_STREQ(text, "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  // A 38-byte buffer fits the characters but not the NUL, so the call returns 0.
  EXPECT_EQ(T()->GetStrFromGUID(known, text, 38), 0);  // no room for the NUL
}

TEST(ToolTime, SecondsAndCalendarTimeConvertBothWays) {
  SystemTime t{};
  ASSERT_NE(T()->Int64ToSystemTime(0, &t), 0);
  EXPECT_EQ(t.wYear, 1970);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 1);
  // Weekdays count from Sunday = 0.
  EXPECT_EQ(t.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(t.wHour + t.wMinute + t.wSecond + t.wMilliseconds, 0);

  struct Case {
    int64_t seconds;
    uint16_t year, month, day, weekday, hour, minute, second;
  } cases[] = {
      {951782400, 2000, 2, 29, 2, 0, 0, 0},
      {-1, 1969, 12, 31, 3, 23, 59, 59},
      {-11644473600LL, 1601, 1, 1, 1, 0, 0, 0},
      {4102444799LL, 2099, 12, 31, 4, 23, 59, 59},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    SystemTime s{};
    ASSERT_NE(T()->Int64ToSystemTime(c.seconds, &s), 0) << c.seconds;
    EXPECT_EQ(s.wYear, c.year);
    EXPECT_EQ(s.wMonth, c.month);
    EXPECT_EQ(s.wDay, c.day);
    EXPECT_EQ(s.wDayOfWeek, c.weekday) << c.seconds;
    EXPECT_EQ(s.wHour, c.hour);
    EXPECT_EQ(s.wMinute, c.minute);
    EXPECT_EQ(s.wSecond, c.second);
    int64_t back = 0;
    // The return value is the low 32 bits as an int: -1 gives 4294967295 and then -1, and
    // 4102444799 fits in 32 unsigned bits, so it comes back as 4102444799 - 4294967296 =
    // -192522497.
    EXPECT_EQ(T()->SystemTimeToInt64(s, &back), static_cast<int>(static_cast<uint32_t>(c.seconds)));
    EXPECT_EQ(back, c.seconds);
  }
  // One second before 1601 is refused with 0.
  EXPECT_EQ(T()->Int64ToSystemTime(-11644473601LL, &t), 0);  // before 1601
  EXPECT_EQ(T()->Int64ToSystemTime(0, nullptr), 0);

  // Fields go year, month, weekday, day, hour, minute, second, milliseconds: 2001-02-29 in a
  // non-leap year, month 13, hour 24 and year 1600 are each rejected, and the output is left at
  // 77.
  for (SystemTime bad : {SystemTime{2001, 2, 0, 29, 0, 0, 0, 0}, SystemTime{2000, 13, 0, 1, 0, 0, 0, 0},
                         SystemTime{2000, 1, 0, 1, 24, 0, 0, 0}, SystemTime{1600, 1, 0, 1, 0, 0, 0, 0}}) {
    int64_t untouched = 77;
    EXPECT_EQ(T()->SystemTimeToInt64(bad, &untouched), 0);
    EXPECT_EQ(untouched, 77);
  }
}

TEST(ToolTime, StrToTimeReadsLocalStandardTime) {
  const char* oldTz = getenv("TZ");
  // getenv's pointer may no longer be valid once setenv runs, so the old value is copied before
  // the loop.
  std::string saved = oldTz != nullptr ? oldTz : "";
  struct Case {
    const char* zone;
    const char* text;
    int64_t seconds;
  };
  const Case cases[] = {
      {"UTC0", "2016-03-05 10:20:30", 1457173230},
      {"UTC0", "2016-03-05", 1457136000},  // missing time fields are 0
      // Daylight saving is never assumed: a summer date reads as standard time, +1 in Berlin.
      {"Europe/Berlin", "2016-01-15 12:00:00", 1452855600},
      {"Europe/Berlin", "2016-07-01 12:00:00", 1467370800},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2016-07-01 12:00:00", 1467370800},
      // Without its date fields a text names no day.
      {"UTC0", "", -1},
      {"UTC0", "12:00:00", -1},
      {"UTC0", "2016-03", -1},
      {"UTC0", "noon", -1},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    // tzset makes the library's local-time conversions see the zone just placed in TZ.
    tzset();
    EXPECT_EQ(T()->StrToTime(c.text), c.seconds) << c.zone << " " << c.text;
  }
  // A null text gives 0, unlike the -1 for text that names no day.
  EXPECT_EQ(T()->StrToTime(nullptr), 0);
  if (oldTz != nullptr) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(ToolTime, FileTimeTextHasItsFormat) {
  char text[32];
  // 19 characters: four for the year, five groups of two digits and five underscores.
  ASSERT_EQ(T()->GetTimeForFile(text, sizeof(text)), 19);
  // yyyy_MM_dd_HH_mm_ss, and the current year.
  for (int i = 0; i < 19; ++i) {
    if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16) {
      EXPECT_EQ(text[i], '_') << text;
    } else {
      EXPECT_TRUE(isdigit(static_cast<unsigned char>(text[i]))) << text;
    }
  }
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  EXPECT_EQ(atoi(text), local.tm_year + 1900);
  // 19 bytes leave no room for the NUL, so the call returns 0.
  EXPECT_EQ(T()->GetTimeForFile(text, 19), 0);
}

// A one-shot SNTP responder on the loopback interface.
class SntpResponder {
 public:
  // `reply` is sent back to the first request; its length may be anything.
  explicit SntpResponder(std::string reply) : reply_(std::move(reply)) {
    // A UDP socket bound to loopback with port 0, so the kernel picks a free port, which
    // getsockname then reads.
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    timeval timeout{15, 0};
    // Waits at most 15 seconds for a request, so the thread and the destructor's join end even if
    // the library never sends.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    // Serves one request only: it stores what arrived and replies from the peer address it came
    // from.
    thread_ = std::thread([this] {
      unsigned char request[128];
      sockaddr_in peer{};
      socklen_t peerLength = sizeof(peer);
      ssize_t n = recvfrom(fd_, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&peer),
                           &peerLength);
      // On timeout or error nothing is stored or sent, and Request returns an empty text.
      if (n <= 0) return;
      request_.assign(reinterpret_cast<char*>(request), static_cast<size_t>(n));
      sendto(fd_, reply_.data(), reply_.size(), 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
    });
  }
  ~SntpResponder() {
    // Joined before close because the thread still reads fd_.
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  std::string Request() {
    // Joining first guarantees request_ is fully written by the thread before it is read here.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  std::string reply_;
  // Written only by the thread; read by Request after the join.
  std::string request_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

std::string NtpReply(uint32_t secondsSince1900) {
  std::string reply(48, '\0');
  reply[0] = 0x1c;  // version 3, server mode
  // Writes the seconds most significant byte first into bytes 32 to 35: i = 0 shifts by 24 to take
  // the top byte, i = 3 by 0.
  for (int i = 0; i < 4; ++i) reply[32 + i] = static_cast<char>(secondsSince1900 >> (24 - 8 * i));
  return reply;
}

TEST(ToolNetTime, ReadsTheServersTimeAsUtc) {
  // 2016-03-05 10:20:30 UTC in NTP seconds.
  SntpResponder responder(NtpReply(1457173230u + 2208988800u));
  // Points the library at the responder's loopback port through this variable.
  setenv("VORLIX_NTP_SERVER", ("127.0.0.1:" + std::to_string(responder.port())).c_str(), 1);
  SystemTime t;
  // Filling with 0xFF shows that every checked field was written by the call.
  memset(&t, 0xFF, sizeof(t));
  EXPECT_EQ(T()->GetTimeForNet(&t), &t);
  EXPECT_EQ(t.wYear, 2016);
  EXPECT_EQ(t.wMonth, 3);
  EXPECT_EQ(t.wDay, 5);
  EXPECT_EQ(t.wDayOfWeek, 6);
  EXPECT_EQ(t.wHour, 10);
  EXPECT_EQ(t.wMinute, 20);
  EXPECT_EQ(t.wSecond, 30);
  std::string request = responder.Request();
  ASSERT_EQ(request.size(), 48u);
  // 0x1b is version 3 in client mode; the other 47 bytes of the request must be zero.
  EXPECT_EQ(static_cast<unsigned char>(request[0]), 0x1b);
  EXPECT_EQ(request.substr(1), std::string(47, '\0'));
}

TEST(ToolNetTime, SecondsOfTheNextEraCountFrom2036) {
  SntpResponder responder(NtpReply(100));  // 100 s after 2036-02-07 06:28:16 UTC
  setenv("VORLIX_NTP_SERVER", ("127.0.0.1:" + std::to_string(responder.port())).c_str(), 1);
  SystemTime t{};
  T()->GetTimeForNet(&t);
  EXPECT_EQ(t.wYear, 2036);
  EXPECT_EQ(t.wMonth, 2);
  EXPECT_EQ(t.wDay, 7);
  EXPECT_EQ(t.wHour, 6);
  EXPECT_EQ(t.wMinute, 29);
  // 06:28:16 plus 100 seconds is 06:29:56, read as the era that starts when 32-bit NTP seconds
  // wrap in 2036.
  EXPECT_EQ(t.wSecond, 56);
}

TEST(ToolNetTime, ShortAnswerOrNoServerGivesZeros) {
  {
    // A 10-byte reply is shorter than the 48-byte packet, so no time can be read and the fields
    // are zeroed.
    SntpResponder responder(std::string(10, '\x7f'));
    setenv("VORLIX_NTP_SERVER", ("127.0.0.1:" + std::to_string(responder.port())).c_str(), 1);
    SystemTime t;
    memset(&t, 0xFF, sizeof(t));
    T()->GetTimeForNet(&t);
    EXPECT_EQ(t.wYear + t.wMonth + t.wDay + t.wHour + t.wSecond, 0);
  }
  // A port nobody listens on: refused at once, not after the ten-second wait.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // Closing the socket frees a port the kernel just handed out, so nothing is listening on it when
  // the library sends.
  close(fd);
  setenv("VORLIX_NTP_SERVER", ("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str(), 1);
  SystemTime t;
  memset(&t, 0xFF, sizeof(t));
  EXPECT_EQ(T()->GetTimeForNet(&t), &t);
  EXPECT_EQ(t.wYear + t.wMonth + t.wDay + t.wHour + t.wSecond, 0);
  // A null output gives null back.
  EXPECT_EQ(T()->GetTimeForNet(nullptr), nullptr);
  unsetenv("VORLIX_NTP_SERVER");
}

}  // namespace
