/*
 * Defines the process-wide ErrorObject, copies it through Assign and fills Code, Data and Message
 * through SetError before an optional throw.
 */
#include "shared/KvMessages.h"

#include "platform/WindowMessages.h"

QB_IMPLEMENT_CLASS(TKvErrorObject, TPersistent)

TKvErrorObject ErrorObject;

void TKvErrorObject::Assign(const TPersistent* source)
{
    if (auto* e = dynamic_cast<const TKvErrorObject*>(source)) {
        Code = e->Code;
        Message = e->Message;
        Data = e->Data;
        return;
    }
    TPersistent::Assign(source);
}

void TKvErrorObject::SetError(int32_t code, int32_t data, const std::string& message, bool raise)
{
    Code = code;
    Data = data;
    Message = message;
    // The fields are stored before the throw so the catcher finds them in ErrorObject.
    if (raise) throw EKvError();
}

void TKvErrorObject::ClearError() { SetError(keSuccess, 0, std::string(), false); }

uint32_t KvMActivateApplication() { return platform::RegisterWindowMessage("KvMActivateApplication"); }
