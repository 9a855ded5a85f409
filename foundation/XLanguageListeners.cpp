#include "foundation/XLanguageListeners.h"

#include <utility>
#include <vector>

QB_IMPLEMENT_CLASS(TXProcedureObject, TObject)
QB_IMPLEMENT_CLASS(TXMethodObject, TXProcedureObject)

namespace {

bool gSuspended = false;
uint64_t gNextSerial = 1;

void Call(TXProcedureObject* listener)
{
    // A copy: the listener may free itself (and so its function) while it runs.
    std::function<void()> f;
    auto* m = dynamic_cast<TXMethodObject*>(listener);
    if (m && m->Method)
        f = m->Method;
    else
        f = listener->Procedure;
    if (f) f();
}

template <class T>
T* Register(T* listener)
{
    listener->Serial = gNextSerial++;
    ListenerList().Add(listener);
    if (!gSuspended) Call(listener);
    return listener;
}

}  // namespace

TObjectList& ListenerList()
{
    static TObjectList list(false);
    return list;
}

TXProcedureObject* AddLanguageProc(std::function<void()> procedure)
{
    auto* p = new TXProcedureObject();
    p->Procedure = std::move(procedure);
    return Register(p);
}

TXMethodObject* AddLanguageMethod(std::function<void()> method, TObject* target)
{
    auto* m = new TXMethodObject();
    m->Method = std::move(method);
    m->Target = target;
    return Register(m);
}

void RemoveLanguageListener(TXProcedureObject* listener)
{
    // Only a registered listener is freed: removing one twice must not free it twice.
    if (listener && ListenerList().Extract(listener)) delete listener;
}

void NotifyLanguageChanged()
{
    if (gSuspended) return;
    TObjectList& live = ListenerList();
    std::vector<std::pair<TObject*, uint64_t>> copy;
    for (int i = 0; i < live.Count(); ++i)
        copy.emplace_back(live.Items(i), static_cast<TXProcedureObject*>(live.Items(i))->Serial);
    for (const auto& [object, serial] : copy) {
        // Only the live list is looked at through the pointer: a freed listener is not in it.
        const int at = live.IndexOf(object);
        if (at < 0) continue;
        auto* listener = static_cast<TXProcedureObject*>(live.Items(at));
        if (listener->Serial == serial) Call(listener);
    }
}

void SuspendLanguageNotify() { gSuspended = true; }

void ResumeLanguageNotify(bool notify)
{
    gSuspended = false;
    if (notify) NotifyLanguageChanged();
}

bool LanguageNotifySuspended() { return gSuspended; }
