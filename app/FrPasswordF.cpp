/*
 * Builds the password editor: an edit box with Add, Remove and Clear above a TTermListView, a
 * read-only tips panel beside it, and the auto-reply, OK and close buttons below. The buttons and
 * the list's clicks and keys all pass straight to TTermListView methods. The event filter on the
 * list and on its viewport routes the key presses and mouse releases. OK first ends any caption
 * still being edited, then hands the captions to SetFriendPasswords, saves with
 * SaveFriendPasswords and only then accepts. The close button rejects and stores nothing.
 */
#include "app/FrPasswordF.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/EditFilterF.h"
#include "app/qbMainWindow.h"
#include "app/qbOptionsEdit.h"
#include "foundation/XStreams.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"
#include "shared/gui/KvRichEdOLE.h"

TFrPasswordForm::TFrPasswordForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    EditGroupBox = new QGroupBox(this);
    auto* edit = new QVBoxLayout(EditGroupBox);
    auto* panel = new QHBoxLayout;
    AddBtn = new QPushButton(EditGroupBox);
    RemoveBtn = new QPushButton(EditGroupBox);
    ClearBtn = new QPushButton(EditGroupBox);
    for (QPushButton* b : {AddBtn, RemoveBtn, ClearBtn}) panel->addWidget(b);
    panel->addStretch(1);
    edit->addLayout(panel);
    WordList = new TTermListView(EditGroupBox);
    // Keys arrive at the list itself and mouse clicks at its viewport, so both are watched.
    WordList->installEventFilter(this);
    WordList->viewport()->installEventFilter(this);
    edit->addWidget(WordList);
    // Stretch factors of 3 and 2 make the list wider than the tips panel.
    top->addWidget(EditGroupBox, 3);
    DescriptionGroupBox = new QGroupBox(this);
    auto* tips = new QVBoxLayout(DescriptionGroupBox);
    DescriptionMemo = new TKvRichEditOLE(DescriptionGroupBox);
    DescriptionMemo->setReadOnly(true);
    tips->addWidget(DescriptionMemo);
    top->addWidget(DescriptionGroupBox, 2);
    outer->addLayout(top);
    auto* buttons = new QHBoxLayout;
    spSkinButton1 = new QPushButton(this);
    buttons->addWidget(spSkinButton1);
    buttons->addStretch(1);
    OKBtn = new QPushButton(this);
    CloseBtn = new QPushButton(this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CloseBtn);
    outer->addLayout(buttons);
    resize(640, 360);
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    connect(spSkinButton1, &QPushButton::clicked, this, [this] { spSkinButton1Click(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

void TFrPasswordForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycbfgxlprqpy")));
    EditGroupBox->setTitle(Win1252ToQString(Lg.Cap("ycfckhkhotdq")));
    WordList->headerItem()->setText(0, Win1252ToQString(Lg.Cap("ycrfkptbgtnn")));
    AddBtn->setText(Win1252ToQString(Lg.Cap("yctrprswihbt")));
    RemoveBtn->setText(Win1252ToQString(Lg.Cap("ychkbyqvdoiw")));
    ClearBtn->setText(Win1252ToQString(Lg.Cap("ycbypznogyqa")));
    spSkinButton1->setText(Win1252ToQString(Lg.Cap("yclrhdzmnytw")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycmrxtrdrmcs")));
    DescriptionGroupBox->setTitle(Win1252ToQString(Lg.Cap("ycgiqslkpmko")));
    // The tips come from the data of the language's "tips" item rather than from a caption, and
    // they are reloaded on each language refresh.
    DescriptionMemo->LoadFromString(Lg.GetItem("tips").DataString());
}

void TFrPasswordForm::OKBtnClick()
{
    OKBtn->setFocus();
    // With no filters object, the dialog stays open and nothing is stored.
    if (!Filters) return;
    // Ends a caption edit that is still open and keeps its text, so the row being typed is part of
    // Captions.
    WordList->CommitEdit();
    SetFriendPasswords(*Filters->FilterIni()->FrPassword(), WordList->Captions());
    SaveFriendPasswords(*Filters, FiltersFileName);
    accept();
}

void TFrPasswordForm::AddBtnClick() { WordList->AddAndEdit(); }

void TFrPasswordForm::RemoveBtnClick() { WordList->RemoveSelected(); }

void TFrPasswordForm::ClearBtnClick() { WordList->ClearAsking(); }

void TFrPasswordForm::WordListClick() { WordList->ClickAdds(); }

bool TFrPasswordForm::WordListKeyDown(QKeyEvent* event) { return WordList->EditKey(*event); }

bool TFrPasswordForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == WordList && event->type() == QEvent::KeyPress) {
        // A key the list used (EditKey returned true) is consumed here. Any other key goes on to
        // the base handling.
        if (WordListKeyDown(static_cast<QKeyEvent*>(event))) return true;
    } else if (watched == WordList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // This runs on release, after the press has already updated the selection, so ClickAdds
        // sees whether the click left a row selected.
        WordListClick();
    }
    return TXForm::eventFilter(watched, event);
}

void TFrPasswordForm::spSkinButton1Click()
{
    // Opens the auto-reply options when a main window exists; otherwise the click does nothing.
    if (IQuellboxMainWindow* main = MainWindow()) main->AutoReply();
}
