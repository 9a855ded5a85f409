/*
 * Builds the message editor: a plain-text editor in a group box, and one row below with the
 * preview button on the left and the default OK button on the right. OK only accepts the dialog,
 * and the caller reads RE afterwards. The preview button opens a separate modal window that shows
 * the whole reply, with the editor's current text placed between the auto-reply header and footer.
 */
#include "app/EditMsgF.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/PreviewMsgF.h"
#include "app/qbAutoReplyEdit.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccounts.h"
#include "shared/gui/KvRichEdOLE.h"

TEditMsgForm::TEditMsgForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    auto* inner = new QVBoxLayout(GroupBox1);
    RE = new TKvRichEditOLE(GroupBox1);
    // Both the editor's own PlainText flag and Qt's acceptRichText are set, so pasted formatting
    // is not kept.
    RE->PlainText = true;
    RE->setAcceptRichText(false);
    inner->addWidget(RE);
    outer->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(this);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    CloseBtn = new QPushButton(this);
    CloseBtn->setDefault(true);
    buttons->addWidget(CloseBtn);
    outer->addLayout(buttons);
    resize(480, 360);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TEditMsgForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("yctcinffrctr")));
    GroupBox1->setTitle(Win1252ToQString(Lg.Cap("ycesfhqydrws")));
    Button1->setText(Win1252ToQString(Lg.Cap("ycyxrrlowqzs")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
}

void TEditMsgForm::Button1Click()
{
    // The preview lives only for this call, because unique_ptr deletes it once exec returns.
    std::unique_ptr<TPreviewMsgForm> preview(TXForm::Create<TPreviewMsgForm>(this));
    preview->RE->clear();
    preview->RE->LoadFromString(AutoReplyPreviewText(AutoReplyHeader, RE->SaveToString(), AutoReplyFooter));
    // It opens 20 pixels down and right of this window's corner.
    preview->move(frameGeometry().topLeft() + QPoint(20, 20));
    preview->exec();
}
