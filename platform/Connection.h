// Whether this machine can reach the Internet or a given server, and the dial-up control that
// the checking run calls before it talks to a server. "Connected to the Internet" means: a
// network interface other than the loopback is up and carries a default route (IPv4 or IPv6).
// A server is within reach when the machine has a route to one of its addresses, whichever
// kind: the loopback, a local network or a gateway. There is no dial-up to start here:
// dialling succeeds at once when connected, and hanging up does nothing.
//
// The route readers are pure functions of the texts of /proc/net/route and
// /proc/net/ipv6_route; IsInternetConnected reads those files and the interfaces' flags on
// each call. Any thread. Nothing throws; an unreadable table counts as no route.
#pragma once

#include <cstdint>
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
// The machine has a route now to an address of host (a name or a numeric address), as the
// kernel would choose one for a connection to port: nothing is sent. A name is resolved first
// (which may ask the name server); an empty host, or a name that does not resolve, has none.
bool HasRouteToHost(const std::string& host, uint16_t port);
// Connected already: true; there is nothing to dial, so otherwise false.
bool DialInternet();
// Nothing to hang up.
void HangUpInternet();

}  // namespace platform
