/*
 * Builds the account settings dialog: edits for the account's fields, APOP and SMTP switches, and
 * a mode box with a colour swatch. fill and Values move a TAccountEditValues to and from the
 * controls; the ports, the time-out and the separate SMTP login are not shown here but held in the
 * Held members, which the Advanced and SMTP dialogs edit. OK accepts only when CheckAccountEdit
 * passes, and otherwise keeps the dialog open with focus on the field to fix. A note about a
 * remembered password comes from the keyring and may change after the window is shown.
 */
#include "app/ConfigureF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>
#include <memory>

#include "app/AConfigureF.h"
#include "app/ConfigureSMTPF.h"
#include "app/FormButtons.h"
#include "app/qbKeyring.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "ui/XColorBox.h"

namespace {

QString Q(const std::string& s) { return Win1252ToQString(s); }
std::string S(const QLineEdit* edit) { return QStringToWin1252(edit->text()); }

// The mode box's items: the request for a choice (caption), then the five modes.
struct TModeItem {
    char kind;
    const char* key;
};
// Kind 'c' items take their text from Lg.Cap and kind 't' items from Lg.Txt; item 0 is the request
// for a choice.
constexpr TModeItem ModeItems[] = {{'c', "ycdezitcacuy"}, {'t', "yttdrkaofvdw"}, {'t', "ytwvjyyrswjo"},
                                   {'c', "ycrbxyenigqr"}, {'t', "ytokqynfupgs"}, {'t', "ytlmoorclavs"}};

}  // namespace

TConfigureForm::TConfigureForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox);
    int r = 0;
    // Each call puts a label in column 0 and its edit across columns 1 and 2, then moves to the
    // next row; masked edits echo as password.
    auto row = [&](QLabel*& label, QLineEdit*& edit, bool masked) {
        label = new QLabel(GroupBox);
        edit = new QLineEdit(GroupBox);
        if (masked) edit->setEchoMode(QLineEdit::Password);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1, 1, 2);
        ++r;
    };
    row(AccountNameLabel, AccountNameEdit, false);
    row(NameLabel, NameEdit, false);
    row(EMailLabel, EMailEdit, false);
    row(POP3Label, POP3Edit, false);
    row(SMTPLabel, SMTPEdit, false);
    row(UserNameLabel, UserNameEdit, false);
    row(PasswordLabel, PasswordEdit, true);
    row(VPasswordLabel, VPasswordEdit, true);
    RememberChk = new QCheckBox(GroupBox);
    AdvancedBtn = new QPushButton(GroupBox);
    grid->addWidget(RememberChk, r, 1);
    // Two widgets share this row, so r advances only after the second one.
    grid->addWidget(AdvancedBtn, r++, 2);
    PasswordNoteLabel = new QLabel(GroupBox);
    grid->addWidget(PasswordNoteLabel, r++, 1, 1, 2);
    APOPChk = new QCheckBox(GroupBox);
    grid->addWidget(APOPChk, r++, 1, 1, 2);
    SMTPAuthenticationChk = new QCheckBox(GroupBox);
    SMTPSettingsBtn = new QPushButton(GroupBox);
    grid->addWidget(SMTPAuthenticationChk, r, 1);
    grid->addWidget(SMTPSettingsBtn, r++, 2);
    ModeColor = new TKvColorBevel(GroupBox);
    ModeColor->setFixedSize(22, 22);
    ModeBox = new QComboBox(GroupBox);
    // Items start empty; RefreshLanguage sets their texts by index.
    for (size_t i = 0; i < std::size(ModeItems); ++i) ModeBox->addItem(QString());
    grid->addWidget(ModeColor, r, 0, Qt::AlignRight);
    grid->addWidget(ModeBox, r++, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 220);
    outer->addWidget(GroupBox);
    AddButtonRow(*outer, this, {&OKBtn, &CancelBtn});
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(AdvancedBtn, &QPushButton::clicked, this, [this] { AdvancedBtnClick(); });
    connect(SMTPSettingsBtn, &QPushButton::clicked, this, [this] { SMTPSettingsBtnClick(); });
    connect(SMTPAuthenticationChk, &QCheckBox::toggled, this, [this] { SMTPAuthenticationChkClick(); });
    connect(ModeBox, &QComboBox::currentIndexChanged, this, [this] { ModeBoxChange(); });
    // Made at the program's start: the keyring is not asked here.
    fill(TAccountEditValues{});
}

void TConfigureForm::RefreshLanguage()
{
    setWindowTitle(Q(Lg.Cap("ycmlyzcazfos")));
    GroupBox->setTitle(Q(Lg.Cap("ycwrnaaldcfh")));
    // Bounded by both counts, so an extra or missing item never indexes past ModeItems.
    for (int i = 0; i < ModeBox->count() && i < static_cast<int>(std::size(ModeItems)); ++i) {
        const TModeItem& item = ModeItems[i];
        ModeBox->setItemText(i, Q(item.kind == 'c' ? Lg.Cap(item.key) : Lg.Txt(item.key)));
    }
    AccountNameLabel->setText(Q(Lg.Cap("ycyzfgbcfbmv") + ":"));
    NameLabel->setText(Q(Lg.Cap("ycqqukedyuwj") + ":"));
    EMailLabel->setText(Q(Lg.Cap("ycudejvfhxej") + ":"));
    POP3Label->setText(Q(Lg.Cap("ycfpdhxhzomh") + ":"));
    SMTPLabel->setText(Q(Lg.Cap("ycvuqizraxac") + ":"));
    UserNameLabel->setText(Q(Lg.Cap("yckmedynavds") + ":"));
    PasswordLabel->setText(Q(Lg.Cap("ychvorbmpspt") + ":"));
    VPasswordLabel->setText(Q(Lg.Txt("ytstzctydrll") + ":"));
    RememberChk->setText(Q(Lg.Cap("ycmqumijiwsn")));
    // A language change only redraws the note; it does not ask the keyring.
    ShowPasswordNote(false);
    AdvancedBtn->setText(Q(Lg.Cap("ycrxeugtrkaz")));
    APOPChk->setText(Q(Lg.Cap("yceybpznrzcd")));
    SMTPAuthenticationChk->setText(Q(Lg.Cap("yczpnwpkpwfd")));
    SMTPSettingsBtn->setText(Q(Lg.Cap("ycrokgidgwdz")));
    OKBtn->setText(Q(Lg.Cap("ycuwlbrdgkyh")));
    CancelBtn->setText(Q(Lg.Cap("ycmrxtrdrmcs")));
}

void TConfigureForm::ShowPasswordNote(bool askKeyring)
{
    const std::string note = RememberedPasswordNote(askKeyring);
    // True only when the note's visibility flips: hidden with text to show, or shown with no text.
    const bool changed = PasswordNoteLabel->isHidden() != note.empty();
    PasswordNoteLabel->setText(Q(note));
    PasswordNoteLabel->setVisible(!note.empty());
    // Shown already (the keyring answered late): the window fits the line's coming or going.
    if (changed && isVisible()) {
        // Both layouts are recomputed before adjustSize, so the new size hint includes the line's
        // change.
        GroupBox->layout()->activate();
        layout()->activate();
        adjustSize();
    }
}

void TConfigureForm::SetValues(const TAccountEditValues& values)
{
    fill(values);
    // The window is about to show: the keyring is asked where a password would go, and a
    // keyring that answers late (an unlock prompt answered after the wait) takes the note
    // away again.
    ShowPasswordNote(true);
    // The QPointer guards against the form being deleted before the keyring answers.
    WhenKeyringIsBack([form = QPointer<TConfigureForm>(this)] {
        if (form) form->ShowPasswordNote(false);
    });
}

void TConfigureForm::fill(const TAccountEditValues& v)
{
    AccountNameEdit->setText(Q(v.Name));
    NameEdit->setText(Q(v.RealName));
    EMailEdit->setText(Q(v.EMail));
    POP3Edit->setText(Q(v.POP3Server));
    SMTPEdit->setText(Q(v.SMTPServer));
    UserNameEdit->setText(Q(v.UserName));
    PasswordEdit->setText(Q(v.Password));
    VPasswordEdit->setText(Q(v.VPassword));
    RememberChk->setChecked(v.RememberPassword);
    APOPChk->setChecked(v.UseAPOP);
    SMTPAuthenticationChk->setChecked(v.SMTPAuthentication);
    // A mode index outside the box's items falls back to 0.
    ModeBox->setCurrentIndex(v.ModeIndex >= 0 && v.ModeIndex < ModeBox->count() ? v.ModeIndex : 0);
    HeldPOP3Port = v.POP3Port;
    HeldSMTPPort = v.SMTPPort;
    HeldTimeOut = v.TimeOut;
    HeldSMTPSameSettings = v.SMTPSameSettings;
    HeldSMTPRememberPassword = v.SMTPRememberPassword;
    HeldSMTPUseAPOP = v.SMTPUseAPOP;
    HeldSMTPUserName = v.SMTPUserName;
    HeldSMTPPassword = v.SMTPPassword;
    // Called directly because setChecked and setCurrentIndex emit no signal when the value does
    // not change, which would leave the button and the swatch out of step.
    SMTPAuthenticationChkClick();
    ModeBoxChange();
}

TAccountEditValues TConfigureForm::Values() const
{
    TAccountEditValues v;
    v.Name = S(AccountNameEdit);
    v.RealName = S(NameEdit);
    v.EMail = S(EMailEdit);
    v.POP3Server = S(POP3Edit);
    v.SMTPServer = S(SMTPEdit);
    v.UserName = S(UserNameEdit);
    v.Password = S(PasswordEdit);
    v.VPassword = S(VPasswordEdit);
    v.RememberPassword = RememberChk->isChecked();
    v.UseAPOP = APOPChk->isChecked();
    v.SMTPAuthentication = SMTPAuthenticationChk->isChecked();
    v.ModeIndex = ModeBox->currentIndex();
    v.POP3Port = HeldPOP3Port;
    v.SMTPPort = HeldSMTPPort;
    v.TimeOut = HeldTimeOut;
    v.SMTPSameSettings = HeldSMTPSameSettings;
    v.SMTPRememberPassword = HeldSMTPRememberPassword;
    v.SMTPUseAPOP = HeldSMTPUseAPOP;
    v.SMTPUserName = HeldSMTPUserName;
    v.SMTPPassword = HeldSMTPPassword;
    return v;
}

void TConfigureForm::OKBtnClick()
{
    // When NameScope is null, the check runs against an empty account collection.
    static const TqbAccountCollection empty;
    const TAccountEditCheck check = CheckAccountEdit(Values(), NameScope ? *NameScope : empty, EditedAccount);
    if (check == TAccountEditCheck::Ok) {
        accept();
        return;
    }
    // The warning text depends on which check failed; the dialog stays open afterwards.
    XMessageDialog(Lg.Msg(AccountEditMessageKey(check)), Lg.Cap(AccountEditTitleKey), miWarning, 0, MsgButtonsOK);
    switch (check) {
    case TAccountEditCheck::NoMode:
        ModeBox->setFocus();
        break;
    case TAccountEditCheck::PasswordMismatch:
        // On a mismatch both password edits are emptied and typing starts again in the first one.
        PasswordEdit->clear();
        VPasswordEdit->clear();
        PasswordEdit->setFocus();
        break;
    default:
        AccountNameEdit->setFocus();
        break;
    }
}

int32_t TConfigureForm::ModeSwatchColor() const { return ModeColor->BgColor(); }

// Scoped with :: so the free function is called rather than the ModeColor member.
void TConfigureForm::ModeBoxChange() { ModeColor->SetBgColor(::ModeColor(ModeBox->currentIndex())); }

// The SMTP settings button works only while SMTP authentication is on.
void TConfigureForm::SMTPAuthenticationChkClick() { SMTPSettingsBtn->setEnabled(SMTPAuthenticationChk->isChecked()); }

void TConfigureForm::AdvancedBtnClick()
{
    std::unique_ptr<TAConfigureForm> form(TXForm::Create<TAConfigureForm>(this));
    form->POP3PortEdit->setText(QString::number(HeldPOP3Port));
    form->SMTPPortEdit->setText(QString::number(HeldSMTPPort));
    form->TimeOutEdit->setText(QString::number(HeldTimeOut));
    // On Cancel the held ports and time-out stay as they were.
    if (form->exec() != QDialog::Accepted) return;
    // OK took only numbers.
    HeldPOP3Port = form->POP3Port().value_or(DefaultPOP3Port);
    HeldSMTPPort = form->SMTPPort().value_or(DefaultSMTPPort);
    HeldTimeOut = form->TimeOut().value_or(DefaultTimeOut);
}

void TConfigureForm::SMTPSettingsBtnClick()
{
    std::unique_ptr<TConfigureSMTPForm> form(TXForm::Create<TConfigureSMTPForm>(this));
    form->SameBtn->setChecked(HeldSMTPSameSettings);
    form->NewBtn->setChecked(!HeldSMTPSameSettings);
    form->UserNameEdit->setText(Q(HeldSMTPUserName));
    form->PasswordEdit->setText(Q(HeldSMTPPassword));
    // The held password fills both edits, so the verify field matches until the user changes one.
    form->VPasswordEdit->setText(Q(HeldSMTPPassword));
    form->RememberChk->setChecked(HeldSMTPRememberPassword);
    form->APOPChk->setChecked(HeldSMTPUseAPOP);
    // Run after every field is filled, so it works on these values.
    form->ChangeBtnClick();
    // On Cancel every held SMTP value stays as it was; the verify edit is never read back.
    if (form->exec() != QDialog::Accepted) return;
    HeldSMTPSameSettings = form->SameBtn->isChecked();
    HeldSMTPUserName = S(form->UserNameEdit);
    HeldSMTPPassword = S(form->PasswordEdit);
    HeldSMTPRememberPassword = form->RememberChk->isChecked();
    HeldSMTPUseAPOP = form->APOPChk->isChecked();
}
