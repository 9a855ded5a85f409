/*
 * Provides the system's connection behind IRunConnection. It is connected when the platform
 * reports Internet access or when some checkable account's POP3 server is routable; dialling only
 * reports that state.
 */
#include "app/qbRunConnection.h"

#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "platform/Connection.h"

namespace {

bool AnyServerRouted()
{
    if (!Accounts) return false;
    const TqbAccountCollection* items = Accounts->Items();
    for (int i = 0; i < items->Count(); ++i) {
        const TqbAccountItem* a = items->GetItem(i);
        // A port outside 0..65535 is skipped rather than cast, because the cast to uint16_t would
        // wrap it onto another port.
        if (!a->IsCheckable() || a->POP3Port < 0 || a->POP3Port > 65535) continue;
        if (platform::HasRouteToHost(a->POP3Server, static_cast<uint16_t>(a->POP3Port))) return true;
    }
    return false;
}

class TSystemRunConnection : public IRunConnection {
public:
    bool Dial() override { return Connected(); }
    bool Connected() override { return platform::IsInternetConnected() || AnyServerRouted(); }
    void HangUp() override { platform::HangUpInternet(); }
};

}  // namespace

std::shared_ptr<IRunConnection> SystemRunConnection() { return std::make_shared<TSystemRunConnection>(); }
