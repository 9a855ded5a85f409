#include "foundation/XLanguageListeners.h"

#include <utility>
#include <vector>

QB_IMPLEMENT_CLASS(TXProcedureObject, TObject)
QB_IMPLEMENT_CLASS(TXMethodObject, TXProcedureObject)

namespace {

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

}  // namespace

TXListenerRegistry::~TXListenerRegistry()
{
    while (list_.Count() > 0) delete list_.Extract(list_.Items(list_.Count() - 1));
}

template <class T>
T* TXListenerRegistry::Register(T* listener)
{
    listener->Serial = nextSerial_++;
    list_.Add(listener);
    if (!suspended_) Call(listener);
    return listener;
}

TXProcedureObject* TXListenerRegistry::AddProc(std::function<void()> procedure)
{
    auto* p = new TXProcedureObject();
    p->Procedure = std::move(procedure);
    return Register(p);
}

TXMethodObject* TXListenerRegistry::AddMethod(std::function<void()> method, TObject* target)
{
    auto* m = new TXMethodObject();
    m->Method = std::move(method);
    m->Target = target;
    return Register(m);
}

void TXListenerRegistry::Remove(TXProcedureObject* listener)
{
    // Only a registered listener is freed: removing one twice must not free it twice.
    if (listener && list_.Extract(listener)) delete listener;
}

void TXListenerRegistry::Notify()
{
    if (suspended_) return;
    std::vector<std::pair<TObject*, uint64_t>> copy;
    for (int i = 0; i < list_.Count(); ++i)
        copy.emplace_back(list_.Items(i), static_cast<TXProcedureObject*>(list_.Items(i))->Serial);
    for (const auto& [object, serial] : copy) {
        // Only the live list is looked at through the pointer: a freed listener is not in it.
        const int at = list_.IndexOf(object);
        if (at < 0) continue;
        auto* listener = static_cast<TXProcedureObject*>(list_.Items(at));
        if (listener->Serial == serial) Call(listener);
    }
}

void TXListenerRegistry::Resume(bool notify)
{
    suspended_ = false;
    if (notify) Notify();
}

TXListenerRegistry& LgListeners()
{
    // Never destroyed: objects that unregister in their destructors may outlive any static.
    static TXListenerRegistry* registry = new TXListenerRegistry();
    return *registry;
}

TObjectList& ListenerList() { return LgListeners().List(); }

TXProcedureObject* AddLanguageProc(std::function<void()> procedure) { return LgListeners().AddProc(std::move(procedure)); }

TXMethodObject* AddLanguageMethod(std::function<void()> method, TObject* target)
{
    return LgListeners().AddMethod(std::move(method), target);
}

void RemoveLanguageListener(TXProcedureObject* listener) { LgListeners().Remove(listener); }

void NotifyLanguageChanged() { LgListeners().Notify(); }

void SuspendLanguageNotify() { LgListeners().Suspend(); }

void ResumeLanguageNotify(bool notify) { LgListeners().Resume(notify); }

bool LanguageNotifySuspended() { return LgListeners().Suspended(); }
