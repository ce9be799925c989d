// Host name resolution and the network time query (SNTP over UDP).
//
// The time server is named by the environment variable VORLIX_NTP_SERVER as "host" or
// "host:port" (default pool.ntp.org, port 123), so a site can point the program at its own
// server and tests at a responder on the loopback interface.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calendar.h"
#include "tool.h"

namespace {

constexpr const char* kDefaultNtpServer = "pool.ntp.org";
constexpr int kNtpPort = 123;
constexpr int kReceiveTimeoutMs = 10000;
constexpr size_t kNtpPacketSize = 48;
// Seconds from 1900-01-01 (the NTP era start) to 1970-01-01.
constexpr int64_t kNtpToUnix = 2208988800LL;

// The first IPv4 address of `host`; false when it does not resolve.
bool ResolveIpv4(const char* host, in_addr* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
  *address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
  freeaddrinfo(list);
  return true;
}

// Splits VORLIX_NTP_SERVER into host and port; a missing or unusable port gives 123.
void NtpServer(std::string* host, int* port) {
  const char* configured = getenv("VORLIX_NTP_SERVER");
  *host = (configured != nullptr && *configured != '\0') ? configured : kDefaultNtpServer;
  *port = kNtpPort;
  size_t colon = host->rfind(':');
  if (colon != std::string::npos && host->find(':') == colon) {
    int value = atoi(host->c_str() + colon + 1);
    if (value > 0 && value < 65536) *port = value;
    host->resize(colon);
  }
}

// Asks the server for its time; false when it does not answer in time or answers short.
bool QueryNtpSeconds(const in_addr& address, int port, int64_t* unixSeconds) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval timeout{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  server.sin_addr = address;
  // A connected socket accepts answers only from the server and learns at once when nothing
  // listens there.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0;
  unsigned char packet[kNtpPacketSize] = {};
  packet[0] = 0x1b;  // version 3, client mode
  if (ok) ok = send(fd, packet, sizeof(packet), 0) == static_cast<ssize_t>(sizeof(packet));
  ssize_t received = -1;
  if (ok) {
    do {
      received = recv(fd, packet, sizeof(packet), 0);
    } while (received < 0 && errno == EINTR);
  }
  close(fd);
  if (received != static_cast<ssize_t>(kNtpPacketSize)) return false;
  // The receive timestamp's seconds (big-endian, since 1900) at offset 32.
  uint32_t ntpSeconds = (uint32_t{packet[32]} << 24) | (uint32_t{packet[33]} << 16) |
                        (uint32_t{packet[34]} << 8) | uint32_t{packet[35]};
  if (ntpSeconds == 0) return false;  // an unsynchronised server sends no time
  int64_t seconds = static_cast<int64_t>(ntpSeconds);
  // Values with the top bit clear belong to the era that starts in 2036.
  if ((ntpSeconds & 0x80000000u) == 0) seconds += int64_t{1} << 32;
  *unixSeconds = seconds - kNtpToUnix;
  return true;
}

}  // namespace

void GetIpByHostName(const char* hostName, char* out, int size) {
  if (hostName == nullptr || out == nullptr || size <= 0) return;
  in_addr address{};
  if (!ResolveIpv4(hostName, &address)) return;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr) return;
  // An address that does not fit leaves out untouched, like a failed resolution.
  size_t length = strlen(text);
  if (length + 1 > static_cast<size_t>(size)) return;
  memcpy(out, text, length + 1);
}

SystemTime* GetTimeForNet(SystemTime* out) {
  if (out == nullptr) return nullptr;
  *out = SystemTime{};
  std::string host;
  int port = kNtpPort;
  NtpServer(&host, &port);
  in_addr address{};
  if (!ResolveIpv4(host.c_str(), &address)) return out;
  int64_t seconds = 0;
  if (QueryNtpSeconds(address, port, &seconds)) tool::SecondsToSystemTime(seconds, out);
  return out;
}
