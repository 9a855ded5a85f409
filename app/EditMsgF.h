// "Edit Message": the account's own auto-reply text, with a preview of the whole reply. The
// auto-reply window reads the text only after OK; the close box discards it. Made for one
// showing. GUI thread.
#pragma once

#include "foundation/gui/XForm.h"

class QGroupBox;
class QPushButton;
class TKvRichEditOLE;

class TEditMsgForm : public TXForm {
    Q_OBJECT
public:
    explicit TEditMsgForm(QWidget* parent = nullptr);

    QPushButton* CloseBtn = nullptr;  // "OK"
    QGroupBox* GroupBox1 = nullptr;   // "Message Content"
    TKvRichEditOLE* RE = nullptr;
    QPushButton* Button1 = nullptr;   // "Preview Message"

    void RefreshLanguage() override;
    void CloseBtnClick() { accept(); }
    // Shows the preview of the reply with the editor's current text.
    void Button1Click();
};
