/*
 * Implements XError's record of code, parameter and text. SetError overwrites the record, while
 * SetFirstError keeps whatever was recorded first. SetResult clears the record on success, while
 * SetResultFirst leaves it untouched. XErrorReason turns a system error number stored by a copy or
 * write failure into the system's text.
 */
#include "foundation/XErrors.h"

#include "platform/PlatformFiles.h"

QB_IMPLEMENT_CLASS(TXErrorObject, TPersistent)
QB_IMPLEMENT_CLASS(TXError, TPersistent)

TXError XError;

void TXErrorObject::Assign(const TPersistent* source)
{
    if (auto* e = dynamic_cast<const TXErrorObject*>(source)) {
        Code = e->Code;
        Param = e->Param;
        Message = e->Message;
        return;
    }
    TPersistent::Assign(source);
}

void TXError::Clear() { SetError(xeSuccess, 0, std::string(), false); }

void TXError::SetError(int32_t code, int32_t param, const std::string& message, bool raise)
{
    error_.Code = code;
    error_.Param = param;
    error_.Message = message;
    // The record is stored before the throw, so a handler can read XError.
    if (raise) throw EXError(error_.Code);
}

void TXError::SetFirstError(int32_t code, int32_t param, const std::string& message, bool raise)
{
    if (error_.Code == xeSuccess) {
        error_.Code = code;
        error_.Param = param;
        error_.Message = message;
    }
    // The code raised is the recorded one, which may be an earlier error and not this call's code.
    if (raise) throw EXError(error_.Code);
}

void TXError::RaiseError()
{
    // This keeps the raised code nonzero, so a catcher never sees success.
    if (error_.Code == xeSuccess) error_.Code = xeUnspecified;
    throw EXError(error_.Code);
}

void TXError::SetResult(bool ok, int32_t code, int32_t param, const std::string& message, bool raise)
{
    if (ok) {
        Clear();
        return;
    }
    SetError(code, param, message, raise);
}

void TXError::SetResultFirst(bool ok, int32_t code, int32_t param, const std::string& message, bool raise)
{
    // Unlike SetResult, success leaves an earlier record in place.
    if (ok) return;
    SetFirstError(code, param, message, raise);
}

int32_t XErrorReasonCode()
{
    const int32_t code = XError.GetCode();
    // The parameter counts only for codes 3 and 14 and only when it is positive; otherwise the
    // result is 0.
    return (code == xeFileCopy || code == xeWrite) && XError.GetParam() > 0 ? XError.GetParam() : 0;
}

std::string XErrorReason()
{
    const int32_t reason = XErrorReasonCode();
    return reason == 0 ? std::string() : platform::SystemErrorMessage(reason);
}
