// Whether this machine can reach the Internet, and the dial-up control that the checking run
// calls before it talks to a server. "Connected" means: a network interface other than the
// loopback is up and carries a default route (IPv4 or IPv6). There is no dial-up to start
// here: dialling succeeds at once when connected, and hanging up does nothing.
//
// The route readers are pure functions of the texts of /proc/net/route and
// /proc/net/ipv6_route; IsInternetConnected reads those files and the interfaces' flags on
// each call. Any thread. Nothing throws; an unreadable table counts as no route.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform {

struct TInterfaceState {
    bool Up = false;        // administratively up and with a carrier
    bool Loopback = false;
};
using TInterfaceStates = std::map<std::string, TInterfaceState>;

// True when a line of the IPv4 table (columns Iface, Destination, Gateway, Flags, ..., Mask)
// or of the IPv6 table (destination, prefix length, source, its length, next hop, metric,
// references, use, flags, device) is a default route in use (flag up, not a reject route)
// through an interface of the map that is up and not the loopback.
bool HasUsableDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes,
                           const TInterfaceStates& interfaces);

// The flags of this machine's interfaces.
TInterfaceStates ReadInterfaceStates();

// A default route through a usable interface exists now.
bool IsInternetConnected();
// Connected already: true; there is nothing to dial, so otherwise false.
bool DialInternet();
// Nothing to hang up.
void HangUpInternet();

}  // namespace platform
