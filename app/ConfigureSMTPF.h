// The SMTP login of the account being edited: the same login as the POP3 server, or a user
// name and password of its own. Made each time it is opened; the account editor reads the
// controls on OK. A password typed twice differently is refused (both fields emptied) and the
// dialog stays. GUI thread; the password fields are masked.
#pragma once

#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TConfigureSMTPForm : public TXForm {
    Q_OBJECT
public:
    explicit TConfigureSMTPForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox = nullptr;  // "Outgoing Mail Server Authentication"
    QRadioButton* SameBtn = nullptr;
    QRadioButton* NewBtn = nullptr;
    QLabel* UserNameLabel = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLabel* VPasswordLabel = nullptr;
    QLineEdit* UserNameEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* VPasswordEdit = nullptr;
    QCheckBox* RememberChk = nullptr;
    QCheckBox* APOPChk = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void RefreshLanguage() override;
    void OKBtnClick();
    void ChangeBtnClick();
};
