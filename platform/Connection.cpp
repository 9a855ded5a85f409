/*
 * Answers reachability questions from the kernel's route tables and the interface list.
 * IsInternetConnected reads both /proc route tables and the interface flags. HasUsableDefaultRoute
 * then scans each table line by line for an all-zero destination through an up, non-loopback
 * interface. HasRouteToHost resolves the host and asks the kernel for a route by connecting
 * datagram sockets.
 */
#include "platform/Connection.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/PlatformFiles.h"

namespace platform {

namespace {

constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;
// 4 << 20 is 4194304 bytes, the most read from either table.
constexpr int64_t kMaxRouteTable = 4 << 20;

// The blank- or tab-separated fields of one line.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
        const size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') ++pos;
        if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    return fields;
}

// A hexadecimal field; false when it is none (or too long for 32 bits).
bool Hex(std::string_view s, unsigned& value)
{
    // More than 8 digits could overflow 32 bits, so "FFFFFFFF" is the largest value accepted.
    if (s.empty() || s.size() > 8) return false;
    value = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        value = value * 16 + d;
    }
    return true;
}

bool AllZero(std::string_view s)
{
    // An empty field is not a zero, so a missing column never matches a default route.
    if (s.empty()) return false;
    for (char c : s)
        if (c != '0') return false;
    return true;
}

bool Usable(const TInterfaceStates& interfaces, std::string_view name)
{
    const auto it = interfaces.find(std::string(name));
    // An interface absent from the map counts as unusable.
    return it != interfaces.end() && it->second.Up && !it->second.Loopback;
}

template <class F>
bool AnyLine(std::string_view text, F f)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line break is still read.
        if (end == std::string_view::npos) end = text.size();
        if (f(Fields(text.substr(pos, end - pos)))) return true;
        pos = end + 1;
    }
    return false;
}

std::string ReadTable(const char* path)
{
    std::string text, error;
    // An unreadable or oversized table becomes empty text, which holds no route.
    if (!ReadFileBounded(path, kMaxRouteTable, text, error)) text.clear();
    return text;
}

}  // namespace

bool HasUsableDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes,
                           const TInterfaceStates& interfaces)
{
    const bool v4 = AnyLine(ipv4Routes, [&](const std::vector<std::string_view>& f) {
        unsigned flags = 0;
        // The header line fails the flag test, as its column holds "Flags".
        return f.size() >= 8 && AllZero(f[1]) && AllZero(f[7]) && Hex(f[3], flags) && (flags & kRouteUp) &&
               !(flags & kRouteReject) && Usable(interfaces, f[0]);
    });
    if (v4) return true;
    return AnyLine(ipv6Routes, [&](const std::vector<std::string_view>& f) {
        unsigned flags = 0;
        // The destination must be 32 zero digits with prefix length 0. Flags sit in column 8 and
        // the device name in column 9.
        return f.size() >= 10 && f[0].size() == 32 && AllZero(f[0]) && AllZero(f[1]) && Hex(f[8], flags) &&
               (flags & kRouteUp) && !(flags & kRouteReject) && Usable(interfaces, f[9]);
    });
}

TInterfaceStates ReadInterfaceStates()
{
    TInterfaceStates states;
    ifaddrs* list = nullptr;
    // If listing fails, the map is empty, so no interface counts as usable.
    if (::getifaddrs(&list) != 0) return states;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        // The list has one entry per address, so an interface can appear several times; each
        // appearance rewrites the same map entry.
        TInterfaceState& s = states[a->ifa_name];
        // Up needs both IFF_UP and IFF_RUNNING.
        s.Up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        s.Loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    }
    ::freeifaddrs(list);
    return states;
}

bool IsInternetConnected()
{
    return HasUsableDefaultRoute(ReadTable("/proc/net/route"), ReadTable("/proc/net/ipv6_route"),
                                 ReadInterfaceStates());
}

bool HasRouteToHost(const std::string& host, uint16_t port)
{
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for datagram sockets only gives one entry per address; AI_NUMERICSERV matches the
    // numeric port string.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
    bool routed = false;
    // Stops at the first address with a route; an address family whose socket cannot be created is
    // skipped.
    for (const addrinfo* a = list; a && !routed; a = a->ai_next) {
        // Connecting a datagram socket only chooses its route: it fails when there is none.
        const int fd = ::socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        routed = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return routed;
}

bool DialInternet() { return IsInternetConnected(); }

void HangUpInternet() {}

}  // namespace platform
