/*
 * Builds the filter description window: a read-only plain-text view that takes all spare height,
 * above a right-aligned Close button. Close is the default button and accepts the dialog, and
 * RefreshLanguage sets its caption and the window title.
 */
#include "app/DescrF.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"
#include "shared/gui/KvRichEdOLE.h"

TDescriptionForm::TDescriptionForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    RE = new TKvRichEditOLE(this);
    RE->PlainText = true;
    RE->setReadOnly(true);
    RE->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(RE, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseBtn = new QPushButton(this);
    CloseBtn->setDefault(true);
    buttons->addWidget(CloseBtn);
    outer->addLayout(buttons);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    resize(420, 320);
}

void TDescriptionForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("yctkopogtccc")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycyverzwuhlz")));
}
