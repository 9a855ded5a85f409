// The shared library's process-wide error object ErrorObject and its exceptions. Library
// routines report failure by a Boolean result and leave the details here (a numeric code, a
// parameter and a text); EKvError is raised only when the caller asks for it, and whoever
// catches it reads ErrorObject.
//
// KvMActivateApplication is the registered message of the close request.
//
// Codes set by the installer: 3 damaged or wrong container, 4 entry not read or extracted,
// 5 entry not written, 8 exception inside an install-script object, 9 folder not created,
// 10 file not created. Code 0 means success.
// ErrorObject belongs to the GUI thread; it has no lock.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XExceptions.h"
#include "foundation/XPersistent.h"

enum : int32_t {
    keSuccess = 0,
    keDamagedContainer = 3,
    keEntryNotRead = 4,
    keEntryNotWritten = 5,
    keScriptObjectFailed = 8,
    keFolderNotCreated = 9,
    keFileNotCreated = 10,
};

// The library's exceptions.
class EKvCustomError : public Exception {
public:
    using Exception::Exception;
};
// Raised (with an empty message) only by TKvErrorObject::SetError when asked.
class EKvError : public EKvCustomError {
public:
    EKvError() : EKvCustomError(std::string()) {}
};

class TKvErrorObject : public TPersistent {
    QB_DECLARE_CLASS(TKvErrorObject)
public:
    int32_t Code = 0;
    std::string Message;
    int32_t Data = 0;

    // Copies Code, Message and Data from another TKvErrorObject.
    void Assign(const TPersistent* source) override;
    // Stores the three fields; with raise, throws EKvError afterwards.
    void SetError(int32_t code, int32_t data, const std::string& message, bool raise);
    // Success: SetError(0, 0, "", false).
    void ClearError();
};

// The one error object of the shared library.
extern TKvErrorObject ErrorObject;

// The number of the registered window message "KvMActivateApplication", the same in every
// program of this user (0 when it cannot be registered). WParam 2 with LParam 0 is the close
// request to a running program. Read on each call, so it follows the runtime folder.
uint32_t KvMActivateApplication();
