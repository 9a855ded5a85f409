#include "platform/IdleHook.h"

#include <utility>

namespace platform {

namespace {

TIdleHook& Hook()
{
    static TIdleHook hook;
    return hook;
}

bool inHook = false;

}  // namespace

TIdleHook SetIdleHook(TIdleHook hook)
{
    TIdleHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void CallIdleHook()
{
    if (inHook || !Hook()) return;
    inHook = true;
    // A copy, so the hook may replace itself while it runs.
    TIdleHook hook = Hook();
    try {
        hook();
    } catch (...) {
        inHook = false;
        throw;
    }
    inHook = false;
}

}  // namespace platform
