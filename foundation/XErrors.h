// The process-wide error object XError: operations report failure by a Boolean result and
// record a numeric code, a parameter and a text here. An exception (EXError, whose message
// is the decimal code) is raised only when the caller passes raise = true.
// XError belongs to the GUI thread; it has no lock.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XExceptions.h"
#include "foundation/XPersistent.h"

// Error codes of the foundation library.
enum : int32_t {
    xeServerError = -1,   // the server answered with an error; or an entry not selected for reading
    xeSuccess = 0,
    xeUnspecified = 2,    // RaiseError with nothing recorded
    xeFileCopy = 3,       // param: system error number; message: the target file
    xeCrcRead = 10,       // the CRC of a stream range could not be read
    xeCrcMismatch = 11,   // CRC mismatch, or a wrong chunk tag in a container
    xeWrongKind = 12,     // wrong container kind or format version
    xeRead = 13,          // reading or decompression failed
    xeWrite = 14,         // writing failed
    xeChain = 15,         // a container's chain of units cannot be followed (read past the end,
                          // an offset or size outside its unit or the file)
    xeNoEndMarker = 16,   // a container has no end marker
    xeFileMissing = 25,   // a file to be read does not exist
};

class TXErrorObject : public TPersistent {
    QB_DECLARE_CLASS(TXErrorObject)
public:
    int32_t Code = 0;
    int32_t Param = 0;
    std::string Message;
    void Assign(const TPersistent* source) override;
};

class EXError : public Exception {
public:
    explicit EXError(int32_t code) : Exception(std::to_string(code)), code_(code) {}
    int32_t Code() const { return code_; }

private:
    int32_t code_;
};

class TXError : public TPersistent {
    QB_DECLARE_CLASS(TXError)
public:
    TXError() = default;
    virtual int32_t GetCode() const { return error_.Code; }
    virtual int32_t GetParam() const { return error_.Param; }
    virtual std::string GetMessage() const { return error_.Message; }
    // Success: code 0, parameter 0, empty text.
    virtual void Clear();
    virtual void SetError(int32_t code, int32_t param, const std::string& message, bool raise);
    // Stores the values only when nothing is recorded yet; raises the recorded code on request.
    virtual void SetFirstError(int32_t code, int32_t param, const std::string& message, bool raise);
    // Raises EXError with the recorded code (2 when none was recorded).
    [[noreturn]] virtual void RaiseError();
    virtual void SetResult(bool ok, int32_t code, int32_t param, const std::string& message, bool raise);
    virtual void SetResultFirst(bool ok, int32_t code, int32_t param, const std::string& message, bool raise);

    const TXErrorObject& ErrorObject() const { return error_; }

private:
    TXErrorObject error_;
};

// The one error object of the process.
extern TXError XError;

// The system's reason for the failure recorded in XError, in the system's words ("No space
// left on device"): the text of the system error number that a failed copy (code 3) or write
// (code 14) carries as its parameter. Empty when no such number was recorded.
std::string XErrorReason();
// The system error number behind XErrorReason; 0 when no such number was recorded.
int32_t XErrorReasonCode();

// The raise argument of public callers (failures only recorded) and of the inner steps of a
// protected operation (failures raise, to unwind to the outer step).
constexpr bool DefaultRaise = false;
constexpr bool InnerRaise = true;

// The reporting pattern of loaders and savers: runs body (which calls its inner steps with
// InnerRaise and returns its own success), catching the system's exceptions and
// std::exception (nothing else: a programming error is not turned into a code). Then
// SetResultFirst(ok, code, ...) so the first recorded code is what the caller finds.
template <class Body>
bool XProtected(int32_t code, bool raise, Body&& body, const std::string& message = std::string())
{
    bool ok = false;
    try {
        ok = body();
    } catch (const std::exception&) {
        ok = false;
    }
    XError.SetResultFirst(ok, code, 0, message, raise);
    return ok;
}
