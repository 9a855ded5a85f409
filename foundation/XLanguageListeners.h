// The registry of language listeners: components that show texts register a procedure or a
// method and re-read their texts when the language changes (NotifyLanguageChanged).
// Notification can be suspended while a language is loaded.
//
// Ownership: the registration functions return the listener object, which the caller hands
// back to RemoveLanguageListener. A listener may remove itself or any other listener while it
// is being notified. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/XClasses.h"

// A listener holding a procedure without arguments.
class TXProcedureObject : public TObject {
    QB_DECLARE_CLASS(TXProcedureObject)
public:
    std::function<void()> Procedure;
    // Assigned at registration; tells a listener apart from a later one at the same address.
    uint64_t Serial = 0;
};

// A listener holding a method: the code bound to its object.
class TXMethodObject : public TXProcedureObject {
    QB_DECLARE_CLASS(TXMethodObject)
public:
    std::function<void()> Method;
    TObject* Target = nullptr;  // the object the method belongs to (not owned)
};

// A registry of listeners. Each language object has one: LgListeners() for Lg, and the
// shared library's for its current language. The registry keeps its listeners in
// registration order; the listener objects belong to it from registration until Remove
// (which frees them) or the registry's end (which frees what is left).
class TXListenerRegistry {
public:
    TXListenerRegistry() = default;
    ~TXListenerRegistry();
    TXListenerRegistry(const TXListenerRegistry&) = delete;
    TXListenerRegistry& operator=(const TXListenerRegistry&) = delete;

    // Registers the procedure and, unless notification is suspended, calls it at once.
    TXProcedureObject* AddProc(std::function<void()> procedure);
    // The same for a method of target.
    TXMethodObject* AddMethod(std::function<void()> method, TObject* target = nullptr);
    // Removes the listener from the list and frees it; one that is not registered (nullptr,
    // or removed before) is left alone.
    void Remove(TXProcedureObject* listener);
    // Unless suspended: calls every listener registered at the start that is still
    // registered at its turn, in order (its method when set, else its procedure).
    void Notify();
    void Suspend() { suspended_ = true; }
    // Ends the suspension; with notify, Notify.
    void Resume(bool notify);
    bool Suspended() const { return suspended_; }
    // The registered listeners in registration order (not owning).
    TObjectList& List() { return list_; }

private:
    template <class T>
    T* Register(T* listener);

    TObjectList list_{false};
    bool suspended_ = false;
    uint64_t nextSerial_ = 1;
};

// The listeners of Lg (a registry that lives until the process ends).
TXListenerRegistry& LgListeners();

// The functions below work on LgListeners().
TObjectList& ListenerList();
TXProcedureObject* AddLanguageProc(std::function<void()> procedure);
TXMethodObject* AddLanguageMethod(std::function<void()> method, TObject* target = nullptr);
void RemoveLanguageListener(TXProcedureObject* listener);
void NotifyLanguageChanged();
void SuspendLanguageNotify();
void ResumeLanguageNotify(bool notify);
bool LanguageNotifySuspended();
