// The editor of one account ("E-Mail Account"): name, sender name, address, servers, login
// with the password typed twice, filtering mode with its colour swatch, and the advanced and
// SMTP login settings, which the form holds beside its controls and edits in two small
// dialogs. OK refuses a missing mode, two different passwords (both emptied) and an empty or
// taken account name, each with a warning; the dialog then stays open.
//
// Made once and reused by the account list: SetValues fills it before each showing, Values
// reads it after OK. GUI thread; the password fields are masked and never logged.
#pragma once

#include <cstdint>
#include <string>

#include "app/qbAccountEdit.h"
#include "foundation/gui/XForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TKvColorBevel;
class TqbAccountCollection;
class TqbAccountItem;

class TConfigureForm : public TXForm {
    Q_OBJECT
public:
    explicit TConfigureForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox = nullptr;  // "Mail Account Settings"
    QLabel* AccountNameLabel = nullptr;
    QLabel* NameLabel = nullptr;
    QLabel* EMailLabel = nullptr;
    QLabel* POP3Label = nullptr;
    QLabel* SMTPLabel = nullptr;
    QLabel* UserNameLabel = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLabel* VPasswordLabel = nullptr;
    QLineEdit* AccountNameEdit = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* EMailEdit = nullptr;
    QLineEdit* POP3Edit = nullptr;
    QLineEdit* SMTPEdit = nullptr;
    QLineEdit* UserNameEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* VPasswordEdit = nullptr;
    QCheckBox* RememberChk = nullptr;
    // Below RememberChk: where a remembered password is kept when that is the accounts file
    // (RememberedPasswordNote); hidden when the desktop's keyring keeps it.
    QLabel* PasswordNoteLabel = nullptr;
    QCheckBox* APOPChk = nullptr;
    QCheckBox* SMTPAuthenticationChk = nullptr;
    QPushButton* AdvancedBtn = nullptr;
    QPushButton* SMTPSettingsBtn = nullptr;
    QComboBox* ModeBox = nullptr;
    TKvColorBevel* ModeColor = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Held beside the controls.
    int32_t HeldTimeOut = DefaultTimeOut;
    int32_t HeldPOP3Port = DefaultPOP3Port;
    int32_t HeldSMTPPort = DefaultSMTPPort;
    bool HeldSMTPSameSettings = true;
    bool HeldSMTPRememberPassword = true;
    bool HeldSMTPUseAPOP = false;
    std::string HeldSMTPUserName;
    std::string HeldSMTPPassword;

    // The accounts the name is checked against and the account being edited (nullptr when
    // adding); not owned.
    const TqbAccountCollection* NameScope = nullptr;
    const TqbAccountItem* EditedAccount = nullptr;

    // Controls and held values from values, then the enabled state and the swatch; run
    // before each showing, it asks the keyring for the note (ShowPasswordNote).
    void SetValues(const TAccountEditValues& values);
    TAccountEditValues Values() const;
    // The colour ModeColor shows (0x00BBGGRR).
    int32_t ModeSwatchColor() const;

    void RefreshLanguage() override;
    void OKBtnClick();
    void AdvancedBtnClick();
    void SMTPSettingsBtnClick();
    void SMTPAuthenticationChkClick();
    void ModeBoxChange();
    // PasswordNoteLabel from RememberedPasswordNote, run at each filling (which asks the
    // keyring anew, as the window is about to show), at a language change and when the
    // keyring answers late (which do not).
    void ShowPasswordNote(bool askKeyring);

private:
    // SetValues without asking the keyring.
    void fill(const TAccountEditValues& values);
};
