/*
 * Implements the about box: each Execute makes a fresh TXAboutDlg, fills its labels, link and icon
 * from the component's fields, runs it through TXCustomDialog and releases it with deleteLater. An
 * alive token taken before the run tells whether the component still exists afterwards. The
 * component's members are touched only when it does.
 */
#include "ui/XAboutDialog.h"

#include <QApplication>
#include <QIcon>

#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XMessageForm.h"
#include "foundation/gui/XQtFont.h"
#include "foundation/gui/XQtStrings.h"

QB_IMPLEMENT_CLASS(TXAboutDialog, TXCustomDialog)

namespace {

std::string LgCaption(const char* key, const char* english)
{
    std::string value = Lg.Cap(key);
    return value.empty() ? english : value;
}

QLabel* NewLabel(QWidget* parent, int left, int top)
{
    auto* label = new QLabel(parent);
    label->move(ScalePixels(left), ScalePixels(top));
    return label;
}

void SetLabel(QLabel* label, const std::string& text)
{
    label->setText(Win1252ToQString(text));
    // The label is resized to its text, since the labels are only positioned and never given a
    // size.
    label->adjustSize();
}

}  // namespace

// ---- TXAboutDlg ----

TXAboutDlg::TXAboutDlg(QWidget* parent) : TDFR(parent) {}

void TXAboutDlg::InitForm()
{
    setFixedSize(ScalePixels(335), ScalePixels(207));
    // The minimize, maximize and context-help buttons are removed; the system menu and close
    // button are kept.
    setWindowFlags((windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(ScalePixels(8), ScalePixels(8), ScalePixels(319), ScalePixels(160));
    ProgramIcon = new QLabel(GroupBox1);
    ProgramIcon->setGeometry(ScalePixels(12), ScalePixels(20), ScalePixels(32), ScalePixels(32));
    ProgramLabel = NewLabel(GroupBox1, 66, 22);
    ProgramLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ProgramLabel->setFont(FontToQFont(XFontBold()));
    VersionLabel = NewLabel(GroupBox1, 66, 40);
    VersionLabel->setFont(FontToQFont(XFontSmall()));
    Text1Label = NewLabel(GroupBox1, 8, 80);
    Text2Label = NewLabel(GroupBox1, 8, 100);
    CopyrightLabel = NewLabel(GroupBox1, 8, 138);
    CopyrightLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    LinkLabel = new TXLinkLabel(GroupBox1);
    LinkLabel->setGeometry(0, ScalePixels(138), ScalePixels(115), ScalePixels(15));
    LinkLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    LinkLabel->setCursor(ScreenCursor(crHandPoint));
    CloseBtn = new QPushButton(this);
    CloseBtn->setGeometry(ScalePixels(252), ScalePixels(176), ScalePixels(75), ScalePixels(23));
    CloseBtn->setText(Win1252ToQString(LgCaption(xkey::AboutClose, "Close")));
    // As the default button, it lets Enter close the box with mrOk.
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

// ---- TXAboutDialog ----

TXAboutDialog::TXAboutDialog(TComponent* owner) : TXCustomDialog(owner) { LanguageChanged(); }

TXAboutDialog::~TXAboutDialog()
{
    // aboutForm_ is a QPointer, so this branch runs only while the window still exists.
    if (aboutForm_) {
        TXAboutDlg* form = aboutForm_;
        SetForm(nullptr);
        if (form->isVisible()) form->done(mrCancel);
        form->deleteLater();
    }
}

void TXAboutDialog::LanguageChanged()
{
    SetDefaultCaption(LgCaption(xkey::AboutTitle, "About"));
    TXCustomDialog::LanguageChanged();
}

void TXAboutDialog::FillForm(TXAboutDlg& form)
{
    // An empty Caption shows the application title instead; ProgramName is not read here.
    SetLabel(form.ProgramLabel, Caption().empty() ? ApplicationTitle() : Caption());
    SetLabel(form.VersionLabel,
             !Version.empty() ? Version : LgCaption(xkey::AboutVersion, "Version") + ": " + AppVersion());
    SetLabel(form.Text1Label, Text1);
    SetLabel(form.Text2Label, Text2);
    SetLabel(form.CopyrightLabel, Copyright);
    form.LinkLabel->SetCaption(LinkCaption);
    form.LinkLabel->Link = Link;
    form.LinkLabel->setVisible(!Link.empty());
    // The link is right-aligned 8 scaled pixels inside the group box: at 96 pixels per inch, a
    // 319-wide box and a 115-wide link give x = 196.
    form.LinkLabel->move(form.GroupBox1->width() - ScalePixels(8) - form.LinkLabel->width(), form.LinkLabel->y());
    const int icon = ScalePixels(32);
    form.ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(icon, icon));
}

bool TXAboutDialog::Execute()
{
    TXAboutDlg* form = TDFR::Create<TXAboutDlg>();
    aboutForm_ = form;
    SetForm(form);
    FillForm(*form);
    const std::shared_ptr<bool> alive = AliveToken();
    bool ok = false;
    try {
        ok = TXCustomDialog::Execute();
    } catch (...) {
        // On an exception the members are reset only if the component still exists; the window is
        // always released later and the exception rethrown.
        if (*alive) {
            SetForm(nullptr);
            aboutForm_ = nullptr;
        }
        form->deleteLater();
        throw;
    }
    // If the component was destroyed during the run, false is returned without touching any
    // member.
    if (!*alive) return false;
    SetForm(nullptr);
    aboutForm_ = nullptr;
    form->deleteLater();
    return ok;
}
