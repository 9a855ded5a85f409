#include "app/qbRunConnection.h"

#include "platform/Connection.h"

namespace {

class TSystemRunConnection : public IRunConnection {
public:
    bool Dial() override { return platform::DialInternet(); }
    bool Connected() override { return platform::IsInternetConnected(); }
    void HangUp() override { platform::HangUpInternet(); }
};

}  // namespace

std::shared_ptr<IRunConnection> SystemRunConnection() { return std::make_shared<TSystemRunConnection>(); }
