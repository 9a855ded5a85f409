/*
 * Builds the sound-options dialog: two check boxes and two drop-down menu buttons, one for
 * browsing and one for testing the new-mail and failure sounds. The chosen file names live in
 * HeldMailSound and HeldFailedSound rather than in widgets. LoadFrom and SaveTo copy them, and the
 * two boxes, to and from the settings. OK accepts and Close rejects, and the dialog itself writes
 * nothing back.
 */
#include "app/SoundF.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qbIni.h"
#include "app/qbOptionsEdit.h"
#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XMenuButton.h"

TSoundForm::TSoundForm(ISoundPlayer* player, QWidget* parent) : TXForm(parent), player_(player)
{
    SoundFolder = AppDir();
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox);
    EnableSoundChk = new QCheckBox(GroupBox);
    DefaultSoundChk = new QCheckBox(GroupBox);
    BrowseBtn = new TMenuButton(GroupBox);
    TestBtn = new TMenuButton(GroupBox);
    BrowseMenu = new QMenu(this);
    TestMenu = new QMenu(this);
    actMailSound = BrowseMenu->addAction(QString());
    actFailedSound = BrowseMenu->addAction(QString());
    actMailSoundTest = TestMenu->addAction(QString());
    actFailedSoundTest = TestMenu->addAction(QString());
    BrowseBtn->SetDropDownMenu(BrowseMenu);
    BrowseBtn->SetForceDropDown(true);
    TestBtn->SetDropDownMenu(TestMenu);
    TestBtn->SetForceDropDown(true);
    grid->addWidget(EnableSoundChk, 0, 0, 1, 2);
    grid->addWidget(DefaultSoundChk, 1, 0, 1, 2);
    grid->addWidget(BrowseBtn, 2, 0);
    grid->addWidget(TestBtn, 2, 1);
    outer->addWidget(GroupBox);
    // AddButtonRow creates OKBtn and CloseBtn through their addresses, so they can be connected
    // only after this call.
    AddButtonRow(*outer, this, {&OKBtn, &CloseBtn});
    connect(OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(actMailSound, &QAction::triggered, this, [this] { actMailSoundExecute(); });
    connect(actFailedSound, &QAction::triggered, this, [this] { actFailedSoundExecute(); });
    connect(actMailSoundTest, &QAction::triggered, this, [this] { actMailSoundTestExecute(); });
    connect(actFailedSoundTest, &QAction::triggered, this, [this] { actFailedSoundTestExecute(); });
}

void TSoundForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ychkdyenizqa")));
    GroupBox->setTitle(Win1252ToQString(Lg.Cap("ycmkejvlbujb")));
    EnableSoundChk->setText(Win1252ToQString(Lg.Txt("ytuugaubtvry")));
    DefaultSoundChk->setText(Win1252ToQString(Lg.Txt("ytsxqzzxwkab")));
    BrowseBtn->setText(Win1252ToQString(Lg.Cap("ycuqhfwagkiz")));
    TestBtn->setText(Win1252ToQString(Lg.Cap("ycaqzdwiqreo")));
    actMailSound->setText(Win1252ToQString(Lg.Cap("ycjfhlrmiccy")));
    actMailSoundTest->setText(Win1252ToQString(Lg.Cap("ycjfhlrmiccy")));
    actFailedSound->setText(Win1252ToQString(Lg.Cap("ycdbuzxugrbw")));
    actFailedSoundTest->setText(Win1252ToQString(Lg.Cap("ycdbuzxugrbw")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycmrxtrdrmcs")));
    // The filter is a list of description and pattern pairs joined by "|": first the sound file
    // types, then all files.
    OpenDialog1.Title = Lg.Cap("ycopensoundf");
    OpenDialog1.Filter =
        Lg.Fmt("yfnthqlzandz") + " (*.mid;*.mp3;*.wav)|*.mid;*.mp3;*.wav|" + Lg.Fmt("yfwjasnifaca") + "|*.*";
}

void TSoundForm::LoadFrom(const TQuellboxIni& ini)
{
    EnableSoundChk->setChecked(ini.EnableSound);
    DefaultSoundChk->setChecked(ini.DefaultSound);
    // Browsing changes only these held strings; the settings see them only through SaveTo.
    HeldMailSound = ini.MailSound;
    HeldFailedSound = ini.FailedSound;
}

void TSoundForm::SaveTo(TQuellboxIni& ini) const
{
    ini.EnableSound = EnableSoundChk->isChecked();
    ini.DefaultSound = DefaultSoundChk->isChecked();
    ini.MailSound = HeldMailSound;
    ini.FailedSound = HeldFailedSound;
}

// The dialog opens on the held name. Only a confirmed choice replaces it, so Cancel keeps the old
// file.
void TSoundForm::browse(std::string& held)
{
    OpenDialog1.FileName = held;
    if (OpenDialog1.Execute()) held = OpenDialog1.FileName;
}

void TSoundForm::actMailSoundTestExecute()
{
    // The test uses the current, unsaved state of the default-sound box and the held file, so the
    // user can hear a choice before OK. With no player, the test does nothing.
    if (player_)
        PlaySoundTest(*player_, TNoticeSound::Mail, DefaultSoundChk->isChecked(), HeldMailSound, SoundFolder);
}

void TSoundForm::actFailedSoundTestExecute()
{
    if (player_)
        PlaySoundTest(*player_, TNoticeSound::Failed, DefaultSoundChk->isChecked(), HeldFailedSound, SoundFolder);
}
