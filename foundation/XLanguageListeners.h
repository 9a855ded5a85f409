// The registry of language listeners: components that show texts register a procedure or a
// method and re-read their texts when the language changes (NotifyLanguageChanged).
// Notification can be suspended while a language is loaded.
//
// Ownership: the registration functions return the listener object, which the caller hands
// back to RemoveLanguageListener; the list itself does not own the objects. A listener may
// remove itself or any other listener while it is being notified. GUI thread only.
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

// The registered listeners in registration order (not owning).
TObjectList& ListenerList();

// Registers the procedure and, unless notification is suspended, calls it at once.
TXProcedureObject* AddLanguageProc(std::function<void()> procedure);
// The same for a method of target.
TXMethodObject* AddLanguageMethod(std::function<void()> method, TObject* target = nullptr);
// Removes the listener from the list and frees it; one that is not registered (nullptr, or
// removed before) is left alone.
void RemoveLanguageListener(TXProcedureObject* listener);
// Unless suspended: calls every listener registered at the start that is still registered
// at its turn, in order (its method when set, else its procedure).
void NotifyLanguageChanged();
void SuspendLanguageNotify();
// Ends the suspension; with notify, NotifyLanguageChanged.
void ResumeLanguageNotify(bool notify);
bool LanguageNotifySuspended();
