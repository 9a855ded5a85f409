// "Preview Message": the whole auto-reply (header, message, footer) as read-only plain text.
// Made for one showing by the message editor. GUI thread.
#pragma once

#include "foundation/gui/XForm.h"

class QGroupBox;
class QPushButton;
class TKvRichEditOLE;

class TPreviewMsgForm : public TXForm {
    Q_OBJECT
public:
    explicit TPreviewMsgForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;  // "Message Content"
    TKvRichEditOLE* RE = nullptr;
    QPushButton* CloseBtn = nullptr;

    void RefreshLanguage() override;
    void CloseBtnClick() { close(); }
};
