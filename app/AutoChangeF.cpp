/*
 * Builds the base advice form: a group box with three word-wrapped labels, the hang-up check box
 * and OK. The two subclasses differ only in the three text keys they pass. The check box mirrors
 * the main window's hang-up setting: ShowAdvice sets it without signals, and user toggles go
 * through HangupChkClick.
 */
#include "app/AutoChangeF.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/qbIni.h"
#include "app/qbMainWindow.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"

TAutoAdviceForm::TAutoAdviceForm(const std::array<const char*, 3>& labelIds, QWidget* parent)
    : TXForm(parent), labelIds_(labelIds)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* inner = new QVBoxLayout(GroupBox);
    for (QLabel*& label : Labels) {
        label = new QLabel(GroupBox);
        label->setWordWrap(true);
        inner->addWidget(label);
    }
    HangupChk = new QCheckBox(GroupBox);
    inner->addWidget(HangupChk);
    outer->addWidget(GroupBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    outer->addLayout(buttons);
    connect(HangupChk, &QCheckBox::toggled, this, [this] { HangupChkClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    resize(380, 200);
}

void TAutoAdviceForm::RefreshLanguage()
{
    const QString title = Win1252ToQString(Lg.Cap("yckpgulcxezq"));
    setWindowTitle(title);
    GroupBox->setTitle(title);
    // Labels are filled in order from the three keys given to the constructor.
    for (size_t i = 0; i < Labels.size(); ++i) Labels[i]->setText(Win1252ToQString(Lg.Txt(labelIds_[i])));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycyverzwuhlz")));
    HangupChk->setText(Win1252ToQString(Lg.Cap("ycjuzfrnhhav")));
}

void TAutoAdviceForm::HangupChkClick()
{
    IQuellboxMainWindow* main = MainWindow();
    // The setting is toggled only when it differs from the box, so a toggle that already matches
    // changes nothing; with no main window nothing happens.
    if (main && HangupChk->isChecked() != main->Settings().HangUpWhenFinished) main->ToggleHangUpWhenFinished();
}

int TAutoAdviceForm::ShowAdvice()
{
    if (MainWindow()) {
        // The blocker keeps setChecked from emitting toggled, which would otherwise call
        // HangupChkClick.
        const QSignalBlocker block(HangupChk);
        HangupChk->setChecked(MainWindow()->Settings().HangUpWhenFinished);
    }
    return exec();
}

TAutoChangeForm::TAutoChangeForm(QWidget* parent)
    : TAutoAdviceForm({"ytqhpklaityv", "ytchjwphjfwh", "ytcsoimrqixy"}, parent)
{
}

TAutoUnChangeForm::TAutoUnChangeForm(QWidget* parent)
    : TAutoAdviceForm({"ytrnajxaidov", "ytezmjxoicfq", "ytcopodklmcx"}, parent)
{
}
