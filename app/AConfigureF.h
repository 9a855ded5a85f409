// The advanced settings of the account being edited: POP3 port, SMTP port and time-out, each
// with a Default button. Made each time it is opened; the account editor reads the edits on
// OK. OK refuses a port that is no number or outside 1 to 65535, and a time-out that is no
// number or outside 0 to an hour, with a message that names the field, which gets the focus
// (an empty field stands for the default). GUI thread.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/gui/XForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TAConfigureForm : public TXForm {
    Q_OBJECT
public:
    explicit TAConfigureForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox = nullptr;  // "Advanced (Don't change unless you have to)"
    QLabel* POP3PortLabel = nullptr;
    QLabel* SMTPPortLabel = nullptr;
    QLabel* TimeOutLabel = nullptr;
    QLineEdit* POP3PortEdit = nullptr;
    QLineEdit* SMTPPortEdit = nullptr;
    QLineEdit* TimeOutEdit = nullptr;
    QPushButton* DefaultPOP3Btn = nullptr;
    QPushButton* DefaultSMTPBtn = nullptr;
    QPushButton* DefaultTimeOutBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void RefreshLanguage() override;
    void OKBtnClick();
    // The three edits as numbers: an empty edit gives the default, a text that is no number
    // nothing (which OK refuses).
    std::optional<int32_t> POP3Port() const;
    std::optional<int32_t> SMTPPort() const;
    std::optional<int32_t> TimeOut() const;
    void CloseBtnClick() { reject(); }
    void DefaultPOP3BtnClick();
    void DefaultSMTPBtnClick();
    void DefaultTimeOutBtnClick();
};
