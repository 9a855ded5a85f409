/*
 * Builds the tray pop-up options dialog. It has a box for failure notices, a box for new-mail
 * notices, and three indented radio buttons that choose which mail notices to show. The radio
 * buttons are enabled only while the mail box is ticked. LoadFrom and SaveTo map the settings to
 * these widgets and back.
 */
#include "app/TrayOptF.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/qbIni.h"
#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"

TTrayOptionsForm::TTrayOptionsForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* inner = new QVBoxLayout(GroupBox);
    FailedChk = new QCheckBox(GroupBox);
    MailChk = new QCheckBox(GroupBox);
    FrBtn = new QRadioButton(GroupBox);
    SpBtn = new QRadioButton(GroupBox);
    AllBtn = new QRadioButton(GroupBox);
    inner->addWidget(FailedChk);
    inner->addWidget(MailChk);
    // The three radio buttons share the group box as their parent, so Qt lets at most one of them
    // be checked.
    for (QRadioButton* b : {FrBtn, SpBtn, AllBtn}) {
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(b);
        inner->addLayout(row);
    }
    outer->addWidget(GroupBox);
    AddButtonRow(*outer, this, {&OKBtn, &CloseBtn});
    connect(MailChk, &QCheckBox::toggled, this, [this] { MailChkClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    FrBtn->setChecked(true);
    // Called once by hand because toggled fires only on a change. With the mail box unticked, the
    // radio buttons start disabled.
    MailChkClick();
}

void TTrayOptionsForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("yceojhnshgnd")));
    GroupBox->setTitle(Win1252ToQString(Lg.Txt("ytcnoxpqcpgh")));
    FailedChk->setText(Win1252ToQString(Lg.Txt("ytyrqaovzxis")));
    MailChk->setText(Win1252ToQString(Lg.Txt("ytqbieqjuilg")));
    FrBtn->setText(Win1252ToQString(Lg.Txt("ytfliosdsvoz")));
    SpBtn->setText(Win1252ToQString(Lg.Txt("yttrcrvtfbvx")));
    AllBtn->setText(Win1252ToQString(Lg.Txt("ytmmtljcdugn")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycmrxtrdrmcs")));
}

void TTrayOptionsForm::MailChkClick()
{
    const bool on = MailChk->isChecked();
    for (QRadioButton* b : {FrBtn, SpBtn, AllBtn}) b->setEnabled(on);
}

void TTrayOptionsForm::LoadFrom(const TQuellboxIni& ini)
{
    FailedChk->setChecked(ini.PopupFailed);
    MailChk->setChecked(ini.PopupMail);
    (ini.PopupMailType == 0 ? FrBtn : ini.PopupMailType == 1 ? SpBtn : AllBtn)->setChecked(true);
    // Needed again because setChecked emits toggled only when the state actually changes.
    MailChkClick();
}

void TTrayOptionsForm::SaveTo(TQuellboxIni& ini) const
{
    ini.PopupFailed = FailedChk->isChecked();
    ini.PopupMail = MailChk->isChecked();
    // The reverse of LoadFrom, so a stored type such as 5 comes back as 2 after a load and save.
    ini.PopupMailType = FrBtn->isChecked() ? 0 : SpBtn->isChecked() ? 1 : 2;
}
