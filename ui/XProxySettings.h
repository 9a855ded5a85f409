// The proxy settings of the online services: whether to use a proxy, its host and port, and
// the user name and password (published together as ProxyData, scrambled). The one
// process-wide instance is read on first use from HKEY_CURRENT_USER XRegistryRoot + "\HTTP"
// (one string value per published property), except in portable mode; nothing writes it.
// ApplyTo hands the settings to an HTTP client.
//
// GUI thread. Nothing here fails: a missing key leaves the defaults (no proxy).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XPersistent.h"

namespace platform {
class THttpClient;
}

class TXProxySettings : public TPersistent {
    QB_DECLARE_CLASS(TXProxySettings)
public:
    bool ProxyEnabled = false;
    int32_t ProxyPort = 0;
    std::string ProxyServer;
    std::string UserName;
    std::string Password;

    // The user name, "|" and the password, scrambled (PermuteText).
    std::string ProxyData() const;
    // Unscrambles value and splits it at the first "|" (no "|": all of it is the user name).
    void SetProxyData(const std::string& value);

    void Assign(const TPersistent* source) override;
    // Enabled: server, port, user and password into the client's proxy; else no proxy.
    void ApplyTo(platform::THttpClient& client) const;

    static void Publish(TPublisher<TXProxySettings>& p);
};

// The registry key of the settings below HKEY_CURRENT_USER.
std::string ProxySettingsKey();
// The process-wide settings, loaded on first use (not in portable mode).
TXProxySettings& ProxySettings();
// Reads the settings again (after the registry or the portable mode changed).
void ReloadProxySettings();
