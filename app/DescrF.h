// TDescriptionForm ("Filter Description"): a small window that shows a filter's description
// as read-only plain text, with a Close button. GUI thread.
#pragma once

#include "foundation/gui/XForm.h"

class QPushButton;
class TKvRichEditOLE;

class TDescriptionForm : public TXForm {
    Q_OBJECT
public:
    explicit TDescriptionForm(QWidget* parent = nullptr);

    TKvRichEditOLE* RE = nullptr;
    QPushButton* CloseBtn = nullptr;

    void RefreshLanguage() override;
    void CloseBtnClick() { accept(); }
};
