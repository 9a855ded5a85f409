// TXLoginDialog: the prompt for a user name and a password that is not stored (the checking
// run and the header viewer show it when an account's POP3 password is missing). Each
// Execute builds a TNFR, lays it out (distances at 96 pixels per inch, scaled to the
// screen), runs it and releases it. UserName and Password come back only when the user
// pressed OK; the password goes to the caller only and is never logged or shown elsewhere.
// GUI thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <string>

#include "ui/XDialogs.h"

class QLabel;
class QLineEdit;
class TNFR;

class TXLoginDialog : public TXCustomDialog {
    QB_DECLARE_CLASS(TXLoginDialog)
public:
    explicit TXLoginDialog(TComponent* owner = nullptr);
    ~TXLoginDialog() override;

    int32_t DlgWidth = 0;       // client width at 96 dpi; below 1: automatic
    std::string UserLabel;      // empty: the default label texts
    std::string PasswordLabel;
    bool ShowPassword = false;
    std::string UserName;       // in and out
    std::string Password;       // out

    void LanguageChanged() override;
    bool Execute() override;

    // The controls of the form while Execute runs (for the form's handlers and tests).
    TNFR* LoginForm() const { return loginForm_; }
    QLabel* UserLabelControl() const { return userLabel_; }
    QLabel* PasswordLabelControl() const { return passwordLabel_; }
    QLineEdit* UserEdit() const { return userEdit_; }
    QLineEdit* PasswordEdit() const { return passwordEdit_; }

private:
    void BuildForm();
    // Forgets the form and releases it once the pending events are delivered.
    void ReleaseForm();

    QPointer<TNFR> loginForm_;
    QLabel* userLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
};

namespace xkey {
inline constexpr const char* LoginUserLabel = "ytloginusern";      // label: user name
inline constexpr const char* LoginPasswordLabel = "ytloginpassw";  // label: password
}  // namespace xkey
