/*
 * Shows a small frameless balloon near the tray that says mail has arrived, with Close and Open
 * buttons. It appears without taking focus. It plays the mail and failure sounds through an
 * ISoundPlayer, using the main window's settings. Close and Open both hide it, and Open also opens
 * the program. Closing the balloon itself is allowed only if the main window's CloseQuery agrees.
 */
#include "app/PopF.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/QbSoundPlayer.h"
#include "app/qbMainWindow.h"
#include "foundation/XLanguage.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XTopForm.h"

// SoundFolder starts as the application directory.
TPopForm::TPopForm(ISoundPlayer* player, QWidget* parent) : TXForm(parent), SoundFolder(AppDir()), player_(player)
{
    // Without a supplied player, the form creates and owns one, and player_ points to it, so later
    // calls use player_ either way.
    if (!player_) {
        ownPlayer_ = std::make_unique<TQtSoundPlayer>();
        player_ = ownPlayer_.get();
    }
    setWindowTitle("Quellbox");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The notice appears without activating, so it does not take focus from the window the user is
    // in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    auto* inner = new QVBoxLayout(GroupBox1);
    Label1 = new QLabel(GroupBox1);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    inner->addWidget(Label1, 1);
    auto* buttons = new QHBoxLayout;
    CloseBtn = new QPushButton(GroupBox1);
    OpenBtn = new QPushButton(GroupBox1);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(OpenBtn);
    inner->addLayout(buttons);
    outer->addWidget(GroupBox1);
    Label1->setText("You've got mail!");
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
    // 260×120 is the base size, and SetMessage never goes below 120 px in height.
    resize(260, 120);
    // TopForm gives the window its balloon shape and, with AutoTrayPos set, places it by the tray.
    TopForm = new TXTopShapeForm(this);
    TopForm->SetShapeFormType(sftBalloon);
    TopForm->SetShapeRadius(sfrSmall);
    TopForm->AutoTrayPos = true;
}

TPopForm::~TPopForm() = default;

void TPopForm::RefreshLanguage()
{
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycyverzwuhlz")));
    GroupBox1->setTitle(Win1252ToQString("Quellbox " + Lg.Cap("ycpsrawbvxne")));
    OpenBtn->setText(Win1252ToQString(Lg.Cap("ycjnvomtfufr") + " Quellbox"));
    TopForm->SetColor(clBtnFace);
    TopForm->SetToColor(clBtnFace);
}

void TPopForm::SetMessage(const std::string& text)
{
    Label1->setText(Win1252ToQString(text));
    // A longer text (why accounts failed) makes the notice taller, never narrower.
    if (QLayout* l = layout()) resize(width(), std::max(120, l->totalHeightForWidth(width())));
}

void TPopForm::ShowNotice()
{
    // A notice shown already moves to where the icon is now; a hidden one is placed as it shows.
    if (isVisible()) TopForm->PlaceNearTray();
    show();
    raise();
}

void TPopForm::PlayMailSound()
{
    // Without a main window there are no settings, so no sound plays.
    if (MainWindow()) PlayNoticeSound(*player_, MainWindow()->Settings(), TNoticeSound::Mail, SoundFolder);
}

void TPopForm::PlayFailedSound()
{
    if (MainWindow()) PlayNoticeSound(*player_, MainWindow()->Settings(), TNoticeSound::Failed, SoundFolder);
}

void TPopForm::CloseBtnClick() { hide(); }

void TPopForm::OpenBtnClick()
{
    hide();
    if (MainWindow()) MainWindow()->OpenProgram();
}

void TPopForm::closeEvent(QCloseEvent* event)
{
    // A refusal from the main window's CloseQuery keeps the notice open. Without a main window,
    // the close goes ahead.
    if (MainWindow() && !MainWindow()->CloseQuery()) {
        event->ignore();
        return;
    }
    TXForm::closeEvent(event);
}
