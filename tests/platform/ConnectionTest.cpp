/*
 * Checks HasUsableDefaultRoute against route tables given as text in the kernel's IPv4 and IPv6
 * formats, together with flags for each interface. It then checks the live calls on this machine.
 * Dialling only reports the current state, and a host counts as reachable by any route, including
 * the loopback. Inside the test's own network, the answers follow the loopback alone.
 */
#include "platform/Connection.h"

#include <gtest/gtest.h>

#include "support/OwnNetwork.h"

namespace {

using namespace platform;

// Each IPv4 table starts with this header line, as the kernel's table does.
const char* kV4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const char* kV4Default = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const char* kV4Local = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
const char* kV4Lo = "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
const char* kV6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
    "00000400 00000001 00000000 00000003     wlan0\n";
// What the kernel lists when there is no IPv6 default route: a reject route on the loopback.
const char* kV6Reject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
    "ffffffff 00000001 00000000 00200200       lo\n";
// A network route rather than a default one, so with it alone the "no default route" case stays
// unconnected.
const char* kV6Net =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
    "00000100 00000001 00000000 00000001     wlan0\n";

TEST(Connection, DefaultRouteTable)
{
    // The first flag marks an interface as up and the second as the loopback. eth0Down differs
    // only in having eth0 and wlan0 down.
    const TInterfaceStates up{{"lo", {true, true}}, {"eth0", {true, false}}, {"wlan0", {true, false}}};
    const TInterfaceStates eth0Down{{"lo", {true, true}}, {"eth0", {false, false}}, {"wlan0", {false, false}}};
    const std::string v4 = std::string(kV4Header) + kV4Local + kV4Default;
    const struct {
        const char* name;
        std::string ipv4;
        std::string ipv6;
        // A default route counts only on a non-loopback interface that is up and is known to the
        // flags, and either table may supply it. Empty or malformed text gives false.
        const TInterfaceStates& interfaces;
        bool connected;
    } cases[] = {
        {"default route on an interface that is up", v4, kV6Reject, up, true},
        {"default route on a down interface", v4, kV6Reject, eth0Down, false},
        {"only loopback", std::string(kV4Header) + kV4Lo, kV6Reject, up, false},
        {"no default route", std::string(kV4Header) + kV4Local, kV6Net, up, false},
        {"IPv6 only", kV4Header, std::string(kV6Net) + kV6Default + kV6Reject, up, true},
        {"IPv6 default on a down interface", kV4Header, kV6Default, eth0Down, false},
        {"interface unknown to the flags", v4, "", {}, false},
        {"empty tables", "", "", up, false},
        {"garbage", "eth0 zz\n\n\t\n", "00 00\n", up, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HasUsableDefaultRoute(c.ipv4, c.ipv6, c.interfaces), c.connected) << c.name;
}

TEST(Connection, DialAndHangUpFollowTheState)
{
    // Whatever this machine's state, dialling reports it and hanging up changes nothing.
    const bool connected = IsInternetConnected();
    EXPECT_EQ(DialInternet(), connected);
    HangUpInternet();
    EXPECT_EQ(IsInternetConnected(), connected);
    const TInterfaceStates states = ReadInterfaceStates();
    const auto lo = states.find("lo");
    // The loopback may be missing from the live list, so it is checked only when present.
    if (lo != states.end()) {
        EXPECT_TRUE(lo->second.Loopback);
    }
}

// A server is within reach by any route the machine has: the loopback and local networks
// need no default route. In a network of the test's own there is nothing but the loopback.
TEST(Connection, RouteToHost)
{
    EXPECT_TRUE(HasRouteToHost("127.0.0.1", 110));
    EXPECT_TRUE(HasRouteToHost("localhost", 110));
    EXPECT_FALSE(HasRouteToHost("", 110));

    qbtest::TOwnNetwork network;
    std::string error;
    // Skips where the test's network cannot be entered, giving the reason from error.
    if (!network.Enter(false, error)) GTEST_SKIP() << error;
    const struct {
        bool loopbackUp;
        const char* host;
        bool routed;
    } cases[] = {
        {false, "127.0.0.1", false},
        {false, "192.0.2.1", false},
        {true, "127.0.0.1", true},
        {true, "127.0.0.2", true},
        {true, "localhost", true},
        {true, "192.0.2.1", false},
        {true, "2001:db8::1", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(qbtest::TOwnNetwork::SetLoopback(c.loopbackUp, error)) << error;
        EXPECT_EQ(HasRouteToHost(c.host, 110), c.routed) << c.host << (c.loopbackUp ? " (loopback up)" : "");
    }
    // There is no default route in this network, so the machine counts as offline and dialling
    // fails.
    EXPECT_FALSE(IsInternetConnected());
    EXPECT_FALSE(DialInternet());
    network.Leave();
    // After Leave, the machine's own network is back and the loopback routes again.
    EXPECT_TRUE(HasRouteToHost("127.0.0.1", 110));
}

}  // namespace
