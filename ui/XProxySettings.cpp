/*
 * Keeps the proxy settings of the HTTP client and one process-wide copy of them. The user name and
 * password are stored as one scrambled property, joined by a bar. The shared copy is loaded
 * lazily: it is reset to defaults, then read from the registry unless CardModeActive is set.
 * ApplyTo copies the settings into a client's proxy.
 */
#include "ui/XProxySettings.h"

#include "foundation/XAppUtils.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XIni.h"
#include "foundation/XSysUtils.h"
#include "platform/HttpClient.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXProxySettings, TPersistent)

void TXProxySettings::Publish(TPublisher<TXProxySettings>& p)
{
    p.Boolean("ProxyEnabled", &TXProxySettings::ProxyEnabled);
    p.Integer("ProxyPort", &TXProxySettings::ProxyPort);
    p.String("ProxyServer", &TXProxySettings::ProxyServer);
    p.String("ProxyData", &TXProxySettings::ProxyData, &TXProxySettings::SetProxyData);
}

// A round trip needs a user name without "|". SetProxyData splits at the first bar, so user "a|b"
// with password "c" comes back as user "a" and password "b|c".
std::string TXProxySettings::ProxyData() const { return PermuteText(UserName + "|" + Password); }

void TXProxySettings::SetProxyData(const std::string& value)
{
    const std::string plain = UnpermuteText(value);
    const size_t bar = plain.find('|');
    UserName = plain.substr(0, bar);
    // With no bar, substr(0, npos) makes the whole text the user name and the password stays
    // empty.
    Password = bar == std::string::npos ? std::string() : plain.substr(bar + 1);
}

void TXProxySettings::Assign(const TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TXProxySettings*>(source)) {
        ProxyEnabled = other->ProxyEnabled;
        ProxyPort = other->ProxyPort;
        ProxyServer = other->ProxyServer;
        UserName = other->UserName;
        Password = other->Password;
        return;
    }
    // Any source that is not a TXProxySettings goes to the inherited Assign.
    TPersistent::Assign(source);
}

void TXProxySettings::ApplyTo(platform::THttpClient& client) const
{
    // An enabled proxy with an empty server counts as no proxy. Resetting to a default THttpProxy
    // clears a proxy set by an earlier call.
    if (ProxyEnabled && !ProxyServer.empty()) {
        client.Proxy.Host = ProxyServer;
        client.Proxy.Port = ProxyPort;
        client.Proxy.User = UserName;
        client.Proxy.Password = Password;
    } else {
        client.Proxy = platform::THttpProxy();
    }
}

std::string ProxySettingsKey() { return std::string(XRegistryRoot) + "\\HTTP"; }

namespace {

TXProxySettings& Instance()
{
    static TXProxySettings settings;
    return settings;
}

bool loaded = false;

}  // namespace

void ReloadProxySettings()
{
    // Resetting first means a reload that reads nothing, as in card mode, leaves the defaults
    // rather than the earlier values.
    const TXProxySettings defaults;
    Instance().Assign(&defaults);
    if (!CardModeActive) LoadPropertiesFromRegistry(Instance(), ProxySettingsKey());
    // Set even when nothing was read, so ProxySettings does not load again.
    loaded = true;
}

TXProxySettings& ProxySettings()
{
    if (!loaded) ReloadProxySettings();
    return Instance();
}
