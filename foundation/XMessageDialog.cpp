/*
 * Holds the message-box button sets, which start with English captions, and headless dialog
 * procedures that XMessageDialog and XMessageDialogCheck point to from the start. Also holds
 * helpers that translate the button captions and show the card-mode message through the current
 * language Lg.
 */
#include "foundation/XMessageDialog.h"

#include "foundation/XLanguage.h"
#include "foundation/XMessageTexts.h"

TXMsgBoxButtons MsgButtonsOK = {{CapButtonOK.English, mrOk}};
TXMsgBoxButtons MsgButtonsYesNo = {{CapButtonYes.English, mrYes}, {CapButtonNo.English, mrNo}};
TXMsgBoxButtons MsgButtonsRetryCancel = {{CapButtonRetry.English, mrRetry}, {CapButtonCancel.English, mrCancel}};
TXMsgBoxButtons MsgButtonsYesNoCancel = {
    {CapButtonYes.English, mrYes}, {CapButtonNo.English, mrNo}, {CapButtonCancel.English, mrCancel}};

int32_t HeadlessMessageDialog(const std::string&, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&)
{
    // Without a window the dialog answers mrCancel, whatever buttons are offered.
    return mrCancel;
}

int32_t HeadlessMessageDialogCheck(const std::string&, const std::string&, const std::string&, int32_t, int32_t,
                                   const TXMsgBoxButtons&, bool&)
{
    return mrCancel;
}

TXMessageDialogProc XMessageDialog = HeadlessMessageDialog;
TXMessageDialogCheckProc XMessageDialogCheck = HeadlessMessageDialogCheck;

namespace {

std::string Translated(const TXLanguageText& text, bool caption)
{
    const std::string value = caption ? Lg.Cap(text.Key) : Lg.Msg(text.Key);
    // When Lg returns an empty string, the English text is used instead.
    return value.empty() ? text.English : value;
}

}  // namespace

void TranslateMsgButtons()
{
    struct TSlot {
        TXMsgBoxButtons* Set;
        size_t Index;
        const TXLanguageText* Text;
    };
    // Each slot names one button of one set together with its text; Yes, No and Cancel each appear
    // in two sets, so both copies get translated.
    const TSlot slots[] = {
        {&MsgButtonsOK, 0, &CapButtonOK},           {&MsgButtonsYesNo, 0, &CapButtonYes},
        {&MsgButtonsYesNo, 1, &CapButtonNo},        {&MsgButtonsRetryCancel, 0, &CapButtonRetry},
        {&MsgButtonsRetryCancel, 1, &CapButtonCancel}, {&MsgButtonsYesNoCancel, 0, &CapButtonYes},
        {&MsgButtonsYesNoCancel, 1, &CapButtonNo},  {&MsgButtonsYesNoCancel, 2, &CapButtonCancel},
    };
    // Captions are overwritten in place, so the sets follow Lg only as of the last call.
    for (const TSlot& s : slots) (*s.Set)[s.Index].Caption = Translated(*s.Text, true);
}

// The text is looked up as a message, not a caption, and shown with the OK button only.
void ShowCardModeMessage() { XMessageDialog(Translated(MsgCardMode, false), "", miInformation, 0, MsgButtonsOK); }
