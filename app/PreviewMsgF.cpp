/*
 * Builds a dialog that shows a read-only plain-text rich edit inside a group box, with a Close
 * button row beneath it. RefreshLanguage sets the window title, the box caption and the button
 * text from the language table.
 */
#include "app/PreviewMsgF.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"
#include "shared/gui/KvRichEdOLE.h"

TPreviewMsgForm::TPreviewMsgForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    auto* inner = new QVBoxLayout(GroupBox1);
    RE = new TKvRichEditOLE(GroupBox1);
    RE->PlainText = true;
    RE->setReadOnly(true);
    inner->addWidget(RE);
    outer->addWidget(GroupBox1);
    AddButtonRow(*outer, this, {&CloseBtn});
    // This is only the starting size; the rich edit grows with the window through the two layouts.
    resize(480, 360);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

void TPreviewMsgForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycyxrrlowqzs")));
    GroupBox1->setTitle(Win1252ToQString(Lg.Cap("ycesfhqydrws")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycyverzwuhlz")));
}
