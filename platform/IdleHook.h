// The anti-freeze hook: one process-wide function that blocking calls (network waits) run
// between their short waits, so the GUI can process events while a call is in progress.
// The GUI sets it to process pending events; tests and console programs leave it empty or set
// it to abort a call in progress. Everything runs on one thread; the hook is not re-entered:
// a blocking call made from inside the hook waits without calling it again.
#pragma once

#include <functional>

namespace platform {

using TIdleHook = std::function<void()>;

// Replaces the hook (an empty function removes it). Returns the previous hook.
TIdleHook SetIdleHook(TIdleHook hook);
// Runs the hook once, unless it is empty or already running.
void CallIdleHook();

// Sets a hook for the lifetime of this object and restores the previous one afterwards.
class TIdleHookScope {
public:
    explicit TIdleHookScope(TIdleHook hook) : previous_(SetIdleHook(std::move(hook))) {}
    ~TIdleHookScope() { SetIdleHook(std::move(previous_)); }
    TIdleHookScope(const TIdleHookScope&) = delete;
    TIdleHookScope& operator=(const TIdleHookScope&) = delete;

private:
    TIdleHook previous_;
};

}  // namespace platform
