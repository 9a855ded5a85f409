/*
 * Builds, runs and tears down the login form on each Execute: BuildForm creates the labels, edits
 * and buttons on a new form and lays them out from scaled pixel distances, the base Execute runs
 * the form, and ReleaseForm drops it. Texts come from the caller's fields or from language lookups
 * with English fallbacks. TLoginKeys routes Enter and makes OK default late, and TStarStyle fixes
 * the echo character. The control pointers are valid only between BuildForm and ReleaseForm.
 */
#include "ui/XLoginDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>

#include <algorithm>

#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageTexts.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XMessageForm.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XDialogForms.h"
#include "ui/XTextWidth.h"

QB_IMPLEMENT_CLASS(TXLoginDialog, TXCustomDialog)

namespace {

// Looks the key up and falls back to the given English text when the lookup comes back empty.
std::string Text(const char* key, const char* english)
{
    const std::string value = Lg.Txt(key);
    return value.empty() ? english : value;
}

std::string ButtonCaption(const TXLanguageText& text)
{
    const std::string value = Lg.Cap(text.Key);
    return value.empty() ? text.English : value;
}

// Password edits echo "*", whatever the style's own character is.
class TStarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Enter in the user edit moves on to the next control; the password edit makes OK the
// default button when it takes the focus.
class TLoginKeys : public QObject {
public:
    TLoginKeys(TNFR* form, QLineEdit* user, QLineEdit* password)
        : QObject(form), form_(form), user_(user), password_(password)
    {
    }
    // Return and Enter in the user edit are swallowed by returning true, so they only move the
    // focus on and never accept the form; every other event passes through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == user_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                password_->setFocus(Qt::TabFocusReason);
                return true;
            }
        } else if (watched == password_ && event->type() == QEvent::FocusIn) {
            // BuildForm leaves OK non-default, so Enter accepts the form only after the password
            // edit has once had the focus.
            form_->MakeOKDefault();
        }
        return false;
    }

private:
    TNFR* form_;
    QLineEdit* user_;
    QLineEdit* password_;
};

// The width a label needs with the same margin on both sides: a label at x 8 that is 100 wide
// after adjustSize needs 116.
int LabelNeed(QLabel* label)
{
    label->adjustSize();
    return label->width() + 2 * label->x();
}

}  // namespace

TXLoginDialog::TXLoginDialog(TComponent* owner) : TXCustomDialog(owner)
{
    SetAutoWidth(true);
    LanguageChanged();
}

TXLoginDialog::~TXLoginDialog()
{
    // The form may still be showing when the dialog dies: it is detached, a running modal loop is
    // ended with mrCancel, and it is queued for deletion rather than deleted at once.
    if (loginForm_) {
        TNFR* form = loginForm_;
        SetForm(nullptr);
        if (form->isVisible()) form->done(mrCancel);
        form->deleteLater();
    }
}

void TXLoginDialog::LanguageChanged()
{
    SetDefaultCaption(ApplicationTitle());
    TXCustomDialog::LanguageChanged();
}

void TXLoginDialog::BuildForm()
{
    TNFR* form = TDFR::Create<TNFR>();
    loginForm_ = form;
    SetForm(form);
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->resize(ScalePixels(220), ScalePixels(138));

    userLabel_ = new QLabel(Win1252ToQString(UserLabel.empty() ? Text(xkey::LoginUserLabel, "User name:") : UserLabel),
                            form);
    userLabel_->move(ScalePixels(8), ScalePixels(11));
    passwordLabel_ = new QLabel(
        Win1252ToQString(PasswordLabel.empty() ? Text(xkey::LoginPasswordLabel, "Password:") : PasswordLabel), form);
    passwordLabel_->move(ScalePixels(8), ScalePixels(59));
    const int labels = std::max(LabelNeed(userLabel_), LabelNeed(passwordLabel_));

    int width = ScalePixels(DlgWidth);
    // Automatic width is the widest of the default form width, the labels' needs, and the
    // caption's text width plus room for two caption buttons.
    if (DlgWidth < 1) {
        const std::string& caption = Caption().empty() ? DefaultCaption() : Caption();
        width = std::max({form->width(), labels, TextWidthInFont(caption, XFontCaption()) + 2 * CaptionButtonWidth});
    }
    form->resize(width, form->height());

    const int left = ScalePixels(8);
    userEdit_ = new QLineEdit(form);
    userEdit_->setGeometry(left, ScalePixels(30), width - 2 * left, ScalePixels(21));
    userEdit_->setText(Win1252ToQString(UserName));
    passwordEdit_ = new QLineEdit(form);
    passwordEdit_->setGeometry(left, ScalePixels(78), userEdit_->width(), ScalePixels(21));
    // The style is parented to the edit so it is deleted with it, since QWidget::setStyle does not
    // take ownership.
    if (!ShowPassword) {
        auto* style = new TStarStyle;
        style->setParent(passwordEdit_);
        passwordEdit_->setStyle(style);
        passwordEdit_->setEchoMode(QLineEdit::Password);
    }
    form->SetAnchors(userEdit_, TDFR::akLeft | TDFR::akTop | TDFR::akRight);
    form->SetAnchors(passwordEdit_, TDFR::akLeft | TDFR::akTop | TDFR::akRight);

    const int bw = ScalePixels(75), bh = ScalePixels(23), top = ScalePixels(107);
    // Buttons sit at the right: at width 220 and scale 1, Cancel spans 137 to 212 and OK spans 55
    // to 130, leaving a 7-pixel gap.
    form->OKButton->setGeometry(width - left - 2 * bw - ScalePixels(7), top, bw, bh);
    form->OKButton->setText(Win1252ToQString(ButtonCaption(CapButtonOK)));
    form->OKButton->setDefault(false);
    form->CancelButton->setGeometry(width - left - bw, top, bw, bh);
    form->CancelButton->setText(Win1252ToQString(ButtonCaption(CapButtonCancel)));
    form->SetAnchors(form->OKButton, TDFR::akTop | TDFR::akRight);
    form->SetAnchors(form->CancelButton, TDFR::akTop | TDFR::akRight);

    QWidget::setTabOrder(userEdit_, passwordEdit_);
    QWidget::setTabOrder(passwordEdit_, form->OKButton);
    QWidget::setTabOrder(form->OKButton, form->CancelButton);
    auto* keys = new TLoginKeys(form, userEdit_, passwordEdit_);
    userEdit_->installEventFilter(keys);
    passwordEdit_->installEventFilter(keys);
    userEdit_->setFocus(Qt::OtherFocusReason);
}

bool TXLoginDialog::Execute()
{
    // Cleared first so a cancelled or failed run leaves no earlier password behind.
    Password.clear();
    BuildForm();
    // Read after the modal run; when it reads false, the method returns false without touching the
    // edits or the dialog's fields.
    const std::shared_ptr<bool> alive = AliveToken();
    bool ok = false;
    try {
        ok = TXCustomDialog::Execute();
    } catch (...) {
        if (*alive) ReleaseForm();
        throw;
    }
    if (!*alive) return false;
    if (ok && userEdit_ && passwordEdit_) {
        UserName = QStringToWin1252(userEdit_->text());
        Password = QStringToWin1252(passwordEdit_->text());
    }
    ReleaseForm();
    return ok;
}

void TXLoginDialog::ReleaseForm()
{
    TNFR* form = loginForm_;
    SetForm(nullptr);
    if (form) form->deleteLater();  // after the pending events
    loginForm_ = nullptr;
    // The labels and edits are children of the form and go with it, so their pointers are dropped
    // here.
    userLabel_ = passwordLabel_ = nullptr;
    userEdit_ = passwordEdit_ = nullptr;
}
