/*
 * Builds the advanced account settings dialog: three rows of label, edit and Default button, one
 * each for the POP3 port, the SMTP port and the time-out, with every edit starting at its default.
 * OK parses the three edits into optional numbers with NumberFromText and passes all three to
 * CheckAccountNumbers. It accepts only on Ok; otherwise it warns and puts the focus on the field
 * the check names. The Default buttons write the default back as text, and OK parses that text
 * again like any typed value.
 */
#include "app/AConfigureF.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "app/qbAccountEdit.h"
#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtStrings.h"

namespace {

QString Text(int32_t value) { return QString::number(value); }

}  // namespace

TAConfigureForm::TAConfigureForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox);
    // Each call places label, edit and button in columns 0, 1 and 2 of row r. The pointers are
    // taken by reference, so the lambda fills the form's own fields, which RefreshLanguage and the
    // handlers use later.
    auto row = [&](int r, QLabel*& label, QLineEdit*& edit, QPushButton*& button, int32_t value) {
        label = new QLabel(GroupBox);
        edit = new QLineEdit(Text(value), GroupBox);
        edit->setMaximumWidth(80);
        button = new QPushButton(GroupBox);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(button, r, 2);
    };
    row(0, POP3PortLabel, POP3PortEdit, DefaultPOP3Btn, DefaultPOP3Port);
    row(1, SMTPPortLabel, SMTPPortEdit, DefaultSMTPBtn, DefaultSMTPPort);
    row(2, TimeOutLabel, TimeOutEdit, DefaultTimeOutBtn, DefaultTimeOut);
    outer->addWidget(GroupBox);
    // AddButtonRow receives the addresses of OKBtn and CloseBtn, so those two are set only after
    // this call; the connections below depend on that order.
    AddButtonRow(*outer, this, {&OKBtn, &CloseBtn});
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(DefaultPOP3Btn, &QPushButton::clicked, this, [this] { DefaultPOP3BtnClick(); });
    connect(DefaultSMTPBtn, &QPushButton::clicked, this, [this] { DefaultSMTPBtnClick(); });
    connect(DefaultTimeOutBtn, &QPushButton::clicked, this, [this] { DefaultTimeOutBtnClick(); });
}

void TAConfigureForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycmlyzcazfos")));
    GroupBox->setTitle(Win1252ToQString(Lg.Cap("ycsnquvmgtwd")));
    // The three field labels get a colon appended after translation; the captions are Windows-1252
    // text converted for Qt.
    POP3PortLabel->setText(Win1252ToQString(Lg.Cap("ycjlgpyrytdf") + ":"));
    SMTPPortLabel->setText(Win1252ToQString(Lg.Cap("ycgkqnuvflqx") + ":"));
    TimeOutLabel->setText(Win1252ToQString(Lg.Cap("ycdsjvvsjywc") + ":"));
    // All three Default buttons share one caption.
    for (QPushButton* b : {DefaultPOP3Btn, DefaultSMTPBtn, DefaultTimeOutBtn})
        b->setText(Win1252ToQString(Lg.Cap("ychkswfmgspe")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycmrxtrdrmcs")));
}

std::optional<int32_t> TAConfigureForm::POP3Port() const
{
    // The edit's text is turned back into Windows-1252 before parsing, the same encoding the
    // language captions come in; the default is handed over for the empty-field case.
    return NumberFromText(QStringToWin1252(POP3PortEdit->text()), DefaultPOP3Port);
}

std::optional<int32_t> TAConfigureForm::SMTPPort() const
{
    return NumberFromText(QStringToWin1252(SMTPPortEdit->text()), DefaultSMTPPort);
}

std::optional<int32_t> TAConfigureForm::TimeOut() const
{
    return NumberFromText(QStringToWin1252(TimeOutEdit->text()), DefaultTimeOut);
}

void TAConfigureForm::OKBtnClick()
{
    // All three fields are parsed before the check, but it reports a single outcome, so one click
    // flags at most one field.
    const TAccountEditCheck check = CheckAccountNumbers(POP3Port(), SMTPPort(), TimeOut());
    if (check == TAccountEditCheck::Ok) {
        accept();
        return;
    }
    XMessageDialog(Lg.Msg(AccountEditMessageKey(check)), Lg.Cap(AccountEditTitleKey), miWarning, 0, MsgButtonsOK);
    // Any failure that is neither the POP3 nor the SMTP port is treated as the time-out's, so any
    // other check result focuses TimeOutEdit.
    QLineEdit* field = check == TAccountEditCheck::BadPOP3Port   ? POP3PortEdit
                       : check == TAccountEditCheck::BadSMTPPort ? SMTPPortEdit
                                                                 : TimeOutEdit;
    field->setFocus();
    // Selecting the whole text lets the next keystrokes replace the refused value.
    field->selectAll();
}

void TAConfigureForm::DefaultPOP3BtnClick() { POP3PortEdit->setText(Text(DefaultPOP3Port)); }
void TAConfigureForm::DefaultSMTPBtnClick() { SMTPPortEdit->setText(Text(DefaultSMTPPort)); }
void TAConfigureForm::DefaultTimeOutBtnClick() { TimeOutEdit->setText(Text(DefaultTimeOut)); }
