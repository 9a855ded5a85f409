#include "foundation/XMessageDialog.h"

TXMsgBoxButtons MsgButtonsOK = {{"OK", mrOk}};
TXMsgBoxButtons MsgButtonsYesNo = {{"&Yes", mrYes}, {"&No", mrNo}};
TXMsgBoxButtons MsgButtonsRetryCancel = {{"&Retry", mrRetry}, {"Cancel", mrCancel}};
TXMsgBoxButtons MsgButtonsYesNoCancel = {{"&Yes", mrYes}, {"&No", mrNo}, {"Cancel", mrCancel}};

int32_t HeadlessMessageDialog(const std::string&, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&)
{
    return mrCancel;
}

int32_t HeadlessMessageDialogCheck(const std::string&, const std::string&, const std::string&, int32_t, int32_t,
                                   const TXMsgBoxButtons&, bool&)
{
    return mrCancel;
}

TXMessageDialogProc XMessageDialog = HeadlessMessageDialog;
TXMessageDialogCheckProc XMessageDialogCheck = HeadlessMessageDialogCheck;
