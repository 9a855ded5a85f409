/*
 * Builds and runs the SMTP login dialog. Two radio buttons choose between the POP3 login and a
 * login of its own, and ChangeBtnClick enables the user name, both password fields and the two
 * checkboxes only for the second choice. OK checks only that both password fields match; the
 * caller reads the controls afterwards.
 */
#include "app/ConfigureSMTPF.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/qbAccountEdit.h"
#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtStrings.h"

TConfigureSMTPForm::TConfigureSMTPForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox);
    SameBtn = new QRadioButton(GroupBox);
    NewBtn = new QRadioButton(GroupBox);
    grid->addWidget(SameBtn, 0, 0, 1, 2);
    grid->addWidget(NewBtn, 1, 0, 1, 2);
    // Puts a label in column 0 and an edit in column 1 of grid row r; masked rows hide what is
    // typed.
    auto row = [&](int r, QLabel*& label, QLineEdit*& edit, bool masked) {
        label = new QLabel(GroupBox);
        edit = new QLineEdit(GroupBox);
        if (masked) edit->setEchoMode(QLineEdit::Password);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
    };
    row(2, UserNameLabel, UserNameEdit, false);
    row(3, PasswordLabel, PasswordEdit, true);
    row(4, VPasswordLabel, VPasswordEdit, true);
    RememberChk = new QCheckBox(GroupBox);
    APOPChk = new QCheckBox(GroupBox);
    grid->addWidget(RememberChk, 5, 1);
    grid->addWidget(APOPChk, 6, 1);
    grid->setColumnMinimumWidth(1, 200);
    outer->addWidget(GroupBox);
    AddButtonRow(*outer, this, {&OKBtn, &CancelBtn});
    connect(SameBtn, &QRadioButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(NewBtn, &QRadioButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    // setChecked does not emit clicked, so ChangeBtnClick is called directly to start with the
    // login fields disabled to match SameBtn.
    SameBtn->setChecked(true);
    ChangeBtnClick();
}

void TConfigureSMTPForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycmlyzcazfos")));
    GroupBox->setTitle(Win1252ToQString(Lg.Cap("yczpnwpkpwfd")));
    SameBtn->setText(Win1252ToQString(Lg.Txt("ytwhxqiynngl")));
    NewBtn->setText(Win1252ToQString(Lg.Txt("ythosrhzpfrw")));
    // Field labels get a colon appended to the Windows-1252 caption before it is converted.
    UserNameLabel->setText(Win1252ToQString(Lg.Cap("yckmedynavds") + ":"));
    PasswordLabel->setText(Win1252ToQString(Lg.Cap("ychvorbmpspt") + ":"));
    VPasswordLabel->setText(Win1252ToQString(Lg.Txt("ytstzctydrll") + ":"));
    RememberChk->setText(Win1252ToQString(Lg.Cap("ycmqumijiwsn")));
    APOPChk->setText(Win1252ToQString(Lg.Cap("yceybpznrzcd")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
    CancelBtn->setText(Win1252ToQString(Lg.Cap("ycmrxtrdrmcs")));
}

void TConfigureSMTPForm::ChangeBtnClick()
{
    const bool own = NewBtn->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{UserNameLabel, PasswordLabel, VPasswordLabel, UserNameEdit,
                                                      PasswordEdit, VPasswordEdit, RememberChk, APOPChk})
        w->setEnabled(own);
}

void TConfigureSMTPForm::OKBtnClick()
{
    // The two texts must match exactly, so two empty fields pass, and the user name is not
    // checked. On a mismatch both fields are cleared, focus goes back to the first one and the
    // dialog stays open.
    if (PasswordEdit->text() != VPasswordEdit->text()) {
        XMessageDialog(Lg.Msg(AccountEditMessageKey(TAccountEditCheck::PasswordMismatch)), Lg.Cap(AccountEditTitleKey),
                       miWarning, 0, MsgButtonsOK);
        PasswordEdit->clear();
        VPasswordEdit->clear();
        PasswordEdit->setFocus();
        return;
    }
    accept();
}
